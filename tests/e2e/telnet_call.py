#!/usr/bin/python3
"""A whole call through the real telnet client, with socat as the BBS: once
with the door on a pty (socat does no telnet there, so the client stays in
line mode with its own echo) and once on the TCP socket itself, where the door
speaks telnet. The caller reads the instructions, picks a day, has a wager
refused, plays hands, stops in mid-deck, sees the top ten and is thanked;
afterwards the drop file and the game's files must say the same.

    telnet_call.py <zandor>
"""
import sys

import caller as C
import door_files
import play

CALLER = "John Q Public"


def call(door, how):
    with C.Bbs(door) as bbs:
        bbs.listen(how)
        # Over the pty the client's terminal answers the cursor request only
        # when Enter is pressed: the door must ask instead of guessing.
        telnet = bbs.telnet(answer_cursor_requests=(how == "socket"))
        if how == "pty":
            play.answer_ansi_question(telnet)
        play.opening(telnet)
        play.read_instructions(telnet)
        play.calendar(telnet)
        play.choose_day(telnet, 3)
        play.refused_wager(telnet)
        credits = 100
        for wager in (0, 1, 2):
            credits = play.play_hand(telnet, wager)
        play.quit_day(telnet)
        play.leave(telnet, True, CALLER, credits)
        door_files.check_call_ended(bbs, telnet, CALLER, 3, credits)
        assert (bbs.game / "SAVE1.3").exists(), "the unfinished day was not saved"
        print(f"ok: a whole call over telnet on the {how}")


def main():
    C.require_tools("telnet", "socat")
    for how in ("socket", "pty"):
        call(sys.argv[1], how)


if __name__ == "__main__":
    main()
