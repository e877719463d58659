#!/usr/bin/python3
"""Callers whose terminals show UTF-8, and one that shows code page 437, on
the door's own telnet socket with socat as the BBS:

- a terminal emulator (pyte) that decodes UTF-8 and answers the cursor
  requests as a UTF-8 terminal does: the frames and the suits show right,
  and every byte it was sent after the door's question is UTF-8;
- the same emulator as a code page 437 terminal: the frames and the suits
  show right, from the bytes a BBS terminal always got;
- the real telnet client in a UTF-8 tmux pane: the frames and the suits on
  the captured pane.

    utf8_call.py <zandor>
"""
import os
import re
import subprocess
import sys
import time

import caller as C
import play

# The door's question: save the cursor, where is it, one UTF-8 character,
# where is it now; then two restores around the blanking of what was drawn.
PROBE = b"\x1b7\x1b[6n\xc2\xa0\x1b[6n"
# What a terminal acts on; every other byte below 0x20 is a glyph in code
# page 437, which a UTF-8 terminal must get as UTF-8.
CONTROLS = {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1B}


def after_probe(raw):
    start = raw.find(PROBE)
    assert start >= 0, f"the door never asked: {raw[:300]!r}"
    end = raw.find(b"\x1b8", raw.find(b"\x1b8", start + len(PROBE)) + 2)
    assert end >= 0, f"the probe was never blanked: {raw[start:start + 100]!r}"
    return raw[end + 2:]


def emulator_call(door, utf8):
    kind = "UTF-8" if utf8 else "code page 437"
    with C.Bbs(door) as bbs:
        bbs.listen("socket")
        caller = bbs.raw_telnet(utf8=utf8)
        play.opening(caller)  # the opening frame and its suits
        play.skip_instructions(caller)
        play.calendar(caller)
        play.choose_day(caller, 3)  # the cards' frames, their suits in colour
        credits = play.play_hand(caller, 1)
        play.quit_day(caller)
        play.leave(caller, False, "John Q Public", credits)
        sent = after_probe(bytes(caller.screen.raw))
        heart = "♥".encode()
        if utf8:
            sent.decode("utf-8")  # strict: every byte is part of a character
            raw_glyphs = sorted({b for b in sent if b < 0x20 and b not in CONTROLS})
            assert not raw_glyphs, f"control-range glyphs sent raw: {raw_glyphs}"
            assert heart in sent and "═".encode() in sent, sent[:300]
        else:
            assert heart not in sent and b"\xe2\x95" not in sent, "UTF-8 sent to code page 437"
            assert b"\x03" in sent and b"\xcd" in sent, sent[:300]
        bbs.check_door_ended_cleanly()
        print(f"ok: a {kind} terminal sees the frames and the suits")


def tmux_telnet_call(door):
    C.require_tools("tmux")
    with C.Bbs(door) as bbs:
        port = bbs.listen("socket")
        env = dict(os.environ, HOME=str(bbs.root / "home"), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        tmux = ["tmux", "-L", f"zandor-utf8-{os.getpid()}", "-u", "-f", "/dev/null"]

        def capture():
            out = subprocess.run(tmux + ["capture-pane", "-p"], env=env, capture_output=True)
            return out.stdout.decode("utf-8", errors="replace").split("\n")

        def keys(*k):
            subprocess.run(tmux + ["send-keys", *k], env=env, check=True)

        def wait_for(regex, timeout=10):
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                rows = capture()
                if re.search(regex, "\n".join(rows), re.M):
                    return rows
                time.sleep(0.05)
            raise AssertionError(f"the pane never showed /{regex}/:\n" + "\n".join(capture()))

        # The pane stays after the call, for its goodbye to be read.
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25",
                               f"telnet 127.0.0.1 {port}; sleep 60"], env=env, check=True)
        try:
            rows = wait_for(r"Do you wish to read the instructions")
            assert rows[0].startswith(" ╔═"), "\n".join(rows)
            assert "♥   ♦   ♣   ♠" in "\n".join(rows), "\n".join(rows)
            keys("n")
            wait_for(r"Select the day you wish to play:")
            keys("3", "Enter")
            rows = wait_for(r"^Enter Wager \(0- 100\)")
            cards = "".join(row[:45] for row in rows[1:12])
            assert any(suit in cards for suit in play.SUITS), "\n".join(rows)
            assert "♥♦ Zandor Cards ♣♠" in "\n".join(rows), "\n".join(rows)
            assert re.search(r"[┌┐└┘│─╔╗╚╝║═]", cards), "no card frame:\n" + "\n".join(rows)
            keys("q", "Enter")
            wait_for(r"Do you wish to play another day")
            keys("n")
            wait_for(r"Would you like to see the Top Ten List")
            keys("n")
            wait_for(r"Thank you for using Zandor Cards")
        finally:
            subprocess.run(tmux + ["kill-server"], env=env, capture_output=True)
        print("ok: telnet in a UTF-8 tmux pane shows the frames and the suits")


def main():
    C.require_tools("socat")
    emulator_call(sys.argv[1], True)
    emulator_call(sys.argv[1], False)
    C.require_tools("telnet")
    tmux_telnet_call(sys.argv[1])


if __name__ == "__main__":
    main()
