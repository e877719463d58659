#!/usr/bin/python3
"""The standalone set-up as a sysop pastes it: `zandor --setup DIR --bbs
standalone`, then the printed socat line. Two callers at once each get a line
and a DOOR.SYS of their own and play; a third hears that every line is busy;
each drop file goes back written and the next call on a line gets a fresh one.

    standalone_call.py <zandor>
"""
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import caller as C


def drop_lines(path):
    return path.read_bytes().decode("cp437").split("\r\n")


def main():
    C.require_tools("socat")
    door = Path(sys.argv[1]).resolve()
    work = Path(tempfile.mkdtemp(prefix="zandor-standalone-"))
    game = work / "door"
    port = C.free_port()
    server = None
    callers = []
    try:
        setup = subprocess.run([door, "--setup", game, "--bbs", "standalone", "--nodes", "2"],
                               capture_output=True, text=True, check=True)
        # The socat line exactly as printed, on a port of the test's own.
        line = next(l for l in setup.stdout.splitlines() if l.startswith("socat "))
        assert f"EXEC:{game}/standalone.sh,nofork" in line, line
        server = subprocess.Popen(
            line.replace("TCP-LISTEN:2323,", f"TCP-LISTEN:{port},bind=127.0.0.1,").split(),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        deadline = time.monotonic() + 5
        while True:
            try:
                first = C.raw_telnet_caller(port)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        callers.append(first)
        first.wait_for(r"Do you wish to read the instructions \(y/N\)")
        second = C.raw_telnet_caller(port)
        callers.append(second)
        second.wait_for(r"Do you wish to read the instructions \(y/N\)")
        for n in (1, 2):
            drop = drop_lines(game / f"node{n}" / "DOOR.SYS")
            assert drop[9] == f"GUEST {n}" and drop[18] == "60", drop[:20]
        print("ok: two callers at once, each on a line with a DOOR.SYS of its own", flush=True)

        third = C.raw_telnet_caller(port)
        callers.append(third)
        third.wait_for(r"Every line is busy: call again in a few minutes\.")
        third.wait_closed()
        print("ok: a third caller is told every line is busy", flush=True)

        # Both play on to the calendar: two players, neither refused as the other.
        for caller in (first, second):
            caller.send("n")
        for caller in (first, second):
            caller.wait_for(r"Select the day you wish to play:")
        assert not any(c.screen.find(r"another line") for c in (first, second))
        before = (game / "node1" / "DOOR.SYS").read_bytes()
        first.close()
        deadline = time.monotonic() + 10
        while (game / "node1" / "DOOR.SYS").read_bytes() == before:
            assert time.monotonic() < deadline, "line 1's DOOR.SYS was never written back"
            time.sleep(0.05)
        # Line 1 is free again: the next caller gets it, with a fresh drop file.
        again = C.raw_telnet_caller(port)
        callers.append(again)
        again.wait_for(r"Do you wish to read the instructions \(y/N\)")
        drop = drop_lines(game / "node1" / "DOOR.SYS")
        assert drop[9] == "GUEST 1" and drop[18] == "60", drop[:20]
        assert re.fullmatch(r"\d\d:\d\d", drop[43]), drop[43]
        print("ok: a line let go is taken by the next caller, with a fresh DOOR.SYS")
    finally:
        for caller in callers:
            if not caller.closed:
                caller.close()
        if server is not None:
            C._signal_group(server, 15)
            server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
