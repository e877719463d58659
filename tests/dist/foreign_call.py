#!/usr/bin/python3
"""A whole call to a released door, run as the sysop's machine would run it:
under an emulator for a door built for another architecture. Through the real
telnet client, with the door on the TCP socket (it speaks telnet) and on a
pty, the caller goes from the opening screen through hands and the top ten to
the goodbye, and the drop file comes back; the game files are the ones the
release ships.

    foreign_call.py <zandor> <game folder> [emulator [its options ...]]
"""
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import caller as C  # noqa: E402
import telnet_call  # noqa: E402


def quoted(word):
    return "'" + word.replace("'", "'\\''") + "'"


def main():
    door, game, emulator = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), sys.argv[3:]
    C.require_tools("telnet", "socat", *emulator[:1])
    C.ASSETS = game
    with tempfile.TemporaryDirectory(prefix="zandor-foreign-") as tmp:
        # The BBS starts one program with the door's words: the emulator
        # takes the door and passes them on.
        run = Path(tmp) / "zandor"
        run.write_text("#!/bin/sh\nexec " + " ".join(map(quoted, [*emulator, str(door)])) + ' "$@"\n')
        run.chmod(0o755)
        for how in ("socket", "pty"):
            telnet_call.call(str(run), how)
    print(f"ok: {door} under {' '.join(emulator) or 'no emulator'}")


if __name__ == "__main__":
    main()
