#!/usr/bin/python3
"""Figures for the real door on a real link: socat hands each TCP connection
on 127.0.0.1 to the door as its standard input/output (`nofork`: the socket
itself, so the door speaks telnet), and a scripted caller on the other end
plays. The caller sets TCP_NODELAY on its own end and answers every cursor
request at once, as a terminal does, so that what is measured is the door.

Printed, with the targets beside them (figures only, nothing passes or fails):
  - the opening screen: from the connect until the instructions question has
    arrived whole, against `cat` of exactly the bytes the door sent until
    then, over the same kind of link in the same run;
  - a hand: from the wager's Enter through the result, the pause (answered
    at once) and the next deal, until the next wager question has arrived;
  - key-to-echo at the wager question: from sending the key until its whole
    echo has arrived;
  - idle CPU of the door waiting at the wager question;
  - writes to the caller per hand (strace counts the door's writes);
  - the door's peak memory (VmHWM);
  - from the caller's hang-up at the wager to the door's exit.

  link_bench.py <zandor> <assets> [start-up runs] [keys] [hands]
"""
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

IAC = 0xFF
CURSOR_REQUEST = b"\x1b[6n"
# Each question as it ends on the line: the question, then the colour reset
# that closes its text (and for the pause, the empty answer field after it).
INSTRUCTIONS = re.compile(rb"instructions \(.*?y/N.*?\)\x1b\[0m", re.S)
WAGER = re.compile(rb"Enter Wager \(0- (\d+)\):\x1b\[0m")
PAUSE = re.compile(rb"to Continue \x1b\[0m\x1b\[\d+;\d+f\x1b\[[\d;]*m\x1b\[0m")
ANOTHER_DAY = re.compile(rb"another day")
DIGIT_ECHO = re.compile(rb"1\x1b\[0m")
BACKSPACE_ECHO = re.compile(re.escape(b"\x08 \x08"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Bbs:
    """socat listening on one port, running `command` for one connection."""

    def __init__(self, work, command, name):
        self.port = free_port()
        script = os.path.join(work, name + ".sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n" + command + "\n")
        os.chmod(script, 0o755)
        self.proc = subprocess.Popen(
            ["socat", "-t", "0.05",
             "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % self.port,
             "EXEC:%s,nofork" % script],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def cpu_seconds(self):
        """utime + stime of the program socat became (nofork: the same pid)."""
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_memory_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            return int([line for line in f if line.startswith("VmHWM")][0].split()[1])

    def finish(self):
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Caller:
    """The caller's end: telnet commands dropped, cursor requests answered."""

    def __init__(self, port, answers=True):
        # cat answers nothing and goes away once its file is out, so its
        # caller must not answer the cursor requests the file holds.
        self.answers = answers
        # socat may not be listening yet; the clock starts at the connect
        # that is taken.
        deadline = time.time() + 5
        while True:
            self.connected_at = time.perf_counter()
            try:
                self.sock = socket.create_connection(("127.0.0.1", port))
                break
            except ConnectionRefusedError:
                if time.time() > deadline:
                    raise
                time.sleep(0.005)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.wire = b""  # every byte as it came, telnet commands included
        self.text = b""  # what is still to be looked at, telnet commands dropped
        self._scanned = 0  # where the look for cursor requests goes on in text
        self.last_at = None  # when the latest bytes arrived

    @staticmethod
    def _strip_telnet(data):
        out = bytearray()
        i = 0
        while i < len(data):
            b = data[i]
            if b == IAC and i + 1 < len(data):
                if data[i + 1] == IAC:
                    out.append(IAC)
                    i += 2
                else:
                    i += 3
                continue
            out.append(b)
            i += 1
        return bytes(out)

    def pump(self, timeout):
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return False
        if not data:
            raise EOFError("the door closed the connection")
        self.last_at = time.perf_counter()
        self.wire += data
        self.text += self._strip_telnet(data)
        at = self.text.find(CURSOR_REQUEST, max(0, self._scanned - len(CURSOR_REQUEST)))
        while at >= 0 and self.answers:
            self.sock.sendall(b"\x1b[25;80R")
            at = self.text.find(CURSOR_REQUEST, at + len(CURSOR_REQUEST))
        self._scanned = len(self.text)
        return True

    def wait_for(self, regex, timeout=10):
        """Reads until regex matches; returns the match and drops what came
        up to its end. self.last_at is then when its last byte arrived."""
        deadline = time.time() + timeout
        while True:
            found = regex.search(self.text)
            if found:
                self.text = self.text[found.end():]
                self._scanned = max(0, self._scanned - found.end())
                return found
            if time.time() > deadline:
                raise TimeoutError("never saw %r; last bytes %r"
                                   % (regex.pattern, self.text[-200:]))
            self.pump(0.05)

    def send(self, data):
        self.sock.sendall(data)

    def close(self):
        self.sock.close()


def make_game(work, assets, fixture, name):
    game = os.path.join(work, name)
    shutil.copytree(assets, game)
    shutil.copy(fixture, os.path.join(game, "DOOR.SYS"))
    with open(os.path.join(game, "door.cfg"), "wb") as f:
        f.write(("%s/DOOR.SYS\r\nBench BBS\r\nSy\r\nSop\r\n-\r\n-\r\n3\r\n100\r\n" % game)
                .encode())
    return game


def door_command(door, game):
    return "cd %s && exec %s door.cfg /FD" % (game, door)


def opening_screen(door, game, work, runs):
    """The door until its first question, then cat of the same bytes."""
    opens, floors, sizes = [], [], []
    floor_file = os.path.join(work, "opening.bytes")
    for _ in range(runs):
        # Every run shows open1.ans (a counter of 1 stays 1).
        with open(os.path.join(game, "open.fil"), "wb") as f:
            f.write(b" 1 \r\n")
        bbs = Bbs(work, door_command(door, game), "door")
        c = Caller(bbs.port)
        c.wait_for(INSTRUCTIONS)
        opens.append(c.last_at - c.connected_at)
        with open(floor_file, "wb") as f:
            f.write(c.wire)
        sizes.append(len(c.wire))
        c.close()
        bbs.finish()

        bbs = Bbs(work, "exec cat %s" % floor_file, "floor")
        c = Caller(bbs.port, answers=False)
        while len(c.wire) < sizes[-1]:
            c.pump(5)
        floors.append(c.last_at - c.connected_at)
        c.close()
        bbs.finish()
    opening = statistics.median(opens) * 1000
    floor = statistics.median(floors) * 1000
    print("opening screen until the instructions question, %d runs (median): %.2f ms;"
          " cat of the same %d bytes %.2f ms: %.2f x cat (target at most 3 x)"
          % (runs, opening, statistics.median(sizes), floor, opening / floor))


def to_first_wager(c):
    c.wait_for(INSTRUCTIONS)
    c.send(b"N")
    c.wait_for(re.compile(rb"Select the day you wish to play:"))
    day = time.localtime().tm_mday
    c.send(str(day).encode() + (b"\r" if day < 10 else b""))
    return c.wait_for(WAGER)


def play_hand(c):
    """A wager of 1 typed and echoed, then the hand from its Enter to the
    next wager question (or the end of the day): (start, end, day over)."""
    c.send(b"1")
    c.wait_for(DIGIT_ECHO)
    start = time.perf_counter()
    c.send(b"\r")
    c.wait_for(PAUSE)
    c.send(b"\r")
    while True:
        found = c.wait_for(re.compile(WAGER.pattern + b"|" + ANOTHER_DAY.pattern + b"|" +
                                      PAUSE.pattern))
        if PAUSE.fullmatch(found.group(0)):  # a deck ended: its own pause
            c.send(b"\r")
            continue
        return start, time.perf_counter(), ANOTHER_DAY.fullmatch(found.group(0)) is not None


def echo_times(c, keys, *pairs):
    """Milliseconds from sending each key until its whole echo has arrived;
    the keys take turns, each sent once the echo of the one before is in."""
    latencies = []
    for i in range(keys):
        key, echo = pairs[i % len(pairs)]
        t0 = time.perf_counter()
        c.send(key)
        c.wait_for(echo)
        latencies.append((c.last_at - t0) * 1000)
    latencies.sort()
    return latencies


def echo_floor(work, keys):
    """The loopback round trip itself: `cat` echoing every key."""
    bbs = Bbs(work, "exec cat", "echo")
    c = Caller(bbs.port)
    latencies = echo_times(c, keys, (b"1", re.compile(b"1")), (b"\x7f", re.compile(b"\x7f")))
    c.close()
    bbs.finish()
    return latencies


def hands_echo_idle(door, game, work, keys, hands, idle_seconds):
    bbs = Bbs(work, door_command(door, game), "door")
    c = Caller(bbs.port)
    to_first_wager(c)

    times = []
    for _ in range(hands):
        start, end, over = play_hand(c)
        times.append((end - start) * 1000)
        if over:
            break
    times.sort()
    print("a hand from the wager's Enter to the next wager question, %d hands: median %.2f ms,"
          " slowest %.2f ms (target: median at most 5 ms)"
          % (len(times), statistics.median(times), times[-1]))

    latencies = echo_times(c, keys, (b"1", DIGIT_ECHO), (b"\x7f", BACKSPACE_ECHO))
    floor = echo_floor(work, keys)
    print("key-to-echo over telnet, %d keys: median %.3f ms, 95th %.3f ms, max %.3f ms;"
          " cat echoing the same keys: median %.3f ms (target: median under 1 ms)"
          % (len(latencies), statistics.median(latencies),
             latencies[int(0.95 * (len(latencies) - 1))], latencies[-1],
             statistics.median(floor)))

    before = bbs.cpu_seconds()
    t0 = time.perf_counter()
    time.sleep(idle_seconds)
    share = (bbs.cpu_seconds() - before) / (time.perf_counter() - t0) * 100
    print("idle CPU at the wager question over %d s: %.2f %% of a core (target 0.00 %%)"
          % (idle_seconds, share))

    kib = bbs.peak_memory_kib()
    print("peak memory of the door: %.2f MiB (target under 8 MiB)" % (kib / 1024))

    # The caller hangs up at the wager: the door keeps the day (synced to
    # the disk), writes the drop file back and ends.
    t0 = time.perf_counter()
    c.close()
    bbs.finish()
    print("hang-up at the wager to the door's exit: %.1f ms (target well inside the 5 s"
          " BBS packages allow)" % ((time.perf_counter() - t0) * 1000))


def writes_per_hand(door, game, work, hands):
    if shutil.which("strace") is None:
        print("writes per hand: strace is not installed")
        return
    trace = os.path.join(work, "trace")
    bbs = Bbs(work, "cd %s && exec strace -qq -ttt -e trace=write,sendto,sendmsg,writev "
                    "-o %s %s door.cfg /FD" % (game, trace, door), "traced")
    c = Caller(bbs.port)
    to_first_wager(c)
    # strace stamps with the wall clock; the hands are timed on the monotonic
    # one and moved over.
    to_wall = time.time() - time.perf_counter()
    windows = []
    for _ in range(hands):
        start, end, over = play_hand(c)
        windows.append((start + to_wall, end + to_wall))
        if over:
            break
    c.send(b"Q\r")
    c.close()
    bbs.finish()
    # Writes to the caller's socket (standard input/output), as they happened.
    calls = []
    with open(trace) as f:
        for line in f:
            m = re.match(r"(\d+\.\d+) (write|sendto|sendmsg|writev)\([01], .*\) = (\d+)", line)
            if m:
                calls.append((float(m.group(1)), int(m.group(3))))
    per_hand = [[n for t, n in calls if start <= t < end] for start, end in windows]
    if not per_hand:
        print("writes per hand: no hand was played")
        return
    writes = [len(h) for h in per_hand]
    print("writes per hand over %d hands: %.1f, most %d, %.0f bytes a hand (target at most 6)"
          % (len(per_hand), statistics.mean(writes), max(writes),
             statistics.mean(sum(h) for h in per_hand)))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    door = os.path.realpath(sys.argv[1])
    assets = os.path.realpath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    keys = int(sys.argv[4]) if len(sys.argv) > 4 else 200
    hands = int(sys.argv[5]) if len(sys.argv) > 5 else 12
    here = os.path.dirname(os.path.realpath(__file__))
    fixture = os.path.join(here, "..", "tests", "fixtures", "drop", "door52", "DOOR.SYS")
    if shutil.which("socat") is None:
        sys.exit("socat is not installed (tools/install-deps installs it)")
    work = tempfile.mkdtemp(prefix="zandor-bench-")
    try:
        opening_screen(door, make_game(work, assets, fixture, "opening"), work, runs)
        hands_echo_idle(door, make_game(work, assets, fixture, "hands"), work, keys, hands, 5)
        writes_per_hand(door, make_game(work, assets, fixture, "traced"), work, 6)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
