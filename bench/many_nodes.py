#!/usr/bin/python3
"""Figures for many nodes starting the real door at the same moment in one
door directory, as a busy board's nodes do after a net burst or a restart.

Each node is the door on pipes (/FD: the BBS's standard input/output), with a
drop file and a configuration file of its own; the caller's end answers the
ANSI check at once. All nodes are held at a gate (a FIFO) and let go together;
the time counted is from the gate opening to the first question ("Do you wish
to read the instructions") on that node's line. A lone node through the same
gate is the yardstick.

Printed (figures only, nothing passes or fails): the median and the slowest
node of each, and the ratio of the medians, with the target beside it; and
as the floor of this machine and harness, the same crowd of nodes running a
shell script that only makes the same exchange (asks for the cursor, reads
the answer, sends the opening screen and the question).

  many_nodes.py <zandor> <assets> [nodes] [rounds]
"""
import os
import selectors
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_QUESTION = b"read the instructions"
CURSOR_REQUEST = b"\x1b[6n"


def make_game(work, assets, fixture, nodes):
    game = os.path.join(work, "game")
    shutil.copytree(assets, game)
    with open(fixture, "rb") as f:
        drop = f.read().split(b"\r\n")
    for n in range(1, nodes + 1):
        folder = os.path.join(work, "node%d" % n)
        os.mkdir(folder)
        lines = list(drop)
        lines[9] = b"CALLER NUMBER %d" % n  # the caller's name
        with open(os.path.join(folder, "DOOR.SYS"), "wb") as f:
            f.write(b"\r\n".join(lines))
        with open(os.path.join(game, "node%d.cfg" % n), "wb") as f:
            f.write(("%s/DOOR.SYS\r\nBench BBS\r\nSy\r\nSop\r\n-\r\n-\r\n3\r\n100\r\n"
                     % folder).encode())
    return game


class Node:
    def __init__(self, door, game, gate, n):
        # The shell waits at the gate, then becomes the door.
        command = 'read go < "%s"; exec "%s" node%d.cfg /FD' % (gate, door, n)
        self.proc = subprocess.Popen(["/bin/sh", "-c", command], cwd=game,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.seen = b""
        self.asked_at = None

    def take(self, data):
        self.seen += data
        # Every request is answered, as a terminal does: the ANSI check asks
        # once, the character-set check twice in one write.
        while CURSOR_REQUEST in self.seen:
            self.proc.stdin.write(b"\x1b[25;80R")
            self.proc.stdin.flush()
            self.seen = self.seen[self.seen.index(CURSOR_REQUEST) + len(CURSOR_REQUEST):]
        if self.asked_at is None and FIRST_QUESTION in self.seen:
            self.asked_at = time.perf_counter()

    def hang_up(self):
        for pipe in (self.proc.stdin, self.proc.stdout):
            try:
                pipe.close()
            except OSError:
                pass


def one_round(door, game, work, count):
    """Seconds from the gate to the first question, one figure per node."""
    gate = os.path.join(work, "gate")
    os.mkfifo(gate)
    nodes = [Node(door, game, gate, n) for n in range(1, count + 1)]
    # Every shell is at the gate before it opens.
    time.sleep(0.2 + 0.01 * count)
    selector = selectors.DefaultSelector()
    for node in nodes:
        selector.register(node.proc.stdout, selectors.EVENT_READ, node)
    with open(gate, "w") as g:
        g.write("go\n" * count)
        opened = time.perf_counter()
    deadline = opened + 30
    waiting = count
    while waiting and time.perf_counter() < deadline:
        for key, _ in selector.select(0.5):
            node = key.data
            try:
                data = node.proc.stdout.read(65536)
            except BlockingIOError:
                continue
            if not data:
                selector.unregister(node.proc.stdout)
                waiting -= 1
                continue
            had = node.asked_at
            node.take(data)
            if had is None and node.asked_at is not None:
                selector.unregister(node.proc.stdout)
                waiting -= 1
    selector.close()
    for node in nodes:
        node.hang_up()
    for node in nodes:
        try:
            node.proc.wait(10)
        except subprocess.TimeoutExpired:
            node.proc.kill()
            node.proc.wait()
    os.unlink(gate)
    missing = sum(1 for node in nodes if node.asked_at is None)
    if missing:
        sys.exit("%d of %d nodes never asked the first question" % (missing, count))
    return [node.asked_at - opened for node in nodes]


FLOOR_SCRIPT = """#!/bin/sh
printf '\\033[6n'
head -c 8 > /dev/null
printf '\\0337\\033[6n\\302\\240\\033[6n'
head -c 16 > /dev/null
cat open1.ans
printf 'Do you wish to read the instructions'
cat > /dev/null
"""


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    door = os.path.realpath(sys.argv[1])
    assets = os.path.realpath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 64
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    here = os.path.dirname(os.path.realpath(__file__))
    fixture = os.path.join(here, "..", "tests", "fixtures", "drop", "door52", "DOOR.SYS")
    work = tempfile.mkdtemp(prefix="zandor-nodes-")
    try:
        game = make_game(work, assets, fixture, count)
        one_round(door, game, work, 1)  # the first start of the directory
        lone = [t for _ in range(3 * rounds) for t in one_round(door, game, work, 1)]
        many = [t for _ in range(rounds) for t in one_round(door, game, work, count)]
        lone_median = statistics.median(lone) * 1000
        many_median = statistics.median(many) * 1000
        print("one node, %d starts: median %.1f ms to the first question, slowest %.1f ms"
              % (len(lone), lone_median, max(lone) * 1000))
        print("%d nodes at once, %d rounds: median %.1f ms, slowest %.1f ms: %.2f x the lone"
              " node (target within 3 x)"
              % (count, rounds, many_median, max(many) * 1000, many_median / lone_median))
        floor_door = os.path.join(work, "floor.sh")
        with open(floor_door, "w") as f:
            f.write(FLOOR_SCRIPT)
        os.chmod(floor_door, 0o755)
        floor = [t for _ in range(rounds) for t in one_round(floor_door, game, work, count)]
        print("floor: %d shell scripts making the same exchange at once: median %.1f ms"
              % (count, statistics.median(floor) * 1000))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
