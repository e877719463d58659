#!/usr/bin/python3
"""Writes the door's opening screens, assets/open0.ans and assets/open1.ans.

Run:  /usr/bin/python3 tools/make_opening_screens.py [asset directory]

Each screen is code page 437 text with ANSI colour, sent raw to the caller and
to the sysop's screen. The rules every screen keeps, so that any terminal and
our own local screen show it alike:
  * starts with ESC[0m ESC[2J ESC[1;1H and ends with ESC[0m;
  * moves the cursor only with ESC[row;colH (no relative moves, no save and
    restore), and never writes column 80, so no terminal wraps a line early;
  * at most 22 rows, leaving row 23 free for the "Press ENTER" prompt, where
    the cursor is left;
  * no 0x1A byte, which some terminals take for the end of the file.
"""

import os
import sys

ROWS = 22
COLS = 80

# Colours are ANSI numbers: 0 black, 1 red, 2 green, 3 brown, 4 blue,
# 5 magenta, 6 cyan, 7 grey; add 8 for the bright ones (foreground only).
BLACK, RED, GREEN, BROWN, BLUE, MAGENTA, CYAN, GREY = range(8)
BRIGHT = 8
WHITE = GREY + BRIGHT
YELLOW = BROWN + BRIGHT

# Code page 437 bytes.
HEART, DIAMOND, CLUB, SPADE = 3, 4, 5, 6
FULL, LOWER_HALF, UPPER_HALF = 0xDB, 0xDC, 0xDF
LIGHT_SHADE, MEDIUM_SHADE, DARK_SHADE = 0xB0, 0xB1, 0xB2
DOUBLE = dict(tl=0xC9, tr=0xBB, bl=0xC8, br=0xBC, h=0xCD, v=0xBA)
SINGLE = dict(tl=0xDA, tr=0xBF, bl=0xC0, br=0xD9, h=0xC4, v=0xB3)

ESC = b"\x1b["

# Title lettering, ten dots tall. Dots are square on screen because each text
# cell holds two of them, one above the other, drawn with half blocks.
TITLE_FONT = {
    "Z": ["#########",
          "#########",
          "......###",
          ".....###.",
          "....###..",
          "...###...",
          "..###....",
          ".###.....",
          "#########",
          "#########"],
    "A": ["..#####..",
          ".#######.",
          "###...###",
          "###...###",
          "###...###",
          "#########",
          "#########",
          "###...###",
          "###...###",
          "###...###"],
    "N": ["###...###",
          "####..###",
          "#####.###",
          "#########",
          "###.#####",
          "###..####",
          "###...###",
          "###...###",
          "###...###",
          "###...###"],
    "D": ["#######..",
          "########.",
          "###..####",
          "###...###",
          "###...###",
          "###...###",
          "###...###",
          "###..####",
          "########.",
          "#######.."],
    "O": [".#######.",
          "#########",
          "###...###",
          "###...###",
          "###...###",
          "###...###",
          "###...###",
          "###...###",
          "#########",
          ".#######."],
    "R": ["########.",
          "#########",
          "###...###",
          "###...###",
          "#########",
          "########.",
          "###.####.",
          "###..####",
          "###...###",
          "###...###"],
    "C": [".#######.",
          "#########",
          "###...###",
          "###......",
          "###......",
          "###......",
          "###......",
          "###...###",
          "#########",
          ".#######."],
    "S": [".#######.",
          "#########",
          "###......",
          "###......",
          "########.",
          ".########",
          "......###",
          "......###",
          "#########",
          ".#######."],
}

# Smaller lettering, seven dots tall: the capitals of the local screen's 8 x 8
# font, so the two kinds of banner look related.
SMALL_FONT = {
    "Z": ["#######",
          ".....##",
          "....##.",
          "...##..",
          "..##...",
          ".##....",
          "#######"],
    "A": ["..###..",
          ".##.##.",
          "##...##",
          "##...##",
          "#######",
          "##...##",
          "##...##"],
    "N": ["##...##",
          "###..##",
          "####.##",
          "##.####",
          "##..###",
          "##...##",
          "##...##"],
    "D": ["#####..",
          "##..##.",
          "##...##",
          "##...##",
          "##...##",
          "##..##.",
          "#####.."],
    "O": [".#####.",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          ".#####."],
    "R": ["######.",
          "##...##",
          "##...##",
          "######.",
          "##.##..",
          "##..##.",
          "##...##"],
    "C": [".#####.",
          "##...##",
          "##.....",
          "##.....",
          "##.....",
          "##...##",
          ".#####."],
    "S": [".#####.",
          "##...##",
          "##.....",
          ".#####.",
          ".....##",
          "##...##",
          ".#####."],
}

# Pips for the card faces, eight dots tall.
PIPS = {
    HEART: [".##.##.",
            "#######",
            "#######",
            "#######",
            ".#####.",
            "..###..",
            "...#...",
            "......."],
    DIAMOND: ["...#...",
              "..###..",
              ".#####.",
              "#######",
              ".#####.",
              "..###..",
              "...#...",
              "......."],
    CLUB: ["..###..",
           ".#####.",
           "..###..",
           "##.#.##",
           "#######",
           "##.#.##",
           "...#...",
           "..###.."],
    SPADE: ["...#...",
            "..###..",
            ".#####.",
            "#######",
            "#######",
            "##.#.##",
            "...#...",
            "..###.."],
}


class Screen:
  """80 x 22 cells of (byte, foreground, background)."""

  def __init__(self):
    self.cells = [[(0x20, GREY, BLACK) for _ in range(COLS)] for _ in range(ROWS)]

  def put(self, row, col, ch, fg, bg):
    # Rows and columns count from 1, as on the terminal.
    if not (1 <= row <= ROWS and 1 <= col < COLS):
      raise ValueError(f"cell {row};{col} is outside the screen")
    self.cells[row - 1][col - 1] = (ch, fg, bg)

  def text(self, row, col, s, fg, bg):
    for i, ch in enumerate(s):
      self.put(row, col + i, ch if isinstance(ch, int) else ord(ch), fg, bg)

  def centred(self, row, s, fg, bg):
    self.text(row, (COLS - len(s)) // 2 + 1, s, fg, bg)

  def fill(self, top, left, bottom, right, bg, ch=0x20, fg=GREY):
    for row in range(top, bottom + 1):
      for col in range(left, right + 1):
        self.put(row, col, ch, fg, bg)

  def box(self, top, left, bottom, right, lines, fg, bg):
    for col in range(left + 1, right):
      self.put(top, col, lines["h"], fg, bg)
      self.put(bottom, col, lines["h"], fg, bg)
    for row in range(top + 1, bottom):
      self.put(row, left, lines["v"], fg, bg)
      self.put(row, right, lines["v"], fg, bg)
    self.put(top, left, lines["tl"], fg, bg)
    self.put(top, right, lines["tr"], fg, bg)
    self.put(bottom, left, lines["bl"], fg, bg)
    self.put(bottom, right, lines["br"], fg, bg)

  def dots(self, row, col, picture):
    """Draws a picture of colours (None: keep what is there), two dots a cell.

    Row 0 of the picture is the upper half of text row `row`; a half that the
    picture leaves out shows the background of the cell it falls in.
    """
    for r in range(0, len(picture), 2):
      upper = picture[r]
      lower = picture[r + 1] if r + 1 < len(picture) else [None] * len(upper)
      for c, (top, bottom) in enumerate(zip(upper, lower)):
        if top is None and bottom is None:
          continue
        _, _, under = self.cells[row + r // 2 - 1][col + c - 1]
        top = under if top is None else top
        bottom = under if bottom is None else bottom
        self.put(row + r // 2, col + c, *HalfBlocks(top, bottom))


def HalfBlocks(top, bottom):
  """The cell that shows colour `top` over colour `bottom`."""
  if top == bottom:
    return (0x20, GREY, top) if top < BRIGHT else (FULL, top, BLACK)
  if bottom < BRIGHT:
    return (UPPER_HALF, top, bottom)
  if top < BRIGHT:
    return (LOWER_HALF, bottom, top)
  # Two bright colours cannot share a cell; the lower one loses its shine.
  return (UPPER_HALF, top, bottom - BRIGHT)


def Lettering(word, font, shade, gap=2, shadow=None):
  """A picture of `word`: shade(row) colours each dot row; an optional shadow
  falls one dot right and one dot down."""
  glyphs = [font[ch] for ch in word]
  rows = [("." * gap).join(lines) for lines in zip(*glyphs)]
  margin = 0 if shadow is None else 1
  picture = [[None] * (len(rows[0]) + margin) for _ in range(len(rows) + margin)]
  if shadow is not None:
    for r, line in enumerate(rows):
      for c, dot in enumerate(line):
        if dot == "#":
          picture[r + 1][c + 1] = shadow
  for r, line in enumerate(rows):
    for c, dot in enumerate(line):
      if dot == "#":
        picture[r][c] = shade(r)
  return picture


def Pip(suit, colour):
  return [[colour if dot == "#" else None for dot in line] for line in PIPS[suit]]


def Card(screen, row, col, rank, suit, pip=True):
  """An 11 x 9 card face: rank and suit in two corners, a big pip between
  unless another card will cover it."""
  ink = RED if suit in (HEART, DIAMOND) else BLACK
  # A shadow down and to the right lifts the card off the table.
  screen.fill(row + 1, col + 11, row + 9, col + 11, BLACK, LIGHT_SHADE, BLACK + BRIGHT)
  screen.fill(row + 9, col + 1, row + 9, col + 11, BLACK, LIGHT_SHADE, BLACK + BRIGHT)
  screen.fill(row, col, row + 8, col + 10, GREY)
  screen.box(row, col, row + 8, col + 10, SINGLE, BLACK + BRIGHT, GREY)
  screen.text(row + 1, col + 1, rank, ink, GREY)
  screen.put(row + 2, col + 1, suit, ink, GREY)
  screen.put(row + 6, col + 9, suit, ink, GREY)
  screen.text(row + 7, col + 10 - len(rank), rank, ink, GREY)
  if pip:
    # Half a cell down, so the pip sits in the middle of the card.
    screen.dots(row + 2, col + 2, [[None] * 7] + Pip(suit, ink))


def Encode(screen):
  """The bytes that paint `screen`, keeping colour changes few."""
  out = bytearray(ESC + b"0m" + ESC + b"2J" + ESC + b"1;1H")
  fg, bg = GREY, BLACK

  def recolour(want_fg, want_bg, ch):
    nonlocal fg, bg
    # A space shows no foreground and a full block no background.
    if ch == 0x20:
      want_fg = fg
    elif ch == FULL:
      want_bg = bg
    if (want_fg, want_bg) == (fg, bg):
      return
    params = []
    if fg >= BRIGHT and want_fg < BRIGHT:
      params.append("0")
      fg, bg = GREY, BLACK
    if want_fg >= BRIGHT and fg < BRIGHT:
      params.append("1")
    if want_fg % BRIGHT != fg % BRIGHT:
      params.append(str(30 + want_fg % BRIGHT))
    if want_bg != bg:
      params.append(str(40 + want_bg))
    fg, bg = want_fg, want_bg
    if params:
      out.extend(ESC + ";".join(params).encode() + b"m")

  blank = (0x20, GREY, BLACK)
  for r, cells in enumerate(screen.cells):
    used = [c for c, cell in enumerate(cells) if cell[0] != 0x20 or cell[2] != BLACK]
    if not used:
      continue
    c, last = used[0], used[-1]
    out.extend(ESC + f"{r + 1};{c + 1}H".encode())
    while c <= last:
      run = c
      while run <= last and cells[run] == blank:
        run += 1
      if run - c > 6:
        out.extend(ESC + f"{r + 1};{run + 1}H".encode())
        c = run
        continue
      ch, want_fg, want_bg = cells[c]
      recolour(want_fg, want_bg, ch)
      out.append(ch)
      c += 1
    out.extend(b"\r\n")
  out.extend(ESC + f"{ROWS + 1};1H".encode() + ESC + b"0m")
  return bytes(out)


def MiniCards(screen, row, left, width, rule=MAGENTA + BRIGHT):
  """The four suits, each on a little white card, in the middle of a rule
  running from column `left` for `width` columns, shaded where it meets them."""
  suits = ((HEART, RED), (DIAMOND, RED), (CLUB, BLACK), (SPADE, BLACK))
  cards = 4 * 3 + 3
  start = left + (width - cards) // 2
  _, _, bg = screen.cells[row - 1][start - 1]
  line = [SINGLE["h"]] * (start - 1 - left - 3) + [LIGHT_SHADE, MEDIUM_SHADE, DARK_SHADE]
  for step, ch in enumerate(line):
    screen.put(row, left + step, ch, rule, bg)
    screen.put(row, left + width - 1 - step, ch, rule, bg)
  for i, (suit, ink) in enumerate(suits):
    screen.text(row, start + 4 * i, [0x20, suit, 0x20], ink, GREY)


def TitleCard():
  """Magenta panel, the name in big lettering, a row of suits, the version."""
  s = Screen()
  s.fill(1, 2, ROWS, COLS - 1, MAGENTA)
  s.box(1, 2, ROWS, COLS - 1, DOUBLE, WHITE, MAGENTA)

  gold = lambda r: WHITE if r < 1 else YELLOW if r < 6 else BROWN
  silver = lambda r: WHITE if r < 6 else GREY
  for word, row, shade in (("ZANDOR", 3, gold), ("CARDS", 9, silver)):
    picture = Lettering(word, TITLE_FONT, shade, shadow=BLACK)
    s.dots(row, (COLS - len(picture[0])) // 2 + 1, picture)

  MiniCards(s, 16, 4, COLS - 6)
  s.centred(18, "A  B B S   D O O R   G A M E", WHITE, MAGENTA)
  s.centred(20, "Version 1.11", CYAN + BRIGHT, MAGENTA)
  return s


def FourAces():
  """A fan of the four aces beside the name, on a dark table with a magenta rim."""
  s = Screen()
  s.box(1, 2, ROWS, COLS - 1, DOUBLE, MAGENTA + BRIGHT, BLACK)

  suits = (HEART, DIAMOND, CLUB, SPADE)
  for i, suit in enumerate(suits):
    Card(s, 5 + i, 5 + 3 * i, "A", suit, pip=i == len(suits) - 1)

  left, width = 29, 48
  for word, row in (("ZANDOR", 4), ("CARDS", 9)):
    picture = Lettering(word, SMALL_FONT, lambda r: WHITE, gap=1, shadow=MAGENTA)
    s.dots(row, left + (width - len(picture[0])) // 2, picture)
  MiniCards(s, 14, left, width)
  for row, line, colour in ((16, "a BBS door game", MAGENTA + BRIGHT),
                            (18, "Version 1.11", CYAN + BRIGHT)):
    s.text(row, left + (width - len(line)) // 2, line, colour, BLACK)
  return s


def main():
  here = os.path.dirname(os.path.abspath(__file__))
  assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")
  for name, screen in (("open0.ans", TitleCard()), ("open1.ans", FourAces())):
    data = Encode(screen)
    if b"\x1a" in data:
      raise SystemExit(f"{name}: contains 0x1A")
    if len(data) >= 4096:
      raise SystemExit(f"{name}: {len(data)} bytes, over 4 KB")
    with open(os.path.join(assets, name), "wb") as f:
      f.write(data)
    print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
  main()
