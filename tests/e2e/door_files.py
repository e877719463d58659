"""What the door leaves behind: the drop file it writes back and the game's
own files, checked the way the BBS and the next call will read them."""

import re
import time
from pathlib import Path

SECONDS_LEFT_LINE = 18  # DOOR.SYS: the time left, the two lines the door changes
TIME_LEFT_LINE = 19
USER_RECORD = 30
PLAYER_LINES = 124
DECK_LINES = 156


def text_lines(path):
    data = Path(path).read_bytes()
    assert data.endswith(b"\r\n"), f"{path} does not end with CR LF: {data[-20:]!r}"
    lines = data.decode("cp437").split("\r\n")[:-1]
    assert not any("\n" in line or "\r" in line for line in lines), f"{path}: mixed line ends"
    return lines


def check_call_ended(bbs, line, caller, day, credits):
    """After the goodbye: the connection closed, the door gone with exit code
    0, the drop file written back and the game's files saying what the
    screen said."""
    line.wait_closed()
    bbs.wait_door_gone()
    bbs.check_door_ended_cleanly()
    check_drop_written_back(bbs)
    check_game_files(bbs.game, caller, day=day, credits=credits)


def check_drop_written_back(bbs):
    """DOOR.SYS came back whole: every line as the BBS wrote it but the time
    left, which is what the BBS gave less the minutes spent in the door, in
    minutes and in seconds."""
    stat = bbs.drop.stat()
    assert stat.st_mtime > bbs.drop_mtime, "DOOR.SYS was not written back"
    lines = text_lines(bbs.drop)
    given = bbs.drop_lines
    assert len(lines) == len(given), f"DOOR.SYS has {len(lines)} lines, not {len(given)}"
    for n, (got, want) in enumerate(zip(lines, given), 1):
        if n not in (SECONDS_LEFT_LINE, TIME_LEFT_LINE):
            assert got == want, f"DOOR.SYS line {n}: {got!r}, given {want!r}"
    left, given_left = lines[TIME_LEFT_LINE - 1], int(given[TIME_LEFT_LINE - 1])
    assert re.fullmatch(r"\d+", left), f"time left {left!r}"
    seconds = lines[SECONDS_LEFT_LINE - 1]
    assert seconds == str(60 * int(left)), f"{seconds} seconds left beside {left} minutes"
    spent = (time.time() - bbs.started) / 60 + 1  # whole minutes of the clock crossed
    assert given_left - spent <= int(left) <= given_left, \
        f"time left {left} after {spent - 1:.1f} minutes with {given_left} given"
    return int(left)


def user_records(game):
    data = (Path(game) / "user.zdr").read_bytes()
    assert data and len(data) % USER_RECORD == 0, f"user.zdr is {len(data)} bytes"
    return [data[i:i + USER_RECORD].decode("cp437") for i in range(0, len(data), USER_RECORD)]


def print_form_numbers(path, count, lines=None):
    lines = text_lines(path) if lines is None else lines
    assert len(lines) == count, f"{path.name} has {len(lines)} lines, not {count}"
    for n, line in enumerate(lines, 1):
        assert re.fullmatch(r"[ -]\d+ ", line), f"{path.name} line {n}: {line!r}"
    return [int(line) for line in lines]


def check_game_files(game, caller_name, day=None, credits=None):
    """The shared files are whole: the register holds the caller once, every
    player file and deck file has its full length, nothing temporary is left.
    With day and credits: the player file says what the screen said."""
    game = Path(game)
    records = user_records(game)
    assert len(records) == 50, f"user.zdr has {len(records)} records"
    mine = [n for n, r in enumerate(records, 1) if r[:20].rstrip().lower() == caller_name.lower()]
    assert len(mine) == 1, f"{caller_name} in user.zdr: records {mine}"
    assert sum(r.startswith("None") for r in records) == 49, "free records of user.zdr"
    for deck in game.glob("deck*.*"):  # code, name and suit of each card
        lines = text_lines(deck)
        assert len(lines) == DECK_LINES, f"{deck.name} has {len(lines)} lines"
        cards = print_form_numbers(deck, DECK_LINES // 3, lines[0::3])
        assert sorted(cards) == list(range(1, 53)), f"{deck.name} does not hold each card once"
    left = [p.name for p in game.iterdir() if p.name.endswith(".tmp")]
    assert not left, f"temporary files left: {left}"
    for required in ("open.fil", "score.fil", "user.zdr"):
        assert (game / required).exists(), f"{required} missing"
    assert (game / "score.fil").stat().st_size == 1100, "size of score.fil"
    player = game / f"player{mine[0]}.dat"
    if day is not None:
        numbers = print_form_numbers(player, PLAYER_LINES)
        assert numbers[4 * day - 1] == credits, f"day {day} credits in {player.name}: {numbers}"
    elif player.exists():
        print_form_numbers(player, PLAYER_LINES)
    return mine[0]
