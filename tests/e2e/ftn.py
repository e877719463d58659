"""A small FidoNet-technology network on loopback for end-to-end tests: one
Debian binkd per board, each with a configuration, a spool and a log of its
own in a folder of the test's, listening on a free port of 127.0.0.1.

Links are file boxes: binkd sends every file it finds in a link's outbound
box to that link (and removes it once the other side has it), and puts what
it receives from the link into the link's inbound folder. Polls are one-shot
`binkd -p -P <address>` runs, so the test says when mail moves.

Every binkd is in a process group of its own and dies with the test; a
Network's close() ends them all, and left_running() says whether any of
their processes outlived it.
"""

import re
import signal
import subprocess
import time
from pathlib import Path

import caller as C

ZONE = 77           # the test network's own zone and domain
DOMAIN = "zandornet"


class Mailer:
    """One board's binkd."""

    def __init__(self, root, name, node, port):
        self.name = name
        self.address = f"{ZONE}:1/{node}@{DOMAIN}"
        self.port = port
        self.root = Path(root)
        self.cfg = self.root / "binkd.cfg"
        self.log = self.root / "binkd.log"
        self.links = []
        self.server = None
        self.group = None
        for sub in ("outb", "unsecure"):
            (self.root / sub).mkdir(parents=True, exist_ok=True)

    def link(self, other, password, obox, ibox, hold=False):
        """A password-protected link to another Mailer: what lies in obox goes
        to it, what it sends lands in ibox. A held box waits for a poll of
        that link: binkd calls nobody else for it (a one-shot poll otherwise
        calls every link whose box holds something)."""
        self.links.append((other, password, Path(obox), Path(ibox), "h" if hold else "-"))

    def write_config(self):
        r = self.root
        lines = [
            f"domain {DOMAIN} {r}/outb {ZONE}",
            f"address {self.address}",
            f'sysname "{self.name}"', 'sysop "Sysop"', 'location "loopback"',
            "nodeinfo 115200,TCP,BINKP",
            f"log {self.log}", "loglevel 5", "conlog 0",
            "listen 127.0.0.1", f"iport {self.port}",
            # Only linked boards with their password may deliver; a stranger's
            # files would land here, where no door reads.
            f"inbound {r}/unsecure", f"inbound-nonsecure {r}/unsecure",
            # A newer league packet replaces one the door has not read yet.
            "overwrite zs*.zls zl*.mon zl*.std",
        ]
        for other, password, obox, ibox, flavour in self.links:
            lines.append(f"node {other.address} 127.0.0.1:{other.port} {password} {flavour} "
                         f"{obox} {ibox}")
        self.cfg.write_text("\n".join(lines) + "\n")

    def start(self, timeout=5):
        self.write_config()
        out = open(self.root / "binkd.out", "wb")
        self.server = subprocess.Popen(["binkd", "-s", str(self.cfg)], stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=out, start_new_session=True,
                                       preexec_fn=C._die_with_parent)
        out.close()
        self.group = self.server.pid
        deadline = time.monotonic() + timeout
        while not re.search(rf"listen on .*{self.port}", self.log_text()):
            if self.server.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"binkd of {self.name} never listened:\n{self.diagnose()}")
            time.sleep(0.02)

    def poll(self, other, timeout=15):
        """One session with other, started by this board; returns once it is
        over and both sides are done. Fails unless it ended OK."""
        before, answered = len(self.log_text()), len(other.log_text())
        run = subprocess.run(["binkd", "-p", "-P", other.address, str(self.cfg)],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                             start_new_session=True, preexec_fn=C._die_with_parent)
        session = self.log_text()[before:]
        ok = re.search(rf"done \(to {re.escape(other.address)}, OK", session)
        assert run.returncode == 0 and ok, \
            f"{self.name} polled {other.name}: exit {run.returncode}\n{session}\n{other.diagnose()}"
        # The answering side may still be removing what it sent.
        deadline = time.monotonic() + timeout
        while not re.search(rf"done \(from {re.escape(self.address)}, OK",
                            other.log_text()[answered:]):
            assert time.monotonic() < deadline, f"{other.name} never closed the session"
            time.sleep(0.02)
        return session

    def left_running(self):
        """The processes of this binkd's group that still run (binkd renames
        its processes, so they are found by group, not by name)."""
        left = []
        for stat in Path("/proc").glob("[0-9]*/stat"):
            try:
                fields = stat.read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if self.group and int(fields[2]) == self.group and fields[0] not in "ZX":
                left.append(int(stat.parent.name))
        return left

    def log_text(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def diagnose(self):
        out = self.root / "binkd.out"
        extra = out.read_text(errors="replace") if out.exists() else ""
        return f"--- binkd of {self.name}:\n{self.log_text()[-3000:]}{extra[-500:]}"

    def stop(self):
        if self.server is None:
            return
        C._signal_group(self.server, signal.SIGTERM)
        try:
            self.server.wait(timeout=3)
        except subprocess.TimeoutExpired:
            C._signal_group(self.server, signal.SIGKILL)
            self.server.wait()
        # Its session children share its group: none may outlive it.
        C._signal_group(self.server, signal.SIGKILL)
        self.server = None


class Network:
    """The boards' mailers, each on a free port, ended together."""

    def __init__(self, root):
        self.root = Path(root)
        self.mailers = {}

    def add(self, name):
        m = Mailer(self.root / f"binkd-{name}", name, len(self.mailers) + 1, C.free_port())
        self.mailers[name] = m
        return m

    def start(self):
        for m in self.mailers.values():
            m.start()

    def close(self):
        for m in self.mailers.values():
            m.stop()

    def left_running(self):
        return {m.name: m.left_running() for m in self.mailers.values() if m.left_running()}

    def diagnose(self):
        return "\n".join(m.diagnose() for m in self.mailers.values())
