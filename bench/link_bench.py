#!/usr/bin/python3
"""Figures for the real door on a real link: socat hands each TCP connection
on 127.0.0.1 to the door as its standard input/output (`nofork`: the socket
itself, so the door speaks telnet), and a scripted caller on the other end
answers the ANSI check at once and plays.

Printed, with the targets beside them (figures only, nothing passes or fails):
  - start-up: connect to the first byte of the opening screen, against `cat`
    of the same screen over the same kind of link as the floor;
  - key-to-echo latency at the wager prompt, over telnet on loopback;
  - bytes and writes to the caller per hand (strace counts the door's
    writes), and the largest number of writes a single hand took;
  - the door's peak memory (VmHWM).

  link_bench.py <zandor> <assets> [start-up runs] [keys]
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

    def finish(self):
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Caller:
    """The caller's end: telnet commands dropped, the ANSI check answered."""

    def __init__(self, port):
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
        self.text = b""
        self.first_byte_at = None
        self.answered_at = None

    def _take(self, data):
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
        if self.first_byte_at is None:
            self.first_byte_at = time.perf_counter()
        self.text += self._take(data)
        if self.answered_at is None and b"\x1b[6n" in self.text:
            self.sock.sendall(b"\x1b[25;80R")
            self.answered_at = time.perf_counter()
            self.text = self.text[self.text.index(b"\x1b[6n") + 4:]
        return True

    def wait_for(self, pattern, timeout=10):
        deadline = time.time() + timeout
        regex = re.compile(pattern)
        while not regex.search(self.text):
            if time.time() > deadline:
                raise TimeoutError("never saw %r; last bytes %r" % (pattern, self.text[-200:]))
            self.pump(0.05)
        found = regex.search(self.text)
        self.text = self.text[found.end():]
        return found

    def send(self, data):
        self.sock.sendall(data)

    def close(self):
        self.sock.close()


def make_game(work, assets, fixture):
    game = os.path.join(work, "game")
    shutil.copytree(assets, game)
    shutil.copy(fixture, os.path.join(game, "DOOR.SYS"))
    with open(os.path.join(game, "door.cfg"), "wb") as f:
        f.write(("%s/DOOR.SYS\r\nBench BBS\r\nSy\r\nSop\r\n-\r\n-\r\n3\r\n100\r\n" % game)
                .encode())
    return game


def start_up(door, game, work, runs):
    floors, opens, firsts = [], [], []
    # Every run shows open1.ans (a counter of 1 stays 1), the floor's screen.
    screen = os.path.join(game, "open1.ans")
    for _ in range(runs):
        with open(os.path.join(game, "open.fil"), "wb") as f:
            f.write(b" 1 \r\n")
        bbs = Bbs(work, "exec cat %s" % screen, "floor")
        c = Caller(bbs.port)
        t0 = c.connected_at
        while c.first_byte_at is None:
            c.pump(5)
        floors.append(c.first_byte_at - t0)
        c.close()
        bbs.finish()

        bbs = Bbs(work, "cd %s && exec %s door.cfg /FD" % (game, door), "door")
        c = Caller(bbs.port)
        t0 = c.connected_at
        while c.answered_at is None:
            c.pump(5)
        # The opening screen starts with the clear screen after the check.
        c.wait_for(rb"\x1b\[2J")
        opened = time.perf_counter()
        firsts.append(c.first_byte_at - t0)
        opens.append(opened - t0)
        c.close()
        bbs.finish()
    floor = statistics.median(floors) * 1000
    opening = statistics.median(opens) * 1000
    print("start-up over %d runs (median): first byte %.2f ms, opening screen %.2f ms;"
          " cat of the screen %.2f ms: %.2f x the floor (target 2 x)"
          % (runs, statistics.median(firsts) * 1000, opening, floor, opening / floor))


def to_first_wager(c):
    c.wait_for(rb"instructions")
    c.send(b"N")
    c.wait_for(rb"Select the day you wish to play:")
    day = time.localtime().tm_mday
    c.send(str(day).encode() + (b"\r" if day < 10 else b""))
    return c.wait_for(rb"Enter Wager \(0- (\d+)\):")


def echo_and_memory(door, game, work, keys):
    bbs = Bbs(work, "cd %s && exec %s door.cfg /FD" % (game, door), "door")
    c = Caller(bbs.port)
    to_first_wager(c)
    latencies = []
    for i in range(keys):
        key, echo = (b"1", b"1") if i % 2 == 0 else (b"\x7f", b"\x08 \x08")
        t0 = time.perf_counter()
        c.send(key)
        c.wait_for(re.escape(echo))
        latencies.append((time.perf_counter() - t0) * 1000)
    latencies.sort()
    print("key-to-echo over telnet, %d keys: median %.3f ms, 95th %.3f ms, max %.3f ms"
          " (target: median under 1 ms)"
          % (len(latencies), statistics.median(latencies),
             latencies[int(0.95 * (len(latencies) - 1))], latencies[-1]))
    with open("/proc/%d/status" % bbs.proc.pid) as f:
        hwm = [line for line in f if line.startswith("VmHWM")][0].split()[1]
    c.send(b"Q")  # leave the wager; the day ends
    c.close()
    bbs.finish()
    print("peak memory of the door: %.2f MiB (target under 8 MiB)" % (int(hwm) / 1024))


def writes_per_hand(door, game, work, hands):
    if shutil.which("strace") is None:
        print("writes per hand: strace is not installed")
        return
    trace = os.path.join(work, "trace")
    bbs = Bbs(work, "cd %s && exec strace -qq -ttt -e trace=write,sendto,sendmsg,writev "
                    "-o %s %s door.cfg /FD" % (game, trace, door), "traced")
    c = Caller(bbs.port)
    credits = int(to_first_wager(c).group(1))
    marks = [time.time()]
    for _ in range(hands):
        c.send(b"1\r")
        c.wait_for(rb"Press \(")
        c.send(b"\r")
        found = c.wait_for(rb"Enter Wager \(0- (\d+)\):|another day")
        marks.append(time.time())
        if b"another day" in found.group(0):
            break
        credits = int(found.group(1))
    c.send(b"Q")
    c.close()
    bbs.finish()
    # Writes to the caller's socket (descriptor 1), by the time they happened.
    calls = []
    with open(trace) as f:
        for line in f:
            m = re.match(r"(\d+\.\d+) (write|sendto|sendmsg|writev)\(1, .*\) = (\d+)", line)
            if m:
                calls.append((float(m.group(1)), int(m.group(3))))
    per_hand = []
    for start, end in zip(marks, marks[1:]):
        inside = [n for t, n in calls if start <= t < end]
        per_hand.append((len(inside), sum(inside)))
    if not per_hand:
        print("writes per hand: no hand was played")
        return
    writes = [w for w, _ in per_hand]
    sizes = [b for _, b in per_hand]
    print("per hand over %d hands: %.1f writes and %.0f bytes (most writes in one hand: %d;"
          " %.0f bytes a write) (target: one write per line)"
          % (len(per_hand), statistics.mean(writes), statistics.mean(sizes), max(writes),
             sum(sizes) / max(1, sum(writes))))
    del credits


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    door = os.path.realpath(sys.argv[1])
    assets = os.path.realpath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    keys = int(sys.argv[4]) if len(sys.argv) > 4 else 200
    here = os.path.dirname(os.path.realpath(__file__))
    fixture = os.path.join(here, "..", "tests", "fixtures", "drop", "door52", "DOOR.SYS")
    if shutil.which("socat") is None:
        sys.exit("socat is not installed (tools/install-deps installs it)")
    work = tempfile.mkdtemp(prefix="zandor-bench-")
    try:
        game = make_game(work, assets, fixture)
        start_up(door, game, work, runs)
        echo_and_memory(door, game, work, keys)
        writes_per_hand(door, game, work, 6)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
