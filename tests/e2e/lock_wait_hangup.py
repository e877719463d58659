#!/usr/bin/python3
"""A node waiting for the shared files still hears its caller. The month has
rolled over: the first node to start runs the sysop's reset script, which
takes its time, and holds the door directory's lock across it. A second node
started meanwhile waits for that lock; its caller is told why nothing moves,
then hangs up. The waiting door must end at once, with its drop file written
back, while the first node's script goes on; and the first node plays on
once the script is done, with the reset run only once.

Both doors get their caller on a socket pair as standard input/output
(/FD), the way a BBS hands a door its caller's connection.

    lock_wait_hangup.py <zandor>
"""
import sys
import time

import caller as C
import door_files

NOTICE = r"Please wait, the game files are busy"
# The reset script says when it runs and waits until the test lets it end
# (or 20 s pass, so that a failed test leaves nothing behind).
RESET_SCRIPT = (
    "echo started >> reset-runs.txt\n"
    "i=0\n"
    "while [ ! -e release ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n")


def last_month(now):
    month = now.tm_mon - 1 or 12
    return f"{month:02d}-15-{now.tm_year - (1 if now.tm_mon == 1 else 0)}"


def wait_file(path, line, timeout=5):
    """Waits for a file while the caller's end keeps reading (and answers the
    door's ANSI check)."""
    deadline = time.monotonic() + timeout
    while not path.exists():
        assert time.monotonic() < deadline, f"{path.name} never appeared"
        line.pump(0.02)


def main():
    with C.Bbs(sys.argv[1]) as bbs:
        game = bbs.game
        (game / "daily.fil").write_bytes(last_month(time.localtime()).encode() + b"\r\n")
        (game / "reset.bat").write_text(RESET_SCRIPT)
        # The first node has a drop file of its own; the waiting node is the
        # Bbs's node 1, whose drop file is checked after the hang-up.
        first_cfg = bbs.add_node(2)

        first, first_line = bbs.socket_door(first_cfg)
        wait_file(game / "reset-runs.txt", first_line)

        waiting, line = bbs.socket_door(bbs.cfg)
        line.wait_for(NOTICE, row=23, timeout=5)
        assert waiting.poll() is None, "the waiting door ended by itself"
        assert bbs.drop.stat().st_mtime <= bbs.drop_mtime, "drop file written while waiting"

        hung_up = time.monotonic()
        line.close()
        status = waiting.wait(timeout=5)
        gone_after = time.monotonic() - hung_up
        assert status == 0, f"the waiting door ended with {status}"
        assert gone_after < 1.5, f"the waiting door took {gone_after:.2f} s to end"
        door_files.check_drop_written_back(bbs)
        assert not (game / "release").exists() and first.poll() is None, \
            "the reset script did not outlast the waiting door"
        print(f"ok: a door waiting for the lock ended {gone_after:.2f} s after its caller"
              " hung up, drop file written back")

        (game / "release").touch()
        first_line.wait_for(r"Do you wish to read the instructions", row=22, timeout=10)
        assert (game / "reset-runs.txt").read_text() == "started\n", "the reset ran twice"
        first_line.close()
        assert first.wait(timeout=5) == 0
        print("ok: the node that ran the reset plays on once it is done")


if __name__ == "__main__":
    main()
