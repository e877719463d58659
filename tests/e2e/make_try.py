#!/usr/bin/python3
"""The one-command try (tools/try.sh, which `make try` runs) in a real
terminal: it says how to connect, serves the door over telnet on the port it
is given, and a caller who connects meets the opening screen, while the
sysop's status rows count the minutes of a logon a minute old (not the
thousand and more of an old drop file) with an hour left. After the call,
Ctrl-C ends the try and frees the port.

    make_try.py <zandor>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import caller as C

TRY = C.REPO / "tools" / "try.sh"


class Pane:
    """A tmux pane of 80 x 25 on a server of its own."""

    def __init__(self, command, env):
        self.socket = f"zandor-try-{os.getpid()}"
        self._tmux("new-session", "-d", "-x", "80", "-y", "25", command, env=env)

    def _tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-L", self.socket, *args], env=env, check=True,
                              capture_output=True, timeout=10).stdout.decode()

    def rows(self):
        return self._tmux("capture-pane", "-p").split("\n")

    def wait_for(self, regex, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            rows = self.rows()
            if any(re.search(regex, row) for row in rows):
                return rows
            time.sleep(0.1)
        raise AssertionError(f"the pane never showed /{regex}/:\n" + "\n".join(self.rows()))

    def keys(self, *keys):
        self._tmux("send-keys", *keys)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def processes_in(directory, program):
    """Pids of the live processes of program whose working directory is
    directory. A process may end while it is looked at: it is then none."""
    pids = []
    for entry in Path("/proc").iterdir():
        try:
            if (entry.name.isdigit() and os.readlink(entry / "cwd") == str(directory)
                    and os.readlink(entry / "exe") == str(program)
                    and not C.process_gone(int(entry.name))):
                pids.append(int(entry.name))
        except OSError:
            pass
    return pids


def wait_until(test, what, timeout=10):
    deadline = time.monotonic() + timeout
    while not test():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} within {timeout} s")
        time.sleep(0.05)


def listening(port):
    """Whether a socket listens on 127.0.0.1:port. Read from the kernel's
    table rather than tried, since a try connection would start a door."""
    with open("/proc/net/tcp") as table:
        for row in table.readlines()[1:]:
            local, state = row.split()[1], row.split()[3]
            if local == f"0100007F:{port:04X}" and state == "0A":
                return True
    return False


def status_rows(pane):
    """Minutes used and the logon time (row 24), minutes left (row 25)."""
    rows = pane.wait_for(r"HOME=Help")
    used = re.search(r"(\d+) (\d\d:\d\d)\s*$", rows[23])
    left = re.search(r"HOME=Help +(\d+)", rows[24])
    assert used and left, "status rows:\n" + "\n".join(rows[23:25])
    return int(used.group(1)), used.group(2), int(left.group(1))


def main():
    C.require_tools("tmux", "socat")
    door = Path(sys.argv[1]).resolve()
    work = Path(tempfile.mkdtemp(prefix="zandor-try-"))
    port = C.free_port()
    game = work.resolve() / "try"
    rc = work / "rc"
    script = work / "pane.sh"
    # The pane's shell outlives the Ctrl-C (a trap, not an ignored signal,
    # which the try would inherit) to say that the try ended.
    script.write_text(f"trap true INT\n'{TRY}' '{door}'\necho \"exit=$?\" > '{rc}'\nsleep 60\n")
    env = dict(os.environ, ZANDOR_TRY_PORT=str(port), ZANDOR_TRY_DIR=str(game),
               TERM="xterm-256color", LANG="C.UTF-8")
    pane = Pane(f"sh '{script}'", env)
    line = None
    try:
        pane.wait_for(rf"^ +telnet 127\.0\.0\.1 {port}$")
        pane.wait_for(r"UTF-8")
        wait_until(lambda: listening(port), f"nothing listens on port {port}")

        line = C.raw_telnet_caller(port)
        # Whichever of the ten opening screens is up: its frame and the first
        # question below it.
        line.wait_for(r"Do you wish to read the instructions \(y/N\)")
        assert line.screen.row(1).startswith(" ╔═"), line.screen.dump()
        drop = (game / "DOOR.SYS").read_bytes().decode("cp437").split("\r\n")
        assert len(drop) == 53 and drop[52] == "", f"DOOR.SYS of {len(drop)} lines"
        assert drop[9] == "JOHN Q PUBLIC" and drop[18] == "60", drop
        used, logon, left = status_rows(pane)
        assert logon == drop[43], f"status row logon {logon}, DOOR.SYS line 44 {drop[43]}"
        assert 1 <= used <= 2, f"{used} minutes used for a logon a minute ago"
        assert 59 <= left <= 60, f"{left} minutes left of 60"
        print(f"ok: the opening screen over telnet; status rows: {used} used, {left} left",
              flush=True)

        line.close()
        wait_until(lambda: not processes_in(game, door),
                   "the door did not end after the caller left")
        pane.keys("C-c")
        wait_until(rc.exists, "Ctrl-C did not end the try")
        wait_until(lambda: not listening(port), f"port {port} still open after Ctrl-C")
        print("ok: Ctrl-C ends the try and frees the port")
    except AssertionError:
        try:
            print("\n".join(pane.rows()), file=sys.stderr)
        except subprocess.CalledProcessError:
            print("(the pane is gone)", file=sys.stderr)
        raise
    finally:
        if line is not None and not line.closed:
            line.close()
        pane.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
