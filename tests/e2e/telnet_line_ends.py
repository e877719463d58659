#!/usr/bin/python3
"""The door on the TCP socket speaks telnet to whatever client calls: a bare
one that answers no negotiation and sends its bytes as they come. The door
must offer to echo, to suppress go-ahead and binary both ways; it must keep
telnet commands out of the answers; and every line end a client may send
(CR LF, CR NUL, CR alone, LF alone) must be one Enter, never two.

    telnet_line_ends.py <zandor>
"""
import sys

import caller as C
import door_files
import play

IAC, SB, SE, WILL, WONT, DO = 0xFF, 0xFA, 0xF0, 0xFB, 0xFC, 0xFD
ECHO, SGA, BINARY, LINEMODE, NAWS, NOP = 0x01, 0x03, 0x00, 0x22, 0x1F, 0xF1


def command(*codes):
    return bytes([IAC, *codes])


def quiet_row(line, row, regex, what):
    """Row must match regex and still match once the door has had its say."""
    line.wait_for(regex, row=row)
    play.row_settles(line, row, regex, what, quiet=0.4)


def main():
    C.require_tools("socat")
    with C.Bbs(sys.argv[1]) as bbs:
        bbs.listen("socket")
        line = bbs.raw_telnet()
        play.opening(line)
        for offer in (command(WILL, ECHO), command(WILL, SGA), command(WILL, BINARY),
                      command(DO, BINARY)):
            assert offer in line.commands, f"no {offer.hex(' ')} in {line.commands.hex(' ')}"
        line.key("n")
        play.calendar(line)
        # A client's commands in the middle of an answer: '"' and 'P' are
        # their bytes, not keys.
        line.send(command(NOP) + command(WONT, LINEMODE) +
                  command(SB, NAWS, 0, 80, 0, 25) + command(SE) + b"7")
        quiet_row(line, 22, r"Select the day you wish to play: ?7$", "telnet commands in a key")
        line.send(b"\r\n")
        play.wait_wager(line, 1, 100)
        quiet_row(line, 22, r"^Enter Wager \(0- 100\): ?$", "CR LF taken as two Enters")
        assert not line.screen.row(19), f"a hand was played unasked:\n{line.screen.dump()}"
        credits = 100
        for wager, enter in ((b"1", b"\r\x00"), (b"2", b"\r"), (b"0", b"\n")):
            before = play.panel(line)
            line.send(wager + enter)
            line.wait_for(r"Press \(ENTER\) to Continue", row=23)
            quiet_row(line, 23, r"Press \(ENTER\) to Continue", f"{enter!r} taken as two Enters")
            credits = play.panel(line)["credits"]
            line.send(enter)
            play.wait_wager(line, before["hand"] + 1, credits)
            quiet_row(line, 22, r"^Enter Wager \(0- \d+\): ?$", f"{enter!r} at the pause")
        line.send(b"q\r\n")
        line.wait_for(r"^Do you wish to play another day\? \(Y/N\)", row=22)
        play.leave(line, False, "John Q Public", credits)
        door_files.check_call_ended(bbs, line, "John Q Public", 7, credits)
        print("ok: telnet commands and every line end from a bare telnet client")


if __name__ == "__main__":
    main()
