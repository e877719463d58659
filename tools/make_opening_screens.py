#!/usr/bin/python3
"""Writes the door's opening screens, assets/open0.ans ... assets/open9.ans.

Run:  /usr/bin/python3 tools/make_opening_screens.py [asset directory]

Each screen is code page 437 text with ANSI colour, sent raw to the caller and
to the sysop's screen. The rules every screen keeps, so that any terminal and
our own local screen show it alike:
  * starts with ESC[0m ESC[2J ESC[1;1H and ends with ESC[0m;
  * moves the cursor only with ESC[row;colH (no relative moves, no save and
    restore), and never writes column 80, so no terminal wraps a line early;
  * rows 1 to 21 only: the instructions question that follows the screen is
    asked on row 22 and must stand on a clear row under the picture, and row
    23 is kept for the "Press ENTER" prompt, where the cursor is left;
  * no 0x1A byte, which some terminals take for the end of the file.
"""

import os
import sys

ROWS = 21
COLS = 80
PROMPT_ROW = 23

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
  """80 x 21 cells of (byte, foreground, background)."""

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
  out.extend(ESC + f"{PROMPT_ROW};1H".encode() + ESC + b"0m")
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


def Caption(screen, row, line, fg):
  """`line` set into a frame's edge, centred, on the frame's own background."""
  _, _, bg = screen.cells[row - 1][COLS // 2 - 1]
  screen.centred(row, " " + line + " ", fg, bg)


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

  MiniCards(s, 15, 4, COLS - 6)
  s.centred(17, "A  B B S   D O O R   G A M E", WHITE, MAGENTA)
  s.centred(19, "Version 1.11", CYAN + BRIGHT, MAGENTA)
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


def Scaled(picture, k):
  """The picture with every dot made k x k."""
  out = []
  for line in picture:
    wide = [dot for dot in line for _ in range(k)]
    out.extend(list(wide) for _ in range(k))
  return out


def CardBack(screen, row, col):
  """An 11 x 9 card lying face down: a red lattice inside a white rim."""
  screen.fill(row + 1, col + 11, row + 9, col + 11, BLACK, LIGHT_SHADE, BLACK + BRIGHT)
  screen.fill(row + 9, col + 1, row + 9, col + 11, BLACK, LIGHT_SHADE, BLACK + BRIGHT)
  screen.fill(row, col, row + 8, col + 10, GREY)
  screen.box(row, col, row + 8, col + 10, SINGLE, BLACK + BRIGHT, GREY)
  for r in range(row + 1, row + 8):
    for c in range(col + 1, col + 10):
      screen.put(r, c, MEDIUM_SHADE if (r + c) % 2 else DARK_SHADE, RED + BRIGHT, RED)


def Words(screen, row, word, font, shade, gap=1, shadow=None, centre=COLS // 2 + 1, drop=0):
  """`word` centred on column `centre`, its top `drop` dots below the top of `row`."""
  picture = Lettering(word, font, shade, gap=gap, shadow=shadow)
  picture = [[None] * len(picture[0]) for _ in range(drop)] + picture
  screen.dots(row, centre - len(picture[0]) // 2, picture)


def RoyalFlush():
  """Ten to ace of spades fanned out between the two words, on blue."""
  s = Screen()
  s.fill(1, 2, ROWS, COLS - 1, BLUE)
  s.box(1, 2, ROWS, COLS - 1, DOUBLE, CYAN + BRIGHT, BLUE)
  Words(s, 2, "ZANDOR", SMALL_FONT, lambda r: YELLOW if r < 4 else BROWN, shadow=BLACK)
  for i, rank in enumerate(("10", "J", "Q", "K", "A")):
    Card(s, 7, 21 + 8 * i, rank, SPADE, pip=i == 4)
  Words(s, 17, "CARDS", SMALL_FONT, lambda r: WHITE if r < 4 else GREY, shadow=BLACK)
  Caption(s, ROWS, "Version 1.11", CYAN + BRIGHT)
  return s


def TheDeal():
  """The game itself: two cards up, one down, on green felt in a wooden rim."""
  s = Screen()
  s.fill(1, 2, ROWS, COLS - 1, GREEN)
  s.box(1, 2, ROWS, COLS - 1, DOUBLE, YELLOW, BROWN)
  title = " Z A N D O R    C A R D S "
  left = (COLS - len(title)) // 2 + 1
  s.box(3, left - 2, 5, left + len(title) + 1, DOUBLE, YELLOW, GREEN)
  s.text(4, left - 1, " " + title + " ", WHITE, BLACK)
  Card(s, 7, 15, "7", HEART)
  CardBack(s, 7, 35)
  Card(s, 7, 55, "Q", SPADE)
  s.centred(18, "Will the third card fall between the two?", YELLOW, GREEN)
  s.centred(19, "Wager your credits and find out.", WHITE, GREEN)
  return s


def SuitCorners():
  """The name between big pips, all four suits, on black."""
  s = Screen()
  s.box(1, 2, ROWS, COLS - 1, SINGLE, GREY, BLACK)
  pips = ((HEART, RED + BRIGHT), (SPADE, WHITE), (CLUB, WHITE), (DIAMOND, RED + BRIGHT))
  for (suit, colour), (row, col) in zip(pips, ((3, 6), (3, 67), (10, 6), (10, 67))):
    s.dots(row, col, Pip(suit, colour))
  Words(s, 3, "ZANDOR", SMALL_FONT, lambda r: RED + BRIGHT if r < 3 else RED, shadow=GREY)
  Words(s, 10, "CARDS", SMALL_FONT, lambda r: WHITE if r < 3 else GREY, shadow=RED)
  MiniCards(s, 15, 4, COLS - 6, rule=GREY)
  s.centred(17, "Hearts  " + chr(0xFA) + "  Diamonds  " + chr(0xFA) + "  Clubs  " + chr(0xFA)
            + "  Spades", GREY, BLACK)
  s.centred(19, "Version 1.11", CYAN + BRIGHT, BLACK)
  return s


def Neon():
  """Tubes of light: cyan and magenta lettering over shaded blue bands."""
  s = Screen()
  for row, ch in ((1, LIGHT_SHADE), (2, MEDIUM_SHADE), (ROWS - 1, MEDIUM_SHADE),
                  (ROWS, LIGHT_SHADE)):
    s.fill(row, 1, row, COLS - 1, BLACK, ch, BLUE + BRIGHT)
  Words(s, 4, "ZANDOR", TITLE_FONT, lambda r: WHITE if r < 2 else CYAN + BRIGHT, gap=2,
        shadow=BLUE)
  Words(s, 10, "CARDS", TITLE_FONT, lambda r: WHITE if r < 2 else MAGENTA + BRIGHT, gap=2,
        shadow=MAGENTA)
  s.centred(17, "-=  open all night  =-", BLUE + BRIGHT, BLACK)
  s.centred(18, "Zandor Cards  Version 1.11", CYAN, BLACK)
  return s


TROPHY = ["..##########..",
          "##.########.##",
          "#..########..#",
          "#..########..#",
          ".#.########.#.",
          "..##########..",
          "...########...",
          ".....####.....",
          "......##......",
          "......##......",
          "....######....",
          "...########...",
          "...########..."]


def Trophy():
  """A gold cup for the daily champions and the month's top ten."""
  s = Screen()
  s.fill(1, 2, ROWS, COLS - 1, CYAN)
  s.box(1, 2, ROWS, COLS - 1, DOUBLE, WHITE, CYAN)
  Words(s, 2, "ZANDOR", SMALL_FONT, lambda r: WHITE, shadow=BLACK)
  Words(s, 6, "CARDS", SMALL_FONT, lambda r: YELLOW, shadow=BLACK)
  shade = lambda r: WHITE if r < 1 else YELLOW if r < 8 else BROWN
  cup = [[shade(r) if dot == "#" else None for dot in line] for r, line in enumerate(TROPHY)]
  s.dots(11, (COLS - len(TROPHY[0])) // 2 + 1, cup)
  s.fill(18, 31, 18, 50, CYAN, UPPER_HALF, BLACK + BRIGHT)
  s.text(13, 8, "Daily champions", WHITE, CYAN)
  s.text(13, 57, "The month's top ten", WHITE, CYAN)
  s.centred(19, "Your name could be next.", YELLOW, CYAN)
  Caption(s, ROWS, "Version 1.11", BLUE)
  return s


def CardBackField():
  """The whole screen a card's back, the name on a plate in the middle."""
  s = Screen()
  for row in range(1, ROWS + 1):
    for col in range(1, COLS):
      s.put(row, col, MEDIUM_SHADE if (row + col) % 2 else DARK_SHADE, RED + BRIGHT, RED)
  s.fill(5, 14, 17, 66, BLACK)
  s.box(5, 14, 17, 66, DOUBLE, YELLOW, BLACK)
  Words(s, 6, "ZANDOR", SMALL_FONT, lambda r: YELLOW if r < 4 else BROWN)
  # Half a row down, so the gap between the words stays a full row.
  Words(s, 10, "CARDS", SMALL_FONT, lambda r: WHITE if r < 4 else GREY, drop=1)
  s.centred(15, "Version 1.11", CYAN + BRIGHT, BLACK)
  return s


def ChipStack(screen, row, col, height, colour):
  """`height` poker chips, one text row each, rising from `row` upwards: each
  chip's dark rim over its face, the stripes turning from chip to chip."""
  rim = colour - BRIGHT
  stripe_ink = RED + BRIGHT if colour == WHITE else WHITE
  for i in range(height):
    stripes = (1, 4) if i % 2 else (2, 5)
    for c in range(8):
      ink = stripe_ink if c in stripes else colour
      screen.put(row - i, col + c, LOWER_HALF, ink, rim)
  for c in range(8):
    screen.put(row - height, col + c, LOWER_HALF, colour, GREEN)


def Chips():
  """Stacks of chips on the felt: what the caller plays for."""
  s = Screen()
  s.fill(1, 2, ROWS, COLS - 1, GREEN)
  s.box(1, 2, ROWS, COLS - 1, DOUBLE, GREEN + BRIGHT, GREEN)
  Words(s, 2, "ZANDOR", SMALL_FONT, lambda r: WHITE if r < 4 else GREY, shadow=BLACK)
  Words(s, 6, "CARDS", SMALL_FONT, lambda r: YELLOW if r < 4 else BROWN, shadow=BLACK)
  for i, (height, colour) in enumerate(((4, RED + BRIGHT), (6, BLUE + BRIGHT), (3, WHITE),
                                         (7, RED + BRIGHT), (5, BLUE + BRIGHT))):
    ChipStack(s, 18, 17 + 10 * i, height, colour)
  s.centred(20, "Every day a new stack of credits.  Version 1.11", WHITE, GREEN)
  return s


def Marquee():
  """A theatre sign: a border of bulbs, the name in red letters."""
  s = Screen()
  for col in range(2, COLS):
    for row in (1, ROWS):
      s.put(row, col, 0xFE, YELLOW if col % 2 else RED + BRIGHT, BLACK)
  for row in range(2, ROWS):
    for col in (2, COLS - 1):
      s.put(row, col, 0xFE, YELLOW if row % 2 else RED + BRIGHT, BLACK)
  s.centred(3, "N O W   P L A Y I N G", YELLOW, BLACK)
  Words(s, 5, "ZANDOR", TITLE_FONT, lambda r: YELLOW if r < 2 else RED + BRIGHT, gap=2,
        shadow=RED)
  Words(s, 11, "CARDS", TITLE_FONT, lambda r: YELLOW if r < 2 else RED + BRIGHT, gap=2,
        shadow=RED)
  s.centred(18, "Today's decks are on the table", WHITE, BLACK)
  s.centred(19, "Version 1.11", CYAN + BRIGHT, BLACK)
  return s


SCREENS = (("open0.ans", TitleCard), ("open1.ans", FourAces), ("open2.ans", RoyalFlush),
           ("open3.ans", TheDeal), ("open4.ans", SuitCorners), ("open5.ans", Neon),
           ("open6.ans", Trophy), ("open7.ans", CardBackField), ("open8.ans", Chips),
           ("open9.ans", Marquee))


def main():
  here = os.path.dirname(os.path.abspath(__file__))
  assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")
  for name, make in SCREENS:
    data = Encode(make())
    if b"\x1a" in data:
      raise SystemExit(f"{name}: contains 0x1A")
    if len(data) >= 4096:
      raise SystemExit(f"{name}: {len(data)} bytes, over 4 KB")
    with open(os.path.join(assets, name), "wb") as f:
      f.write(data)
    print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
  main()
