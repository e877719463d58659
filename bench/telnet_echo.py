#!/usr/bin/python3
"""How long a caller waits for the echo of a key over telnet on loopback: the
door is started by socat on the TCP socket itself (nofork), the real telnet
client is the caller, and at the wager question a digit and a backspace are
typed in turn, each sent only when the echo of the one before has come back.
Prints the median and the 95th percentile; figures only, nothing passes or
fails.

    telnet_echo.py <zandor> [keys]
"""
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import caller as C  # noqa: E402
import play  # noqa: E402


def echo_time(telnet, key, echo):
    """Seconds from sending key until its echo has arrived."""
    seen = len(telnet.screen.raw)
    t0 = time.perf_counter()
    telnet.send(key)
    while echo not in telnet.screen.raw[seen:]:
        telnet.pump(1.0)
        if telnet.closed or time.perf_counter() - t0 > 5:
            raise SystemExit(f"no echo of {key!r} within 5 s")
    return time.perf_counter() - t0


def main():
    door = sys.argv[1]
    keys = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    C.require_tools("telnet", "socat")
    with C.Bbs(door) as bbs:
        bbs.listen("socket")
        telnet = bbs.telnet()
        play.to_calendar(telnet)
        play.choose_day(telnet, 1)
        telnet.settle()
        times = []
        for i in range(keys):
            if i % 2 == 0:
                times.append(echo_time(telnet, b"7", b"7"))
            else:
                times.append(echo_time(telnet, b"\x08", b"\x08 \x08"))
        times.sort()
        median = statistics.median(times) * 1000
        p95 = times[min(len(times) - 1, int(len(times) * 0.95))] * 1000
        print(f"key-to-echo over telnet on loopback, {keys} keys: "
              f"median {median:.2f} ms, 95th percentile {p95:.2f} ms, "
              f"slowest {times[-1] * 1000:.2f} ms")


if __name__ == "__main__":
    main()
