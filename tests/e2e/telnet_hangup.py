#!/usr/bin/python3
"""The caller hangs up in the middle of a hand (the telnet client is killed
while a wager is half typed): the door must write the drop file back, leave
every data file whole, keep the day that was cut off as a Q at the wager
keeps it, and be gone within two seconds. Three calls in one door directory:
the first over the socket (the door sees the connection close), after a day
quit and saved; the second over a pty (socat sends SIGTERM), in the resumed
day; the third over a pty that is the door's controlling terminal (SIGHUP).

    telnet_hangup.py <zandor>
"""
import re
import sys

import caller as C
import door_files
import play

CALLER = "John Q Public"


def connect(bbs, how):
    bbs.new_call()
    bbs.listen(how)
    telnet = bbs.telnet(answer_cursor_requests=(how == "socket"))
    if how != "socket":
        play.answer_ansi_question(telnet)
    play.to_calendar(telnet)
    return telnet


def hang_up_mid_hand(bbs, telnet, how):
    telnet.send("3")
    telnet.settle()
    gone_after = bbs.wait_door_gone(timeout=2.0, since=telnet.hang_up())
    bbs.check_door_ended_cleanly()
    door_files.check_drop_written_back(bbs)
    print(f"ok: hang-up on the {how}: the door ended {gone_after:.2f} s later")


def main():
    C.require_tools("telnet", "socat")
    with C.Bbs(sys.argv[1]) as bbs:
        telnet = connect(bbs, "socket")
        play.choose_day(telnet, 5)
        saved = play.play_hand(telnet, 1)
        play.quit_day(telnet)
        telnet.key("y")
        telnet.wait_for(r"Select the day you wish to play:", row=22)
        play.choose_day(telnet, 6)
        cut = play.play_hand(telnet, 2)
        hang_up_mid_hand(bbs, telnet, "socket")
        door_files.check_game_files(bbs.game, CALLER, day=5, credits=saved)
        door_files.check_game_files(bbs.game, CALLER, day=6, credits=cut)
        assert (bbs.game / "SAVE1.5").exists(), "the quit day's saved game is gone"
        assert (bbs.game / "SAVE1.6").exists(), "the day cut off by a hang-up was not kept"
        assert (bbs.game / "deck6.1").exists(), "the day's deck file is missing"

        telnet = connect(bbs, "pty")
        days = telnet.screen.row(6)
        assert re.match(rf"^ 5:!  {CALLER} +{saved} ", days, re.I), f"day 5 unfinished: {days!r}"
        assert re.search(rf" 6:!  {CALLER} +{cut}$", days, re.I), f"day 6 kept: {days!r}"
        telnet.type_line("6")
        play.wait_wager(telnet, 2, cut)
        resumed = play.panel(telnet)
        assert resumed["won"] + resumed["lost"] == 1, f"day 6 resumed with {resumed}"
        cut = play.play_hand(telnet, 0)
        hang_up_mid_hand(bbs, telnet, "pty")
        door_files.check_game_files(bbs.game, CALLER, day=6, credits=cut)

        telnet = connect(bbs, "ctty")
        play.choose_day(telnet, 8)
        hang_up_mid_hand(bbs, telnet, "pty as controlling terminal")
        door_files.check_game_files(bbs.game, CALLER, day=6, credits=cut)
        # Cut off before a hand was settled: day 8 stands as a Q at its first
        # wager leaves it, no hand played.
        numbers = door_files.print_form_numbers(bbs.game / "player1.dat", 124)
        assert numbers[4 * 8 - 3:4 * 8] == [0, 0, 100], f"day 8: {numbers[28:32]}"


if __name__ == "__main__":
    main()
