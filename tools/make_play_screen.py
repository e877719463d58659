#!/usr/bin/python3
"""Writes the play screen, assets/play.ans.

Run:  /usr/bin/python3 tools/make_play_screen.py [asset directory]

The door shows this file whole and then writes its values over it, so the
labels and frames leave these places free (row, first column):
  card faces       rows 2-12, columns 1-13, 17-29 and 33-45
  player name      2, 57          day and month     3, 61
  credits          5, 66
  hand, deck       6, 66 / 7, 66  won, lost         8, 66 / 9, 66
  high-score name  11, 57         high score        12, 60
  "New High!"      13, 60         messages          rows 19-22 from column 1
Everything sits on the magenta background the door paints its values on.

Rules kept so that every terminal and the door's own local screen show it
alike: it starts with ESC[0m and no ESC[2J (the door clears the screen
first; a clear in the file would also wipe the sysop's status rows); each of
rows 1 to 22 is painted magenta with blanks, ESC[K doing column 80 so that
no character is ever written there and no terminal wraps; text is placed
with ESC[row;colH; row 23 stays free for the "Press ENTER" prompt; no 0x1A
byte. The blanks inside the panel's dot leaders are stepped over with ESC[C,
which also tells the door to send the file whole rather than page it.
"""

import os
import sys

ESC = "\x1b["
ROWS = 22

# SGR colours on magenta: (bold, ANSI foreground).
FRAME = (1, 36)    # bright cyan
LABEL = (1, 33)    # yellow
LEADER = (0, 37)   # grey dots
TITLE = (1, 37)    # bright white
SUIT_RED = (1, 31)
SUIT_BLACK = (0, 30)
HINT = (0, 37)

HEART, DIAMOND, CLUB, SPADE = "\x03", "\x04", "\x05", "\x06"
DBL = dict(tl="\xc9", tr="\xbb", bl="\xc8", br="\xbc", h="\xcd", v="\xba",
           lt="\xc7", rt="\xb6", sh="\xc4")

PANEL_LEFT, PANEL_RIGHT = 47, 79


def Sgr(colour):
  bold, fg = colour
  return f"{ESC}{bold};{fg};45m"


class Screen:
  def __init__(self):
    self.rows = {r: [] for r in range(1, ROWS + 1)}

  def put(self, row, col, text, colour):
    assert col + len(text) - 1 <= 79, (row, col, text)
    self.rows[row].append((col, Sgr(colour) + text))

  def leader(self, row, col, end):
    """Dots from col up to end, on the columns of end's parity, the blanks
    between them stepped over."""
    if (end - col) % 2:
      col += 1
    parts = []
    for c in range(col, end + 1):
      parts.append("." if (end - c) % 2 == 0 else ESC + "C")
    self.rows[row].append((col, Sgr(LEADER) + "".join(parts)))

  def encode(self):
    # No ESC[2J: the door clears the screen before showing the file, and a
    # clear here would also wipe the sysop's status rows on the local screen.
    out = ESC + "0m"
    for row in range(1, ROWS + 1):
      # Blanks for columns 1-79 (shown by every viewer), ESC[K for column 80.
      out += f"{ESC}{row};1H{ESC}0;37;45m" + " " * 79 + f"{ESC}K"
      for col, text in sorted(self.rows[row]):
        out += f"{ESC}{row};{col}H" + text
      out += "\r\n"
    return out + ESC + "0m"


def Centred(left, right, text):
  return left + (right - left + 1 - len(text)) // 2


def CardArea(s):
  title = " Zandor Cards "
  left = Centred(1, 45, title) - 2
  s.put(1, left, HEART + DIAMOND, SUIT_RED)
  s.put(1, left + 2, title, TITLE)
  s.put(1, left + 2 + len(title), CLUB + SPADE, SUIT_BLACK)
  for left, label in ((1, "low card"), (17, "third card"), (33, "high card")):
    s.put(13, Centred(left, left + 12, label), label, LABEL)


def Panel(s):
  inner = PANEL_RIGHT - PANEL_LEFT - 1

  def rule(row, title, left, right, fill):
    text = (" " + title + " ") if title else ""
    pad = inner - len(text)
    line = left + fill * (pad // 2) + text + fill * (pad - pad // 2) + right
    s.put(row, PANEL_LEFT, line, FRAME)

  rule(1, "Your game", DBL["tl"], DBL["tr"], DBL["h"])
  rule(4, "", DBL["lt"], DBL["rt"], DBL["sh"])
  rule(10, "High score of the day", DBL["lt"], DBL["rt"], DBL["sh"])
  rule(14, "", DBL["bl"], DBL["br"], DBL["h"])
  for row in (2, 3, 5, 6, 7, 8, 9, 11, 12, 13):
    s.put(row, PANEL_LEFT, DBL["v"], FRAME)
    s.put(row, PANEL_RIGHT, DBL["v"], FRAME)

  s.put(2, 49, "Player", LABEL)
  s.put(3, 49, "Day", LABEL)
  s.leader(3, 53, 59)
  for row, label in ((5, "Credits"), (6, "Hand"), (7, "Deck"), (8, "Won"), (9, "Lost")):
    s.put(row, 49, label, LABEL)
    s.leader(row, 49 + len(label) + 1, 64)
  s.put(11, 49, "Held by", LABEL)
  s.put(12, 49, "Score", LABEL)
  s.leader(12, 55, 57)


def Rules(s):
  s.put(15, 1, DBL["sh"] * 79, FRAME)
  s.put(16, 2, "A third card strictly between the two wins the wager times the payoff;",
        HINT)
  s.put(17, 2, "any other card loses the wager.  Answer Q to stop; the day is kept.", HINT)


def main():
  target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
      os.path.dirname(os.path.abspath(__file__)), "..", "assets")
  s = Screen()
  CardArea(s)
  Panel(s)
  Rules(s)
  data = s.encode().encode("latin-1")
  assert b"\x1a" not in data
  with open(os.path.join(target, "play.ans"), "wb") as f:
    f.write(data)


if __name__ == "__main__":
  main()
