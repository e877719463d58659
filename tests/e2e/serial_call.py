#!/usr/bin/python3
"""The serial path over a virtual null-modem: the door on COM1 (ttyA, named by
the COM1 variable) in UART mode, without /FD, and a caller on ttyB. A short
call ends by the door's own way out; then a call whose line drops (the
null-modem killed) must end the door within two seconds, with the drop file
written back both times.

    serial_call.py <zandor>
"""
import sys

import caller as C
import door_files
import play

CALLER = "John Q Public"


def connect(bbs):
    """The caller's end opened first, as a modem waits for the door."""
    bbs.null_modem()
    line = bbs.serial()
    bbs.start_serial_door()
    play.to_calendar(line)
    return line


def short_call(door):
    with C.Bbs(door, com_port_line="COM1:") as bbs:
        line = connect(bbs)
        play.choose_day(line, 9)
        credits = play.play_hand(line, 1)
        play.quit_day(line)
        play.leave(line, False, CALLER, credits)
        bbs.wait_door_gone(timeout=5)
        bbs.check_door_ended_cleanly()
        door_files.check_drop_written_back(bbs)
        door_files.check_game_files(bbs.game, CALLER, day=9, credits=credits)
        print("ok: a short call on the serial line")


def dropped_line(door):
    with C.Bbs(door, com_port_line="COM1:") as bbs:
        line = connect(bbs)
        play.choose_day(line, 9)
        gone_after = bbs.wait_door_gone(timeout=2.0, since=bbs.cut_null_modem())
        bbs.check_door_ended_cleanly()
        door_files.check_drop_written_back(bbs)
        door_files.check_game_files(bbs.game, CALLER)
        print(f"ok: the serial line dropped: the door ended {gone_after:.2f} s later")


def main():
    C.require_tools("socat")
    short_call(sys.argv[1])
    dropped_line(sys.argv[1])


if __name__ == "__main__":
    main()
