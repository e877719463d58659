#!/usr/bin/python3
"""The caller's screen kept by the door, on the real binary. The door runs on
a serial line (a virtual null-modem) with its local screen in a real terminal
(tmux, 80 x 25); the caller's end is drawn on pyte. The sysop switches the
local display off and on and then chats: afterwards both screens show the play
screen exactly as the caller had it. Line noise on the caller's screen is
undone by the caller's Ctrl-R, noise on both by the sysop's F6, and the hand
then plays on as if nothing had been typed. Then Ctrl-R from the real telnet
client, on a socket where the door speaks telnet.

    redraw_call.py <zandor>
"""
import os
import subprocess
import sys
import time

import caller as C
import play


class LocalTerminal:
    """A tmux server of its own with one 80 x 25 window."""

    def __init__(self):
        self.sock = f"zandor-redraw-{os.getpid()}"
        self.env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null", *args], env=self.env,
                              check=True, capture_output=True, text=True).stdout

    def start(self, command):
        self.tmux("-u", "new-session", "-d", "-x", "80", "-y", "25", command)

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def rows(self):
        lines = self.tmux("capture-pane", "-p").split("\n")
        return [line.rstrip() for line in (lines + [""] * 25)[:25]]

    def scribble(self, data):
        """Bytes written straight to the window, as a stray program would."""
        with open(self.tmux("display-message", "-p", "#{pane_tty}").strip(), "wb") as tty:
            tty.write(data)

    def close(self):
        subprocess.run(["tmux", "-L", self.sock, "kill-server"], capture_output=True)


NOISE = b"\x1b[1;5;31;42m\x1b[2J\x1b[7;9Hline noise \xb0\xb1\xb2\x1b[3;70H"


def look(c):
    """A cell as the eye sees it: pyte leaves a cell that was never written
    in "default" colours where an erased one has the erasing colours, and a
    blank shows only its background."""
    fg = "white" if c.fg == "default" else c.fg
    bg = "black" if c.bg == "default" else c.bg
    if c.reverse:
        fg, bg = bg, fg
    return (" ", bg) if c.data == " " else (c.data, fg, bg, c.bold)


def cells(caller):
    """Every row of the caller's screen, every cell with its colours (rows 24
    and 25 hold the colour of the door's last clear), and the cursor."""
    screen = caller.screen._screen
    rows = [[look(screen.buffer[y][x]) for x in range(80)] for y in range(25)]
    return rows, (screen.cursor.y, screen.cursor.x)


def first_difference(want, got):
    for y, (a, b) in enumerate(zip(want[0], got[0]), 1):
        for x, (p, q) in enumerate(zip(a, b), 1):
            if p != q:
                return f"row {y} col {x}: want {p}, got {q}"
    return f"cursor: want {want[1]}, got {got[1]}" if want[1] != got[1] else None


def wait_until(what, test, dump, timeout=10):
    deadline = time.monotonic() + timeout
    while not test():
        if time.monotonic() > deadline:
            raise AssertionError(f"never: {what}\n{dump()}")
        time.sleep(0.05)


def check_board(line, local, board, after, timeout=10):
    # A busy machine may take longer than any quiet spell to answer the
    # repaint, so wait for the board itself, then make sure nothing follows.
    deadline = time.monotonic() + timeout
    while first_difference(board, cells(line)) and time.monotonic() < deadline:
        line.pump(0.05)
    line.settle()
    diff = first_difference(board, cells(line))
    assert diff is None, f"after {after} the caller's board differs: {diff}\n{line.screen.dump()}"
    if local is None:
        print(f"ok: after {after} the caller's screen shows the board as before")
        return
    wait_until(f"the local screen shows the caller's board after {after}",
               lambda: local.rows()[:23] == line.screen.rows()[:23],
               lambda: "local:\n" + "\n".join(local.rows()) + "\ncaller:\n" + line.screen.dump())
    print(f"ok: after {after} both screens show the board as before")


def telnet_ctrl_r(door):
    with C.Bbs(door) as bbs:
        bbs.listen("socket")
        telnet = bbs.telnet()
        play.to_calendar(telnet)
        telnet.settle()
        # The calendar is drawn on a magenta clear, down to the last row.
        calendar = cells(telnet)
        telnet.screen.feed(NOISE)
        telnet.key(b"\x12")
        check_board(telnet, None, calendar, "line noise and Ctrl-R at the calendar")
        play.choose_day(telnet, 9)
        telnet.settle()
        board = cells(telnet)
        telnet.screen.feed(NOISE)
        telnet.key(b"\x12")
        check_board(telnet, None, board, "line noise and Ctrl-R over telnet")
        play.play_hand(telnet, 1)


def serial_with_local_screen(door):
    local = LocalTerminal()
    with C.Bbs(door, com_port_line="COM1:") as bbs:
        try:
            bbs.null_modem()
            line = bbs.serial()
            script = bbs._write_door_script("", env={"COM1": bbs.tty_a})
            local.start(f"sh {script}; sleep 60")
            play.to_calendar(line)
            play.choose_day(line, 9)
            line.settle()
            board = cells(line)
            show_local = lambda: "local:\n" + "\n".join(local.rows())  # noqa: E731
            wait_until("the wager on the local screen",
                       lambda: local.rows()[21].startswith("Enter Wager"), show_local)

            local.keys("F9")
            wait_until("the local screen off", lambda: not any(local.rows()), show_local)
            local.keys("F9")
            wait_until("the status rows back", lambda: "HOME=Help" in local.rows()[24], show_local)
            check_board(line, local, board, "F9 twice")

            local.keys("F10")
            line.wait_for(r"Sysop CHAT active at", row=1)
            local.keys("-l", "hello caller")
            local.keys("Enter")
            line.wait_for(r"hello caller")
            # A caller's key that comes in the same look as a sysop's key
            # gives way to it: type only once the sysop's Enter is through.
            hello = next(n for n in range(1, 26) if "hello caller" in line.screen.row(n))
            wait_until("the sysop's Enter on the caller's screen",
                       lambda: line.pump(0.05) or line.screen._screen.cursor.y + 1 > hello,
                       line.screen.dump)
            line.send(b"hi sysop\r")
            wait_until("the caller's chat line on the local screen",
                       lambda: any("hi sysop" in row for row in local.rows()), show_local)
            local.keys("Escape")
            line.wait_for(r"Sysop CHAT ended at")
            line.wait_for(r"Press \(ENTER\) to Continue", row=23)
            line.send(line.enter)
            check_board(line, local, board, "F9 twice and a chat")

            line.screen.feed(NOISE)
            assert first_difference(board, cells(line)), "the noise did not reach the screen"
            line.send(b"\x12")
            check_board(line, local, board, "line noise and the caller's Ctrl-R")

            line.screen.feed(NOISE)
            local.scribble(NOISE + b"\x1b[25;1Hnoise on the status row")
            local.keys("F6")
            wait_until("the status rows redrawn",
                       lambda: "noise" not in local.rows()[24] and "HOME=Help" in local.rows()[24],
                       show_local)
            check_board(line, local, board, "noise on both screens and the sysop's F6")

            # Nothing was typed into the wager on the way.
            play.play_hand(line, 1)
            print("ok: the hand plays on after the repaints")
        finally:
            local.close()


def main():
    C.require_tools("socat", "tmux", "telnet")
    serial_with_local_screen(sys.argv[1])
    telnet_ctrl_r(sys.argv[1])


if __name__ == "__main__":
    main()
