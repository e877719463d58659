#!/usr/bin/python3
"""What callers and their programs send besides the answers, on the real door:
the day typed with Enter although two digits are the whole answer, a
terminal's cursor report that comes in late at the wager, and a telnet
subnegotiation whose end never comes. None of them may play a hand the caller
did not wager, nor leave the door deaf to the caller.

Over the TCP socket a bare telnet client sends exactly these bytes; on a pty
the real telnet client stays in line mode, so the Enter and a late report
leave together with what the caller typed.

    typed_ahead.py <zandor>
"""
import sys
import time

import caller as C
import door_files
import play

IAC, SB = 0xFF, 0xFA
NAWS = 0x1F
LATE_REPORT = b"\x1b[12;40R"
CALLER = "John Q Public"


def no_hand_played(line, what):
    """The first wager is asked and stays asked: nothing was taken for one."""
    play.wait_wager(line, 1, 100)
    play.row_settles(line, 22, r"^Enter Wager \(0- 100\): ?$", what, quiet=0.6)
    assert not line.screen.row(19), f"{what}: a hand was played unasked:\n{line.screen.dump()}"


def on_the_socket(door):
    with C.Bbs(door) as bbs:
        bbs.listen("socket")
        line = bbs.raw_telnet()
        play.to_calendar(line)
        line.send(b"24\r")
        no_hand_played(line, "the Enter typed with the day")

        line.send(LATE_REPORT)
        play.row_settles(line, 22, r"^Enter Wager \(0- 100\): ?$", "a late cursor report")
        credits = play.play_hand(line, 1)

        # The window size begun and never ended: after a second the caller's
        # keys count again.
        line.send(bytes([IAC, SB, NAWS, 0, 80]))
        time.sleep(1.2)
        credits = play.play_hand(line, 2)
        play.quit_day(line)
        play.leave(line, False, CALLER, credits)
        door_files.check_call_ended(bbs, line, CALLER, 24, credits)
    print("ok: the day with Enter, a late report and an unended subnegotiation on the socket")


def on_a_pty(door):
    with C.Bbs(door) as bbs:
        bbs.listen("pty")
        telnet = bbs.telnet(answer_cursor_requests=False)
        play.answer_ansi_question(telnet)
        play.to_calendar(telnet)
        telnet.type_line("24")  # leaves as "24" CR LF
        no_hand_played(telnet, "the line with the day")

        telnet.send(LATE_REPORT)  # held with the wager until Enter
        credits = play.play_hand(telnet, 1)
        play.quit_day(telnet)
        play.leave(telnet, False, CALLER, credits)
        door_files.check_call_ended(bbs, telnet, CALLER, 24, credits)
    print("ok: the day with Enter and a late report in line mode on a pty")


def main():
    C.require_tools("telnet", "socat")
    on_the_socket(sys.argv[1])
    on_a_pty(sys.argv[1])


if __name__ == "__main__":
    main()
