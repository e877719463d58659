#!/usr/bin/python3
"""A hand over telnet leaves the door in a few writes, not one per line: the
door runs on the TCP socket itself (socat nofork) under strace, the real
telnet client plays, and every write to the caller's socket from the wager's
Enter to the next hand's wager question is counted. Many small writes on a
socket wait for the client's delayed acknowledgement, burst after burst.

    writes_per_hand.py <zandor>
"""
import re
import sys
import time

import caller as C
import play

HANDS = 3
# Enter's answer (the third card, the result, the panel, the pause), then the
# next deal under the pause's Enter: two screens' worth, with room to spare.
MOST_WRITES = 6
TRACED = ("write", "sendto", "sendmsg", "writev")


def traced_door(bbs, door, trace):
    """A wrapper the BBS starts in the door's place: the door under strace
    (where a sanitizer build cannot look for leaks: that needs ptrace too)."""
    wrapper = bbs.root / "traced.sh"
    wrapper.write_text(
        "#!/bin/sh\n"
        'export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"\n'
        f"exec strace -qq -ttt -e trace={','.join(TRACED)} -o '{trace}' '{door}' \"$@\"\n")
    wrapper.chmod(0o755)
    return wrapper


def caller_writes(trace):
    """(time, bytes) of each write to the socket on standard input/output."""
    pattern = re.compile(r"^(\d+\.\d+) (?:%s)\(([01]), .*\) = (\d+)" % "|".join(TRACED))
    writes = []
    for line in trace.read_text(errors="replace").splitlines():
        m = pattern.match(line)
        if m:
            writes.append((float(m.group(1)), int(m.group(3))))
    return writes


def main():
    C.require_tools("telnet", "socat", "strace")
    door = C.Path(sys.argv[1]).resolve()
    with C.Bbs(door) as bbs:
        trace = bbs.root / "trace"
        bbs.door = traced_door(bbs, door, trace)
        bbs.listen("socket")
        telnet = bbs.telnet()
        play.to_calendar(telnet, timeout=20)
        play.choose_day(telnet, 1)
        windows = []
        for hand in range(1, HANDS + 1):
            telnet.send("1")
            telnet.wait_for(r"^Enter Wager \(0- \d+\): ?1$", row=22)
            start = time.time()
            telnet.send(telnet.enter)
            telnet.wait_for(r"Press \(ENTER\) to Continue", row=23)
            telnet.send(telnet.enter)
            telnet.wait_for(rf"Hand[ .]* {hand + 1} of 14", row=6)
            telnet.wait_for(r"^Enter Wager \(0- \d+\): ?$", row=22)
            windows.append((start, time.time()))
        play.quit_day(telnet)
        telnet.key("n")
        telnet.wait_for(r"Would you like to see the Top Ten List\?")
        telnet.key("n")
        telnet.wait_closed(10)
        bbs.check_door_ended_cleanly()

        writes = caller_writes(trace)
        per_hand = [[n for t, n in writes if start <= t < end] for start, end in windows]
        for hand, sizes in enumerate(per_hand, 1):
            assert sizes, f"hand {hand}: no write to the caller seen in the trace"
            assert len(sizes) <= MOST_WRITES, \
                f"hand {hand}: {len(sizes)} writes ({sum(sizes)} bytes): {sizes}"
        print("ok: writes per hand: " + ", ".join(str(len(s)) for s in per_hand))


if __name__ == "__main__":
    main()
