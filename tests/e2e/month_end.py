#!/usr/bin/python3
"""Two nodes across the month's end, each door's clock faked with libfaketime.
Node A's caller starts on January 31 at 23:59:40 and plays a hand of day 31.
Node B's caller makes the first call of February: B's door rolls the month
over (the shipped reset script archives January's files), B plays day 1 and
leaves. Then A wagers on: the door tells A that the month is over and ends,
and nothing of A reaches February's files: B keeps record 1 of the register,
B's player file and the top ten.

Both doors get their caller on a socket pair as standard input/output (/FD).

    month_end.py <zandor>
"""
import os
import shutil
import sys

import caller as C
import door_files

LATE, FIRST = "John Q Public", "Bert February"


def start_door(bbs, cfg, clock):
    """The door under a clock that starts at clock."""
    env = dict(os.environ, FAKETIME_DONT_FAKE_MONOTONIC="1",
               # libfaketime comes first in the door's libraries, before the
               # sanitizers' runtime of a sanitized build.
               ASAN_OPTIONS=(os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"))
    return bbs.socket_door(cfg, ["faketime", "-f", f"@{clock}"], env)


def to_day(line, month, day):
    line.wait_for(r"Do you wish to read the instructions", timeout=15)
    line.key("n")
    line.wait_for(rf"Daily Champions for:{month}", row=1)
    line.wait_for(r"Select the day you wish to play:", row=22)
    line.type_line(str(day))
    line.wait_for(r"^Enter Wager \(0- 100\): ?$", row=22)


def hand_for_nothing(line, next_hand):
    line.type_line("0")
    line.wait_for(r"Press \(ENTER\) to Continue", row=23)
    line.send(line.enter)
    line.wait_for(rf"Hand[ .]* {next_hand} of 14", row=6)
    line.wait_for(r"^Enter Wager \(0- 100\): ?$", row=22)


def main():
    # CI installs libfaketime (tools/install-deps): without it this is no test.
    assert shutil.which("faketime"), "faketime is not installed (tools/install-deps installs it)"
    with C.Bbs(sys.argv[1], decks=1) as bbs:
        game = bbs.game
        late_cfg = bbs.add_node(1, LATE, "23:59")
        first_cfg = bbs.add_node(2, FIRST, "00:00")

        late, late_line = start_door(bbs, late_cfg, "2027-01-31 23:59:40")
        to_day(late_line, "January", 31)
        hand_for_nothing(late_line, 2)
        assert (game / "player1.dat").exists(), "hand 1 of January 31 was not saved"

        first, first_line = start_door(bbs, first_cfg, "2027-02-01 00:00:10")
        to_day(first_line, "February", 1)
        hand_for_nothing(first_line, 2)
        first_line.type_line("q")
        first_line.wait_for(r"Do you wish to play another day\? \(Y/N\)", row=22)
        first_line.key("n")
        first_line.wait_for(r"Would you like to see the Top Ten List\? \[Y/n\]")
        first_line.key("n")
        first_line.wait_for(r"Thank you for using Zandor Cards")
        assert first.wait(timeout=10) == 0, "node B's door did not end cleanly"
        february = (game / "player1.dat").read_bytes()
        assert list(game.glob("month-2027-01/player1.dat")), "the reset did not archive January"

        late_line.type_line("0")
        late_line.wait_for(r"The month has ended while you played", timeout=10)
        late_line.wait_for(r"Thank you for using Zandor Cards", timeout=10)
        assert late.wait(timeout=10) == 0, "node A's door did not end cleanly"

        assert door_files.check_game_files(game, FIRST, day=1, credits=100) == 1
        assert (game / "player1.dat").read_bytes() == february, "A's day 31 reached B's file"
        assert not list(game.glob("SAVE1.31")), "A's saved game reached February"
        top = (game / "ZDR.BUL").read_bytes().decode("cp437")
        assert f" 100 ,{FIRST}\r\n" in top and "John" not in top, f"February's top ten: {top!r}"
        assert not (game / "TESSLY.ERR").exists(), (game / "TESSLY.ERR").read_text()
        print("ok: the call begun on January 31 wrote nothing into February's files")


if __name__ == "__main__":
    main()
