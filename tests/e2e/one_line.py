#!/usr/bin/python3
"""One player, one line. A caller plays on node 1 when the same caller calls
on node 2: node 2 says so and ends, and node 1 plays on untouched, every
hand it settles kept. Then a call of that player killed outright (kill -9)
leaves nothing locked: the player's next call plays.

Each door gets its caller on a socket pair as standard input/output (/FD).

    one_line.py <zandor>
"""
import os
import signal
import sys

import caller as C
import door_files
import play

CALLER = "John Q Public"
DAY = 5


def main():
    with C.Bbs(sys.argv[1], decks=1) as bbs:
        game = bbs.game
        second_cfg = bbs.add_node(2)

        first, line = bbs.socket_door(bbs.cfg)
        play.to_calendar(line)
        play.choose_day(line, DAY)
        play.play_hand(line, 0)

        second, other = bbs.socket_door(second_cfg)
        play.opening(other)
        play.skip_instructions(other)
        other.wait_for(r"You are already playing Zandor Cards on another line\.")
        other.wait_for(r"Thank you for using Zandor Cards")
        assert second.wait(timeout=10) == 0, "the second line's door did not end cleanly"
        assert "Daily Champions" not in other.screen.text(), other.screen.dump()

        credits = play.play_hand(line, 0)
        play.quit_day(line)
        play.leave(line, False, CALLER, credits)
        line.wait_closed()
        assert first.wait(timeout=10) == 0, "the first line's door did not end cleanly"
        door_files.check_drop_written_back(bbs)
        door_files.check_game_files(game, CALLER, day=DAY, credits=credits)
        numbers = door_files.print_form_numbers(game / "player1.dat", door_files.PLAYER_LINES)
        played = numbers[4 * DAY - 3] + numbers[4 * DAY - 2]
        assert played == 2, f"day {DAY} holds {played} hands, not the 2 node 1 played"
        print("ok: the second line of the same caller was refused; the first played on")

        killed, line = bbs.socket_door(second_cfg)
        play.to_calendar(line)
        os.kill(killed.pid, signal.SIGKILL)
        killed.wait(timeout=5)
        _, line = bbs.socket_door(bbs.cfg)
        play.to_calendar(line)
        line.type_line(str(DAY))
        play.wait_wager(line, 3, credits)
        print("ok: after a call killed outright the player's next call plays on")


if __name__ == "__main__":
    main()
