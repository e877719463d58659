#!/usr/bin/python3
"""The BBS hands the door a pty it left cooked (socat "pty" without
raw,echo=0) and the caller is a plain TCP connection that sends every key at
once. The door must set raw mode itself: a key arrives without Enter, is shown
once (the door's echo, not the pty's as well), backspace reaches the door, and
the pty's signal keys are plain bytes that cannot stop it.

    cooked_pty.py <zandor>
"""
import sys

import caller as C
import door_files
import play


def echoed(caller, regex, what):
    play.row_settles(caller, 22, regex, what)


def main():
    C.require_tools("socat")
    with C.Bbs(sys.argv[1]) as bbs:
        bbs.listen("cooked")
        line = bbs.plain_socket()
        play.opening(line)  # the cursor report got through: no ANSI question
        line.key("n")  # no Enter: a cooked pty would hold it back
        play.calendar(line)
        line.send("7")
        echoed(line, r"Select the day you wish to play: ?7$", "one key, one echo")
        line.send(line.enter)
        play.wait_wager(line, 1, 100)
        line.send("7")
        echoed(line, r"^Enter Wager \(0- 100\): ?7$", "the wager's key")
        line.send(b"\x08")
        echoed(line, r"^Enter Wager \(0- 100\): ?$", "backspace")
        line.send(b"\x03\x1a\x1c\x04")  # INTR, SUSP, QUIT and EOF of a cooked pty
        echoed(line, r"^Enter Wager \(0- 100\): ?$", "signal keys")
        credits = play.play_hand(line, 2)  # 2, not 72: the backspace took the 7
        play.quit_day(line)
        play.leave(line, False, "John Q Public", credits)
        door_files.check_call_ended(bbs, line, "John Q Public", 7, credits)
        print("ok: a cooked pty is made raw by the door")


if __name__ == "__main__":
    main()
