#!/usr/bin/python3
"""A league over real mailers on loopback: a hub and two member boards, each a
door directory of its own with its own binkd on its own port, one file box per
link (the hub's boxes are outbound/<member>/, a member's box is its outbound
folder; what a link sends lands in the board's inbound folder), polls made by
the test.

The hub issues the month packet and the members fetch it; a caller plays on
each member, on the same deal; the score packets travel to the hub, which
merges them; the standings travel back, and both members, at their next call,
take in the same league top ten, which holds each board's player with the
total of that board's own top ten; where the door shows a league page in its
top ten and writes LEAGUE.BUL, both show those places. A packet signed with
another key, dropped into a member's inbound and into the hub's, is refused
with one warning and changes nothing. The league key is in no file but
league.cfg.

    league_binkd.py <zandor>
"""
import hashlib
import hmac
import re
import subprocess
import sys
import time
from pathlib import Path

import caller as C
import ftn
import play

LEAGUE = "Zandor Test League"
KEY = "the-league-key-of-the-test-0123"
WRONG_KEY = "not-the-league-key-0123456789"
HUB = "central"
# board id: (display name, the caller who plays there, the wagers of two hands)
MEMBERS = {"anchor": ("The Rusty Anchor", "Anna Smith", (10, 5)),
           "beacon": ("Beacon Hill", "Bert Jones", (30, 0))}
MONTH = time.strftime("%Y%m")
TODAY = time.localtime().tm_mday


def league_cfg(board, name, role):
    lines = [f"league = {LEAGUE}", f"board = {board}", f"name = {name}", f"role = {role}",
             "inbound = league/in", "outbound = league/out", f"key = {KEY}"]
    if role == "hub":
        lines += [f"member = {m}" for m in MEMBERS]
    else:
        lines.append(f"hub = {HUB}")
    return "\n".join(lines) + "\n"


class Board:
    """A BBS with the door in its own directory, in the league."""

    def __init__(self, door, board, name, role, player=None, wagers=()):
        self.id, self.wagers = board, wagers
        self.bbs = C.Bbs(door, decks=1)
        self.game = self.bbs.game
        if player:
            self.bbs.drop_lines[9] = player.upper()
            self.bbs.new_call()
        cfg = self.game / "league.cfg"
        cfg.write_text(league_cfg(board, name, role))
        cfg.chmod(0o600)
        self.inbound = self.game / "league" / "in"
        self.outbound = self.game / "league" / "out"
        self.inbound.mkdir(parents=True)
        self.outbound.mkdir()

    def call(self):
        """A caller on the door, which has just started; returns (door, line)."""
        self.bbs.new_call()
        return self.bbs.socket_door(self.bbs.cfg)

    def warnings(self):
        log = self.game / "TESSLY.ERR"
        text = log.read_bytes().decode("cp437") if log.exists() else ""
        return [line for line in text.splitlines() if "league packet" in line]

    def own_top(self):
        """(total, name) of this board's own top ten place 1, from ZDR.BUL."""
        text = (self.game / "ZDR.BUL").read_bytes().decode("cp437")
        m = re.search(r"^ (-?\d+) ,(.+?)\r?$", text, re.M)
        assert m, f"{self.id}: no place in ZDR.BUL: {text!r}"
        return int(m.group(1)), m.group(2)


def run(args, what):
    done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=20)
    assert done.returncode == 0, f"{what}: exit {done.returncode}\n{done.stdout}{done.stderr}"
    return done


def names(folder):
    return sorted(p.name for p in folder.iterdir())


def resign(packet, key, changes=()):
    """The packet with each (regex, replacement) of changes made to its body,
    signed under key: HMAC-SHA256 of every byte before its sig line."""
    text = packet.decode("utf-8")
    body, sig = text[:text.rindex("sig: ")], text[text.rindex("sig: "):]
    assert re.fullmatch(r"sig: [0-9a-f]{64}\n", sig), f"no signature line: {sig!r}"
    for regex, replacement in changes:
        body, n = re.subn(regex, replacement, body, count=1, flags=re.M)
        assert n == 1, f"/{regex}/ is not in the packet:\n{body}"
    mac = hmac.new(key.encode(), body.encode("utf-8"), hashlib.sha256).hexdigest()
    return (body + f"sig: {mac}\n").encode("utf-8")


def forge(packet):
    """What a board without the key would send: a newer packet (so that only
    its signature is wrong) with a player's total raised."""
    # The forger signs as the door does: under the right key it would match.
    assert resign(packet, KEY) == packet, "the packet is not signed as the README says"
    return resign(packet, WRONG_KEY, [
        (r"^serial: (\d+)$", lambda m: f"serial: {int(m.group(1)) + 1000}"),
        (r"^(player: \S+ )(-?\d+)", lambda m: f"{m.group(1)}{int(m.group(2)) + 5000}"),
    ])


def to_calendar(line):
    """From the opening screen past the instructions to the calendar, whose
    days may bear the league's marks."""
    play.opening(line, timeout=15)
    play.skip_instructions(line)
    line.wait_for(rf"Daily Champions for:{play.MONTH}", row=1)
    line.wait_for(r"Select the day you wish to play:", row=22)


def play_a_deal(board):
    """A call that plays two hands of today's deal and leaves; returns the
    first hand's two cards as the screen showed them."""
    door, line = board.call()
    to_calendar(line)
    play.choose_day(line, TODAY)
    cards = [line.screen.row(r)[:45] for r in range(2, 13)]
    for wager in board.wagers:
        play.play_hand(line, wager)
    play.quit_day(line)
    line.key("n")
    line.wait_for(r"Would you like to see the Top Ten List\? \[Y/n\]")
    line.key("n")
    line.wait_for(r"Thank you for using Zandor Cards")
    assert door.wait(timeout=10) == 0, f"{board.id}: the door did not end cleanly"
    return cards


def visit_top_ten(board):
    """A call that goes from the calendar through every page of the top ten
    and leaves; returns each page's rows as the caller saw them."""
    door, line = board.call()
    to_calendar(line)
    line.type_line("q")
    line.wait_for(r"Would you like to see the Top Ten List\? \[Y/n\]")
    line.key("y")
    sent = time.monotonic()
    line.wait_for(r"Top Ten Scores", row=1)
    pages = []
    while True:
        line.wait_for(r"Press \(ENTER\) to Continue", row=23)
        pages.append(line.screen.rows())
        if len(pages) == 1:
            play.enter_after_key(line, sent)
        else:
            line.send(line.enter)

        def turned():
            s = line.screen
            return bool(s.find(r"Thank you for using Zandor Cards")) or (
                s.row(1) != pages[-1][0] and "Press (ENTER) to Continue" in s.row(23))
        line.wait("the next page or the goodbye", turned, 10)
        if line.screen.find(r"Thank you for using Zandor Cards"):
            break
    assert door.wait(timeout=10) == 0, f"{board.id}: the door did not end cleanly"
    return pages


def ruled_rows(rows):
    """The rows between the first two rules of a top ten: its places."""
    rules = [i for i, row in enumerate(rows) if row.startswith("=" * 40)]
    assert len(rules) >= 2, "no ruled table:\n" + "\n".join(rows)
    return [row.rstrip() for row in rows[rules[0] + 1:rules[1]]]


def check_league_top_ten(members, shown):
    """The league's page of the top ten (shown: each member's pages as its
    caller saw them) and LEAGUE.BUL: the same places on both members, each
    player with the board's name and the total of that board's own top ten,
    best first. Returns what was checked."""
    ranked = sorted(((*members[m].own_top(), MEMBERS[m][0]) for m in MEMBERS), reverse=True)
    want = [rf"^ +{n}\. {re.escape(name)} +{re.escape(board)} +{total}$"
            for n, (total, name, board) in enumerate(ranked, 1)]
    tables = {}
    for m, pages in shown.items():
        league = [page for page in pages if LEAGUE in page[0]]
        bulletin = members[m].game / "LEAGUE.BUL"
        assert league, f"{m}'s caller saw no league page:\n" + "\n".join(p[0] for p in pages)
        tables[f"{m}'s league page"] = ruled_rows(league[0])
        assert bulletin.exists(), f"{m} has no LEAGUE.BUL"
        lines = bulletin.read_bytes().decode("cp437").split("\r\n")
        tables[f"{m}'s LEAGUE.BUL"] = ruled_rows(lines)
    for what, rows in tables.items():
        assert len(rows) == len(want) and all(re.match(w, r) for w, r in zip(want, rows)), \
            f"{what}:\n" + "\n".join(rows) + "\nwanted:\n" + "\n".join(want)
    return sorted(tables)


def standings_players(packet):
    """(board, month total, name) of every player in a standings packet;
    names as the board's own top ten shows them, whatever their case."""
    return sorted((board, total, name.casefold()) for board, total, name in
                  re.findall(r"^player: (\S+) (-?\d+) (.+)$", packet.decode("utf-8"), re.M))


def main():
    C.require_tools("binkd")
    door = Path(sys.argv[1]).resolve()
    hub = Board(door, HUB, "The Central Board", "hub")
    members = {m: Board(door, m, name, "member", player, wagers)
               for m, (name, player, wagers) in MEMBERS.items()}
    boards = [hub, *members.values()]
    for m in MEMBERS:
        (hub.outbound / m).mkdir()
    net = ftn.Network(hub.bbs.root)
    try:
        mail = {b.id: net.add(b.id) for b in boards}
        for m, board in members.items():
            password = f"{m}-session-pw"
            mail[HUB].link(mail[m], password, hub.outbound / m, hub.inbound, hold=True)
            mail[m].link(mail[HUB], password, board.outbound, board.inbound)
        net.start()

        # The month packet: the hub issues it, each member fetches it.
        merge = [str(door), "--league-merge", str(hub.game)]
        run(merge, "the first merge")
        for m in MEMBERS:
            assert f"zl{MONTH}.mon" in names(hub.outbound / m), names(hub.outbound / m)
            mail[m].poll(mail[HUB])
            assert f"zl{MONTH}.mon" in names(members[m].inbound), names(members[m].inbound)
        print("ok: the hub's month packet reached both members through binkd", flush=True)

        # Today's deal on both members, from the league seed.
        cards = {m: play_a_deal(board) for m, board in members.items()}
        assert cards["anchor"] == cards["beacon"], \
            "the members dealt different cards:\n" + "\n".join(cards["anchor"] + cards["beacon"])
        packets = {}
        for m, board in members.items():
            assert not names(board.inbound), f"{m} left {names(board.inbound)} in its inbound"
            assert names(board.outbound) == [f"zs{MONTH}-{m}.zls"], names(board.outbound)
            packets[m] = (board.outbound / f"zs{MONTH}-{m}.zls").read_bytes()
        print("ok: both members dealt the same cards and wrote their score packets", flush=True)

        # Scores to the hub, the merge, standings back (the hub calls).
        for m in MEMBERS:
            mail[m].poll(mail[HUB])
            assert not names(members[m].outbound), names(members[m].outbound)
        assert names(hub.inbound) == sorted(f"zs{MONTH}-{m}.zls" for m in MEMBERS), \
            names(hub.inbound)
        run(merge, "the merge of the scores")
        assert not names(hub.inbound), f"the merge left {names(hub.inbound)}"
        standings = (hub.outbound / "anchor" / f"zl{MONTH}.std").read_bytes()
        for m in MEMBERS:
            assert (hub.outbound / m / f"zl{MONTH}.std").read_bytes() == standings
            mail[HUB].poll(mail[m])
            assert not names(hub.outbound / m), names(hub.outbound / m)
        want = sorted((m, str(members[m].own_top()[0]), members[m].own_top()[1].casefold())
                      for m in MEMBERS)
        assert standings_players(standings) == want, \
            f"standings {standings_players(standings)}, the boards' own top tens {want}"
        print("ok: the score packets reached the hub, its standings both members", flush=True)

        # Both members take the standings in and show the same league top ten.
        shown = {}
        for m, board in members.items():
            shown[m] = visit_top_ten(board)
            assert not names(board.inbound), f"{m} left {names(board.inbound)} in its inbound"
            held = (board.game / f"zlstand.{MONTH}").read_bytes()
            assert held == standings, f"{m} holds other standings:\n{held.decode()}"
        checked = check_league_top_ten(members, shown)
        print("ok: both members took in the same league standings; the same league top ten "
              f"in {', '.join(checked)}", flush=True)

        # Packets signed with another key, straight into an inbound.
        held = (members["anchor"].game / f"zlstand.{MONTH}").read_bytes()
        (members["anchor"].inbound / f"zl{MONTH}.std").write_bytes(forge(standings))
        after = visit_top_ten(members["anchor"])
        warnings = members["anchor"].warnings()
        assert len(warnings) == 1 and f"zl{MONTH}.std" in warnings[0], warnings
        assert (members["anchor"].game / f"zlstand.{MONTH}").read_bytes() == held
        check_league_top_ten(members, {"anchor": after})
        assert not names(members["anchor"].inbound), names(members["anchor"].inbound)

        held = (hub.game / f"zlstand.{MONTH}").read_bytes()
        (hub.inbound / f"zs{MONTH}-beacon.zls").write_bytes(forge(packets["beacon"]))
        run(merge, "the merge of a forged packet")
        warnings = hub.warnings()
        assert len(warnings) == 1 and f"zs{MONTH}-beacon.zls" in warnings[0], warnings
        assert (hub.game / f"zlstand.{MONTH}").read_bytes() == held
        assert not members["beacon"].warnings(), members["beacon"].warnings()
        print("ok: a packet signed with another key is refused by a member and by the hub")

        for board in boards:
            for path in board.game.rglob("*"):
                if path.is_file() and path.name != "league.cfg":
                    assert KEY.encode() not in path.read_bytes(), f"the key is in {path}"
    except BaseException:
        print(net.diagnose(), file=sys.stderr)
        for board in boards:
            print(f"=== {board.id}:\n{board.bbs.diagnose()}", file=sys.stderr)
        raise
    finally:
        net.close()
        for board in boards:
            board.bbs.close()
    assert not net.left_running(), f"binkd still runs: {net.left_running()}"


if __name__ == "__main__":
    main()
