"""A caller, a small BBS and a virtual null-modem for end-to-end tests of the door.

The door is started the way a BBS on Linux starts it: socat listens on
loopback and runs it for each connection (on a pty, or on the socket itself),
or it talks to a serial device that is one end of a socat null-modem. The
caller is the real telnet client on a pty, a plain socket, or the other end of
the null-modem; whatever reaches the caller is drawn on an 80 x 25 pyte screen
so that tests look at what a caller would see, not at raw bytes.
"""

import codecs
import ctypes
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import termios
import tty
from pathlib import Path

SKIP = 77  # ctest's SKIP_RETURN_CODE for these scripts
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36

try:
    import pexpect
    import pyte
except ImportError as e:
    print(f"SKIP: {e.name} is missing for {sys.executable} (tools/install-deps installs "
          "python3-pexpect and python3-pyte)")
    sys.exit(SKIP)

REPO = Path(__file__).resolve().parents[2]
ASSETS = REPO / "assets"
DOOR_SYS_FIXTURE = REPO / "tests" / "fixtures" / "drop" / "door52" / "DOOR.SYS"

# Code page 437 shows a glyph for most control codes (0x03 to 0x06 are the
# suits); only the ones a terminal acts on stay controls.
_ACTED_ON = {0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B}
_GLYPHS = {c: pyte.charsets.IBMPC_MAP[c] for c in [*range(0x01, 0x20), 0x7F] if c not in _ACTED_ON}
# A form feed clears the screen of a BBS terminal; it is how a door clears a
# screen that has no ANSI.
_GLYPHS[0x0C] = "\x1b[2J\x1b[H"

# pyte's colour names in PC colour order; bold stands for the bright half.
_PC_COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


def cp437_text(data):
    return data.decode("cp437").translate(_GLYPHS)


def require_tools(*tools):
    """Ends the script as skipped when a program it needs is not installed."""
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)} (tools/install-deps installs them)")
        sys.exit(SKIP)


class _AnsweringScreen(pyte.Screen):
    """A pyte screen that hands its answers (cursor reports) to the line."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.answer = None

    def write_process_input(self, data):
        if self.answer is not None:
            self.answer(data.encode("ascii"))

    def erase_in_display(self, how=0, private=False):
        # pyte erases only the cells that were ever written; a terminal
        # erases every cell of the rows, in the current background.
        rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}
        for y in rows.get(how, range(self.lines)):
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs
        super().erase_in_display(how, private)


class Screen:
    """An 80 x 25 terminal that shows code page 437, as BBS terminals do, or
    with utf8 UTF-8, as the terminals of Linux and macOS do (a character cut
    between two reads is finished by the next)."""

    def __init__(self, columns=80, lines=25, utf8=False):
        self._screen = _AnsweringScreen(columns, lines)
        self._stream = pyte.Stream(self._screen)
        self.raw = bytearray()
        self.utf8 = utf8
        self._utf8 = codecs.getincrementaldecoder("utf-8")(errors="replace")

    def feed(self, data):
        self.raw += data
        self._stream.feed(self._utf8.decode(data) if self.utf8 else cp437_text(data))

    def set_answer(self, send):
        self._screen.answer = send

    def row(self, n):
        """Row n (from 1) as text, trailing blanks removed."""
        return self._screen.display[n - 1].rstrip()

    def rows(self):
        return [line.rstrip() for line in self._screen.display]

    def text(self):
        return "\n".join(self.rows())

    def find(self, regex):
        """(row, column) from 1 of the first match of regex, or None."""
        for n, line in enumerate(self.rows(), 1):
            m = re.search(regex, line)
            if m:
                return n, m.start() + 1
        return None

    def colour(self, row, col):
        """(foreground, background) of a cell as PC colour numbers."""
        cell = self._screen.buffer[row - 1][col - 1]
        fg = _PC_COLOURS.index(cell.fg) if cell.fg in _PC_COLOURS else 7
        bg = _PC_COLOURS.index(cell.bg) if cell.bg in _PC_COLOURS else 0
        return fg + (8 if cell.bold else 0), bg

    def dump(self, tail=400):
        lines = [f"{n:2}|{line}" for n, line in enumerate(self.rows(), 1)]
        return "\n".join(lines) + f"\nlast bytes: {bytes(self.raw[-tail:])!r}"


class Caller:
    """What every caller shares: the screen and waiting for it to show things."""

    enter = b"\r"

    def __init__(self, answer_cursor_requests=True, utf8=False):
        self.screen = Screen(utf8=utf8)
        self.closed = False
        if answer_cursor_requests:
            self.screen.set_answer(self.send)

    # Subclasses: read what has arrived within timeout (b"" when nothing,
    # None when the line is closed), and write bytes.
    def _read(self, timeout):
        raise NotImplementedError

    def _write(self, data):
        raise NotImplementedError

    def pump(self, timeout=0.05):
        if self.closed:
            return False
        data = self._read(timeout)
        if data is None:
            self.closed = True
            return False
        if data:
            self.screen.feed(data)
        return bool(data)

    def send(self, keys):
        if isinstance(keys, str):
            keys = keys.encode("utf-8" if self.screen.utf8 else "cp437")
        self._write(keys)

    def key(self, k):
        """One key, sent at once (a one-key answer)."""
        self.send(k)

    def type_line(self, text):
        self.send(text)
        self.send(self.enter)

    def wait(self, what, test, timeout):
        deadline = time.monotonic() + timeout
        while True:
            if test():
                return
            if time.monotonic() > deadline or self.closed:
                how = "line closed" if self.closed else f"{timeout} s"
                raise AssertionError(f"screen never showed {what} ({how}):\n{self.screen.dump()}")
            self.pump(0.05)

    def wait_for(self, regex, row=None, timeout=10):
        """Waits until regex matches the screen (or one row of it); returns the match."""
        found = []

        def test():
            text = self.screen.row(row) if row else self.screen.text()
            m = re.search(regex, text, re.M)
            if m:
                found.append(m)
            return bool(m)

        self.wait(f"/{regex}/" + (f" on row {row}" if row else ""), test, timeout)
        return found[0]

    def settle(self, quiet=0.3, timeout=5):
        """Reads until the line has been quiet for a moment."""
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() < deadline:
            if self.pump(0.05):
                last = time.monotonic()
            elif time.monotonic() - last >= quiet or self.closed:
                return

    def wait_closed(self, timeout=5):
        self.wait("the end of the call", lambda: self.closed, timeout)

    def close(self):
        self.closed = True


class PexpectCaller(Caller):
    """A program on a pty of its own, 80 x 25, whose output is the caller's screen."""

    def __init__(self, command, args, env, answer_cursor_requests, cwd=None):
        super().__init__(answer_cursor_requests)
        self.child = pexpect.spawn(command, args, env=env, cwd=cwd, dimensions=(25, 80),
                                   echo=False)
        self.child.delaybeforesend = None  # pexpect's own 50 ms pause before each write

    def _read(self, timeout):
        try:
            return self.child.read_nonblocking(65536, timeout)
        except pexpect.TIMEOUT:
            return b""
        except pexpect.EOF:
            return None

    def _write(self, data):
        if not self.closed:
            self.child.send(data)

    def hang_up(self):
        """The program is killed, as when a caller closes the window; returns
        when that happened (time.monotonic())."""
        self.child.kill(signal.SIGKILL)
        when = time.monotonic()
        self.close()
        return when

    def close(self):
        super().close()
        self.child.close(force=True)


class TelnetCaller(PexpectCaller):
    """The real telnet client. Where nobody negotiates (socat on a pty does
    not) it stays in line mode with local echo: what is typed leaves at Enter,
    which goes as CR LF."""

    VEOF = b"\x04"

    def __init__(self, port, home, answer_cursor_requests=True):
        env = dict(os.environ, HOME=str(home), TERM="ansi")
        super().__init__("telnet", ["127.0.0.1", str(port)], env, answer_cursor_requests)

    def line_mode(self):
        """True while the client's terminal is cooked: nobody agreed to echo."""
        return bool(termios.tcgetattr(self.child.child_fd)[3] & termios.ICANON)

    def key(self, k):
        # In line mode a lone key leaves only when the line is pushed out:
        # end-of-file on a non-empty line does that without a line end.
        self.send(k)
        if self.line_mode():
            self.send(self.VEOF)


class FdCaller(Caller):
    """A caller on a descriptor: a plain TCP socket or the far end of a null-modem."""

    def __init__(self, fd, answer_cursor_requests=True, utf8=False):
        super().__init__(answer_cursor_requests, utf8)
        self.fd = fd

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return b""
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return b""
        except OSError:  # EIO: the other end of a pty is gone
            return None
        return data or None

    def _write(self, data):
        while data and not self.closed:
            _, ready, _ = select.select([], [self.fd], [], 5)
            if not ready:
                raise AssertionError("the line takes no more bytes")
            data = data[os.write(self.fd, data):]

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
        super().close()


class RawTelnetCaller(FdCaller):
    """A bare-bones telnet client on a socket: it drops the door's telnet
    commands from what it shows and answers none of them, and sends exactly
    the bytes a test gives it, so that every line end a client may send can
    be tried."""

    IAC, SB, SE = 0xFF, 0xFA, 0xF0

    def __init__(self, fd, answer_cursor_requests=True, utf8=False):
        super().__init__(fd, answer_cursor_requests, utf8)
        self.commands = bytearray()  # the door's telnet commands, as received
        self._pending = b""

    def _read(self, timeout):
        data = super()._read(timeout)
        if not data:
            return data
        data, out, i = self._pending + data, bytearray(), 0
        self._pending = b""
        while i < len(data):
            if data[i] != self.IAC:
                out.append(data[i])
                i += 1
                continue
            if i + 1 >= len(data):
                break
            if data[i + 1] == self.IAC:
                out.append(self.IAC)
                i += 2
            elif data[i + 1] == self.SB:
                end = data.find(bytes([self.IAC, self.SE]), i)
                if end < 0:
                    break
                self.commands += data[i:end + 2]
                i = end + 2
            elif 0xFB <= data[i + 1] <= 0xFE:  # WILL, WONT, DO, DONT and an option
                if i + 2 >= len(data):
                    break
                self.commands += data[i:i + 3]
                i += 3
            else:
                self.commands += data[i:i + 2]
                i += 2
        self._pending = data[i:]
        return bytes(out)


def raw_telnet_caller(port, answer_cursor_requests=True, utf8=False):
    sock = socket.create_connection(("127.0.0.1", port), timeout=5)
    caller = RawTelnetCaller(os.dup(sock.fileno()), answer_cursor_requests, utf8)
    sock.close()
    os.set_blocking(caller.fd, False)
    return caller


def socket_caller(port, answer_cursor_requests=True):
    sock = socket.create_connection(("127.0.0.1", port), timeout=5)
    sock.setblocking(False)
    caller = FdCaller(os.dup(sock.fileno()), answer_cursor_requests)
    sock.close()
    return caller


def serial_caller(device, answer_cursor_requests=True):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd)
    return FdCaller(fd, answer_cursor_requests)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def process_gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError):  # reaped while we looked
        return True


def _die_with_parent():
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def _signal_group(proc, sig):
    try:
        os.killpg(proc.pid, sig)
    except ProcessLookupError:
        pass


class Bbs:
    """A node of a small BBS in a temporary directory: the door directory made
    from assets/, a DOOR.SYS for the caller and a configuration file naming it."""

    # socat's EXEC options for each way the door gets the caller.
    EXEC_OPTIONS = {"pty": "pty,raw,echo=0", "cooked": "pty", "socket": "nofork",
                    # the pty as the door's controlling terminal: hang-up is SIGHUP
                    "ctty": "pty,raw,echo=0,setsid,ctty"}
    BBS_NAME = "Zandor Test BBS"

    def __init__(self, door, com_port_line="COM2:", decks=3, credits=100):
        # A door whose socat ends first is handed to us, so that how it ended
        # can still be learnt.
        prctl = ctypes.CDLL(None, use_errno=True).prctl
        if prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        self.door = Path(door).resolve()
        self.root = Path(tempfile.mkdtemp(prefix="zandor-e2e-"))
        self.game = self.root / "game"
        shutil.copytree(ASSETS, self.game)
        # The screens the steps in play.py know: open0.ans, then open1.ans.
        (self.game / "open.fil").write_bytes(b" 0 \r\n")
        (self.root / "node1").mkdir()
        (self.root / "home").mkdir()
        self.drop = self.root / "node1" / "DOOR.SYS"
        lines = DOOR_SYS_FIXTURE.read_bytes().decode("cp437").split("\r\n")[:52]
        lines[0] = com_port_line
        self.drop_lines = lines
        self.pid_file = self.root / "door.pid"
        self.new_call()
        self.cfg = self.game / "door.cfg"
        cfg = [str(self.drop), self.BBS_NAME, "Sysop", "Name", "(not used)", "(not used)",
               str(decks), str(credits)]
        self.cfg.write_bytes("".join(line + "\r\n" for line in cfg).encode("cp437"))
        self.procs = []
        self.callers = []

    def new_call(self):
        """The BBS writes the caller's DOOR.SYS afresh before each call."""
        self.drop.write_bytes("".join(line + "\r\n" for line in self.drop_lines).encode("cp437"))
        # Dated an hour back, so that any rewrite shows.
        self.drop_mtime = time.time() - 3600
        os.utime(self.drop, (self.drop_mtime, self.drop_mtime))
        self.pid_file.unlink(missing_ok=True)
        self.started = time.time()

    # --- starting the door -------------------------------------------------

    def _write_door_script(self, args, env=None):
        exports = "".join(f"export {k}='{v}'\n" for k, v in (env or {}).items())
        script = self.root / "door.sh"
        script.write_text(
            "#!/bin/sh\n"
            f"{exports}"
            f"echo $$ > '{self.pid_file}'\n"
            f"cd '{self.game}' || exit 1\n"
            f"exec '{self.door}' '{self.cfg}' {args}\n")
        script.chmod(0o755)
        return script

    def _spawn(self, argv, log_name, **kwargs):
        # A session of its own: the door finds no controlling terminal to take
        # as the sysop's screen, and clean-up can end the whole group.
        # And it dies with the test, however the test ends (a ctest time-out
        # kills only the test's own process group).
        log = open(self.root / log_name, "wb")
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True, preexec_fn=_die_with_parent, **kwargs)
        log.close()
        self.procs.append(proc)
        return proc

    def _wait_log(self, log_name, regex, what, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = (self.root / log_name).read_text(errors="replace")
            if re.search(regex, text):
                return
            time.sleep(0.02)
        raise AssertionError(f"{what}: socat never got ready:\n{text}")

    def listen(self, how, switches="", env=None):
        """socat as the BBS: listens on a free loopback port and starts the door
        for the connection, on a pty ("pty", or "cooked" without raw,echo=0) or
        on the socket itself ("socket"), with "/FD" and these switches and
        environment variables. Returns the port."""
        script = self._write_door_script(f"/FD {switches}".strip(), env)
        self.port = free_port()
        log = f"socat-{how}.log"
        self.socat = self._spawn(
            ["socat", "-d", "-d", "-d", "-t", "0.05",  # -d -d -d: how its child ended
             f"TCP-LISTEN:{self.port},bind=127.0.0.1,reuseaddr",
             f"EXEC:{script},{self.EXEC_OPTIONS[how]}"], log)
        self._wait_log(log, r"listening on", "listener")
        return self.port

    def telnet(self, **kwargs):
        caller = TelnetCaller(self.port, self.root / "home", **kwargs)
        self.callers.append(caller)
        return caller

    def raw_telnet(self, **kwargs):
        caller = raw_telnet_caller(self.port, **kwargs)
        self.callers.append(caller)
        return caller

    def plain_socket(self, **kwargs):
        caller = socket_caller(self.port, **kwargs)
        self.callers.append(caller)
        return caller

    def add_node(self, n, name=None, logon=None):
        """Node n: a DOOR.SYS of its own, for the caller of that name (the
        fixture's by default) who logged on at logon (hh:mm), and the
        configuration file naming it, which it returns."""
        drop_dir = self.root / f"node{n}"
        drop_dir.mkdir(exist_ok=True)
        lines = list(self.drop_lines)
        if name:
            lines[9] = name.upper()
        if logon:
            lines[43] = logon
        drop = drop_dir / "DOOR.SYS"
        drop.write_bytes("".join(line + "\r\n" for line in lines).encode("cp437"))
        cfg = self.game / f"node{n}.cfg"
        cfg.write_bytes(self.cfg.read_bytes().replace(str(self.drop).encode(), str(drop).encode()))
        return cfg

    def socket_door(self, cfg, prefix=(), env=None):
        """The door with configuration cfg on one end of a socket pair as its
        standard input/output, run through prefix (a program that execs it)
        with env; the caller on the other end. Returns (process, caller)."""
        door_end, caller_end = socket.socketpair()
        proc = subprocess.Popen([*prefix, str(self.door), str(cfg), "/FD"], cwd=self.game,
                                stdin=door_end, stdout=door_end, stderr=subprocess.DEVNULL,
                                env=env, start_new_session=True, preexec_fn=_die_with_parent)
        door_end.close()
        self.procs.append(proc)
        caller_end.setblocking(False)
        line = FdCaller(os.dup(caller_end.fileno()))
        caller_end.close()
        self.callers.append(line)
        return proc, line

    def null_modem(self):
        """Two linked ptys, ttyA for the door and ttyB for the caller."""
        self.tty_a, self.tty_b = self.root / "ttyA", self.root / "ttyB"
        self.modem = self._spawn(
            ["socat", "-d", "-d", f"pty,raw,echo=0,link={self.tty_a}",
             f"pty,raw,echo=0,link={self.tty_b}"], "null-modem.log")
        self._wait_log("null-modem.log", r"starting data transfer loop", "null-modem")

    def start_serial_door(self):
        """The door on COM1 (ttyA of the null-modem), no /FD: the UART path."""
        script = self._write_door_script("", env={"COM1": self.tty_a})
        self.door_proc = self._spawn([str(script)], "door.log")

    def cut_null_modem(self):
        """The line drops: the null-modem goes away under both ends. Returns
        when that happened (time.monotonic())."""
        self.modem.kill()
        when = time.monotonic()
        self.modem.wait()
        return when

    def serial(self, **kwargs):
        caller = serial_caller(self.tty_b, **kwargs)
        self.callers.append(caller)
        return caller

    # --- the door's process --------------------------------------------------

    def door_pid(self, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = self.pid_file.read_text().strip() if self.pid_file.exists() else ""
            if text.isdigit():
                return int(text)
            time.sleep(0.02)
        raise AssertionError("the door was never started")

    def wait_door_gone(self, timeout=2.0, since=None):
        """Seconds the door took to end, counted from since (a time.monotonic()
        value, by default now); fails after timeout."""
        pid = self.door_pid()
        t0 = time.monotonic() if since is None else since
        while not process_gone(pid):
            if time.monotonic() - t0 > timeout:
                raise AssertionError(f"the door (pid {pid}) still runs after {timeout} s")
            for p in self.procs:
                p.poll()  # reaps the door when it is our own child (nofork)
            time.sleep(0.02)
        return time.monotonic() - t0

    def door_exit_status(self, timeout=3):
        """The door's exit status (minus the signal when a signal ended it)."""
        pid = self.door_pid()
        for proc in self.procs:  # on the socket and the serial line: our own child
            if proc.pid == pid:
                return proc.wait(timeout=timeout)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            # On a pty the door is socat's child, and socat says how it ended;
            # when socat ended first, the door came to us (a subreaper).
            logs = "".join(self.log(p.name) for p in self.root.glob("socat-*.log"))
            m = re.search(rf"child {pid} exited (with status|on signal) (\d+)", logs)
            if m:
                return int(m.group(2)) * (1 if m.group(1) == "with status" else -1)
            try:
                reaped, status = os.waitpid(pid, os.WNOHANG)
                if reaped == pid:
                    return os.waitstatus_to_exitcode(status)
            except ChildProcessError:
                pass
            time.sleep(0.02)
        raise AssertionError(f"socat never said how the door (pid {pid}) ended")

    def check_door_ended_cleanly(self):
        """Exit code 0, as on every way out of the door, and nothing from the
        sanitizers when the door was built with them."""
        status = self.door_exit_status()
        logs = "".join(self.log(p.name) for p in self.root.glob("*.log"))
        reports = [line for line in logs.splitlines()
                   if re.search(r"Sanitizer|runtime error:", line)]
        assert status == 0 and not reports, f"the door ended with {status}:\n" + "\n".join(reports)

    def log(self, name):
        path = self.root / name
        return path.read_text(errors="replace") if path.exists() else ""

    def close(self):
        for caller in self.callers:
            try:
                caller.close()
            except OSError:
                pass
        if self.pid_file.exists():
            try:
                pid = int(self.pid_file.read_text().strip())
                if not process_gone(pid):
                    os.kill(pid, signal.SIGKILL)
            except (ValueError, ProcessLookupError):
                pass
        for proc in self.procs:
            _signal_group(proc, signal.SIGKILL)
            proc.wait()
        if os.environ.get("E2E_KEEP"):
            print(f"kept {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def diagnose(self):
        """What the door and socat left to say, for a failed test's report."""
        parts = []
        if self.pid_file.exists():
            pid = self.pid_file.read_text().strip()
            parts.append(f"door pid {pid}: " + ("ended" if process_gone(int(pid)) else "running"))
        else:
            parts.append("the door was never started")
        for name in ("game/TESSLY.ERR", *sorted(p.name for p in self.root.glob("*.log"))):
            text = self.log(name).strip()
            if text:
                parts.append(f"--- {name}:\n{text[-1500:]}")
        return "\n".join(parts)

    def __exit__(self, kind, value, trace):
        if kind is not None:
            print(self.diagnose(), file=sys.stderr)
        self.close()
