#!/usr/bin/python3
"""The door is killed outright (SIGKILL, as by a power cut) in the middle of a
deck, with the next wager half typed: the next call resumes the day at the
hand after the last one settled, with the same two cards, the same credits
and the same hands won and lost, and the day's files are whole.

    kill_mid_deck.py <zandor>
"""
import os
import re
import signal
import sys

import caller as C
import door_files
import play

CALLER = "John Q Public"
DAY = 5


def connect(bbs):
    bbs.new_call()
    bbs.listen("pty")
    telnet = bbs.telnet(answer_cursor_requests=False)
    play.answer_ansi_question(telnet)
    play.to_calendar(telnet)
    return telnet


def outer_cards(screen):
    """The two outer cards of the hand on the screen (their columns only)."""
    return [screen.row(r)[:13] + "|" + screen.row(r)[32:45] for r in range(2, 13)]


def main():
    C.require_tools("telnet", "socat")
    with C.Bbs(sys.argv[1], decks=1) as bbs:
        telnet = connect(bbs)
        play.choose_day(telnet, DAY)
        for wager in (1, 2, 3):
            credits = play.play_hand(telnet, wager)
        settled = play.panel(telnet)
        assert settled["hand"] == 4, settled
        cards = outer_cards(telnet.screen)
        telnet.send("7")  # the next wager, not yet sent off
        telnet.settle()
        pid = bbs.door_pid()
        os.kill(pid, signal.SIGKILL)
        bbs.wait_door_gone(timeout=2.0)
        telnet.close()
        door_files.check_game_files(bbs.game, CALLER, day=DAY, credits=credits)
        numbers = door_files.print_form_numbers(bbs.game / "player1.dat", 124)
        played = numbers[4 * DAY - 3] + numbers[4 * DAY - 2]
        assert played == 3, f"day {DAY} holds {played} hands played, not 3: {numbers}"
        saved = door_files.print_form_numbers(bbs.game / f"SAVE1.{DAY}", 53)
        assert saved[1:10] == [1] * 9 and not any(saved[10:]), f"cards seen saved: {saved}"

        telnet = connect(bbs)
        days = telnet.screen.row(6)
        assert re.match(rf"^ {DAY}:!  ", days), f"day {DAY} unfinished: {days!r}"
        telnet.type_line(str(DAY))
        play.wait_wager(telnet, 4, credits)
        resumed = play.panel(telnet)
        assert resumed == settled, f"resumed with {resumed}, killed at {settled}"
        assert outer_cards(telnet.screen) == cards, \
            "other cards after the kill:\n" + "\n".join(cards) + "\n" + telnet.screen.dump()
        credits = play.play_hand(telnet, 0)
        play.quit_day(telnet)
        play.leave(telnet, False, CALLER, credits)
        door_files.check_call_ended(bbs, telnet, CALLER, day=DAY, credits=credits)
        print(f"ok: killed at hand 4 of day {DAY}; the next call went on there with "
              f"{credits} credits")


if __name__ == "__main__":
    main()
