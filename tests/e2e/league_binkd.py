#!/usr/bin/python3
"""A league's mail on loopback: a hub and two member boards, each with its own
binkd on its own port and a file box per link (the hub's boxes are
outbound/<member>/, a member's box is its outbound folder; what arrives lands
in the board's inbound folder). Members poll the hub, the hub polls members.

    league_binkd.py <zandor>
"""
import shutil
import sys
import tempfile
from pathlib import Path

import caller as C
import ftn

MEMBERS = ("anchor", "beacon")


def board_dirs(work):
    dirs = {}
    for board in ("central", *MEMBERS):
        d = work / board
        (d / "league" / "in").mkdir(parents=True)
        (d / "league" / "out").mkdir()
        dirs[board] = d
    for m in MEMBERS:
        (dirs["central"] / "league" / "out" / m).mkdir()
    return dirs


def wire(net, dirs):
    hub = net.add("central")
    members = {m: net.add(m) for m in MEMBERS}
    for m, mailer in members.items():
        password = f"{m}-link-pw"
        hub.link(mailer, password, dirs["central"] / "league" / "out" / m,
                 dirs["central"] / "league" / "in")
        mailer.link(hub, password, dirs[m] / "league" / "out", dirs[m] / "league" / "in")
    net.start()
    return hub, members


def names(folder):
    return sorted(p.name for p in folder.iterdir())


def main():
    C.require_tools("binkd")
    work = Path(tempfile.mkdtemp(prefix="zandor-league-"))
    try:
        dirs = board_dirs(work)
        with ftn.Network(work) as net:
            hub, members = wire(net, dirs)
            for m in MEMBERS:
                (dirs[m] / "league" / "out" / f"zs.{m}").write_text(f"scores of {m}\n")
                (dirs["central"] / "league" / "out" / m / "zl.std").write_text(f"for {m}\n")
            for mailer in members.values():
                mailer.poll(hub)
            assert names(dirs["central"] / "league" / "in") == ["zs.anchor", "zs.beacon"]
            for m in MEMBERS:
                got = dirs[m] / "league" / "in" / "zl.std"
                assert got.read_text() == f"for {m}\n", got.read_text()
                assert not names(dirs[m] / "league" / "out")
                assert not names(dirs["central"] / "league" / "out" / m)
            print("ok: each member's poll carried its box to the hub and its own box back")

            (dirs["central"] / "league" / "out" / "beacon" / "zl.mon").write_text("month\n")
            hub.poll(members["beacon"])
            assert names(dirs["beacon"] / "league" / "in") == ["zl.mon", "zl.std"]
            assert names(dirs["anchor"] / "league" / "in") == ["zl.std"]
            print("ok: the hub's poll delivered to that member only")
        assert not net.left_running(), f"binkd still runs: {net.left_running()}"
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
