#!/usr/bin/python3
"""The idle re-open: a caller who sits at a question for about a minute makes
the door close its line, wait two seconds and open it again, over and over
while the idle time is inside 50 to 55 seconds. The caller must notice
nothing: afterwards the call goes on and ends normally. Run at once on the
serial line of a virtual null-modem (where the device really is closed and
opened again) and on a telnet socket (which the door must keep open).

    idle_reopen.py <zandor>
"""
import sys
import time

import caller as C
import door_files
import play

CALLER = "John Q Public"
IDLE_SECONDS = 58  # past the whole first window, short of the second


def main():
    C.require_tools("telnet", "socat")
    with C.Bbs(sys.argv[1], com_port_line="COM1:") as serial_bbs, C.Bbs(sys.argv[1]) as telnet_bbs:
        serial_bbs.null_modem()
        serial = serial_bbs.serial()
        serial_bbs.start_serial_door()
        telnet_bbs.listen("socket")
        telnet = telnet_bbs.telnet(answer_cursor_requests=True)
        lines = {"serial": (serial_bbs, serial, 2), "telnet": (telnet_bbs, telnet, 3)}
        for bbs, line, day in lines.values():
            play.to_calendar(line)
            play.choose_day(line, day)

        deadline = time.monotonic() + IDLE_SECONDS
        while time.monotonic() < deadline:
            for _, line, _ in lines.values():
                line.pump(0.2)
        for name, (bbs, line, day) in lines.items():
            assert not C.process_gone(bbs.door_pid()), f"{name}: the door ended while idle"
            credits = play.play_hand(line, 1)
            play.quit_day(line)
            play.leave(line, False, CALLER, credits)
            if name == "telnet":
                line.wait_closed()
            bbs.wait_door_gone(timeout=5)
            bbs.check_door_ended_cleanly()
            door_files.check_drop_written_back(bbs)
            door_files.check_game_files(bbs.game, CALLER, day=day, credits=credits)
            print(f"ok: {name}: the call went on after {IDLE_SECONDS} s idle")


if __name__ == "__main__":
    main()
