"""The game's screens as a caller meets them, step by step, with what each
step must show. Every step takes a Caller (caller.py) and waits on its screen."""

import re
import time

SUITS = "♥♦♣♠"
MONTH = time.strftime("%B")
YELLOW, MAGENTA = 14, 5


# An Enter within half a second of a one-key answer is taken as part of it
# (callers type "y" and Enter out of habit); an Enter for the next question
# comes once a person has read that question.
LINE_END_GRACE = 0.5


def enter_after_key(caller, key_sent):
    """Enter for the question after a one-key answer sent at key_sent
    (time.monotonic())."""
    time.sleep(max(0.0, key_sent + LINE_END_GRACE + 0.1 - time.monotonic()))
    caller.send(caller.enter)


def number(caller, row, regex):
    text = caller.screen.row(row)
    m = re.search(regex, text)
    assert m, f"row {row} does not match /{regex}/: {text!r}\n{caller.screen.dump()}"
    return int(m.group(1))


def panel(caller):
    """The side panel of the play screen."""
    return {
        "credits": number(caller, 5, r"Credits[ .]*(-?\d+)"),
        "hand": number(caller, 6, r"Hand[ .]*(\d+) of 14"),
        "won": number(caller, 8, r"Won[ .]*(\d+)"),
        "lost": number(caller, 9, r"Lost[ .]*(\d+)"),
    }


def row_settles(caller, row, regex, what, quiet=0.3):
    """Row must match regex once the door has had its say."""
    caller.settle(quiet=quiet)
    text = caller.screen.row(row)
    assert re.search(regex, text), f"{what}: row {row} is {text!r}\n{caller.screen.dump()}"


def answer_ansi_question(caller):
    """A terminal that did not answer the cursor request is asked, in plain
    text on a cleared screen, whether to go on; Enter counts as yes."""
    caller.wait_for(r"^This Door requires ANSI\.SYS compatibility!$", row=1, timeout=10)
    caller.wait_for(r"^Do you wish to continue \(Y/n\)$", row=2)
    raw = caller.screen.raw
    assert b"\x1b" not in raw[raw.rfind(b"\x0c"):], f"ANSI sent to a plain terminal: {raw[-200:]}"
    caller.send(caller.enter)


def opening(caller, timeout=10):
    """An opening screen under the instructions question."""
    caller.wait_for(r"Do you wish to read the instructions \(y/N\)", timeout=timeout)
    s = caller.screen
    assert s.row(1).startswith(" ╔═"), f"opening frame on row 1:\n{s.dump()}"
    assert s.find(r"Version 1\.11"), s.dump()
    assert s.find(r"♥   ♦   ♣   ♠"), f"suits of the opening screen:\n{s.dump()}"
    assert not s.row(24) and not s.row(25), "the sysop's status rows reached the caller:\n" + \
        s.dump()
    backgrounds = {s.colour(r, c)[1] for r in range(1, 22) for c in range(2, 79)}
    assert MAGENTA in backgrounds, f"the opening screen is not on magenta: {backgrounds}"


def read_instructions(caller):
    """Yes to the instructions: the first page, then E leaves the pages."""
    caller.key("y")
    caller.wait_for(r"ZANDOR CARDS  -  How to Play", row=1)
    caller.wait_for(r"Welcome to the table!")
    caller.wait_for(r"Press \(ENTER\) to Continue or \(E\) to Exit")
    caller.key("e")
    sent = time.monotonic()
    caller.wait_for(r"^ *Press \(ENTER\) to Continue$", row=23)
    enter_after_key(caller, sent)


def skip_instructions(caller):
    caller.key("n")


def calendar(caller):
    caller.wait_for(rf"Daily Champions for:{MONTH}", row=1)
    caller.wait_for(r"Select the day you wish to play:", row=22)
    s = caller.screen
    assert re.match(r"^ 1:[.!]  \S.* 2:[.!]  \S", s.row(4)), s.dump()
    assert "Denotes days you have not played" in s.row(21), s.dump()


def to_calendar(caller, timeout=10):
    """From the opening screen past the instructions to the calendar."""
    opening(caller, timeout)
    skip_instructions(caller)
    calendar(caller)


def choose_day(caller, day, credits=100):
    caller.type_line(str(day))
    wait_wager(caller, 1, credits)
    s = caller.screen
    assert re.search(rf"Day[ .]* {day} {MONTH}", s.row(3)), s.dump()
    assert s.find(r"♥♦ Zandor Cards ♣♠"), s.dump()
    cards = "".join(s.row(r)[:45] for r in range(2, 13))
    assert any(suit in cards for suit in SUITS), f"no suit on the two cards:\n{s.dump()}"
    for r in range(2, 13):  # red suits in red, black ones not
        for c, ch in enumerate(s.row(r)[:45], 1):
            if ch in SUITS:
                fg = s.colour(r, c)[0]
                red = fg in (4, 12)
                assert red == (ch in "♥♦"), f"{ch} at {r},{c} in colour {fg}:\n{s.dump()}"
    col = s.find(r"Enter Wager")[1]
    assert s.colour(22, col) == (YELLOW, MAGENTA), f"wager prompt colour {s.colour(22, col)}"


def wait_wager(caller, hand, credits):
    """The wager question of a hand, drawn afresh: the row of the question
    answered before still shows its answer, the new one none."""
    caller.wait_for(rf"Hand[ .]* {hand} of 14", row=6)
    caller.wait_for(rf"^Enter Wager \(0- {credits}\): ?$", row=22)


def refused_wager(caller):
    """A wager above the credits is refused and the same hand asked again."""
    before = panel(caller)
    caller.type_line(str(before["credits"] + 400))
    caller.wait_for(rf"Your maximum bet is: {before['credits']}", row=22)
    caller.wait_for(r"Press \(ENTER\) to Continue", row=23)
    caller.send(caller.enter)
    wait_wager(caller, before["hand"], before["credits"])
    assert panel(caller) == before


def play_hand(caller, wager):
    """Wagers and checks the result against the panel: a loss costs the wager,
    a win pays payoff x wager and keeps it."""
    before = panel(caller)
    payoff = number(caller, 21, r"Payoff: *(\d+): *1")
    caller.type_line(str(wager))
    caller.wait_for(r"You (lose!|win \d+ credits!)", row=19)
    caller.wait_for(r"Press \(ENTER\) to Continue", row=23)
    after = panel(caller)
    if "You lose!" in caller.screen.row(19):
        expected = dict(before, credits=before["credits"] - wager, lost=before["lost"] + 1)
    else:
        winnings = number(caller, 19, r"You win *(\d+) credits!")
        assert winnings == payoff * wager, f"won {winnings} with {wager} at {payoff}:1"
        expected = dict(before, credits=before["credits"] + winnings, won=before["won"] + 1)
    assert after == expected, f"panel {after}, expected {expected}\n{caller.screen.dump()}"
    caller.send(caller.enter)
    wait_wager(caller, before["hand"] + 1, after["credits"])
    return after["credits"]


def quit_day(caller):
    caller.type_line("q")
    caller.wait_for(r"^Do you wish to play another day\? \(Y/N\)", row=22)


def leave(caller, see_top_ten, name, score):
    """No to another day, then the top ten (or not) and the goodbye."""
    caller.key("n")
    caller.wait_for(r"Would you like to see the Top Ten List\? \[Y/n\]")
    if see_top_ten:
        caller.key("y")
        sent = time.monotonic()
        caller.wait_for(r"Zandor Cards Top Ten Scores", row=1)
        caller.wait_for(rf"^ +1\. {name} +{score}$")
        caller.wait_for(r"^ +10\. NO NAME +0$")
        caller.wait_for(r"Press \(ENTER\) to Continue")
        enter_after_key(caller, sent)
    else:
        caller.key("n")
    goodbye(caller)


def goodbye(caller, bbs_name="Zandor Test BBS"):
    caller.wait_for(r"Thank you for using Zandor Cards")
    caller.wait_for(rf"Please wait while {re.escape(bbs_name)} reloads\.")
    s = caller.screen
    row, col = s.find(r"Thank you for using")
    title = s.row(row).index("Zandor Cards") + 1
    assert s.colour(row, col)[0] == YELLOW, f"goodbye colour {s.colour(row, col)}"
    assert s.colour(row, title) != s.colour(row, col), "the title is not set off in colour"
