/*
 * Drives ScreenCells, an in-memory 25 by 80 terminal, with byte strings and checks the cells,
 * cursor, colour and scroll margins it ends with. Feed parses the bytes and keeps its state
 * between calls, so a sequence may span two of them and a colour, margin or pending wrap outlives
 * the call that set it. The tests run from packing one attribute byte, through colours, erasing,
 * cursor moves, wrapping and scrolling, to broken input. The last ones close the loop: Repaint
 * turns a screen back into bytes, which are fed to a second screen and compared.
 */
#include "platform/screen_cells.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/same_screen.hpp"

namespace zandor {
namespace {

// The body holds the parameters and the final letter, so Csi("2;1f") is ESC [ 2;1f. Returning a
// string lets sequences and text be joined with +.
std::string Csi(std::string_view body) { return "\x1b[" + std::string(body); }

// Foreground 7 on background 0. The low four bits of an attribute are the foreground, the next
// three the background and the top bit is blink.
constexpr std::uint8_t kDefault = 0x07;

// A screen with every cell 'x' in the default colours; 2000 glyphs end with
// the wrap pending in the corner, so nothing has scrolled.
ScreenCells FullScreen() {
  ScreenCells s;
  s.Feed(std::string(ScreenCells::kRows * ScreenCells::kCols, 'x'));
  return s;
}

TEST(PcAttribute, PacksColoursAndBlink) {
  struct Case {
    int fg, bg;
    bool blink;
    std::uint8_t attr;
  };
  // Foregrounds from 16 up carry blink themselves: 20 is 16 + 4, so with background 1 it packs to
  // 0x80 + 0x10 + 0x04 = 0x94. A background keeps only its low three bits, so 9 becomes 1 and 7 on
  // 9 gives 0x17.
  const Case cases[] = {
      {15, 5, false, 0x5F}, {1, 0, true, 0x81}, {20, 1, false, 0x94},
      {31, 7, false, 0xFF}, {7, 9, false, 0x17}, {0, 0, false, 0x00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PcAttribute(c.fg, c.bg, c.blink), c.attr) << c.fg << "/" << c.bg << "/" << c.blink;
  }
}

TEST(ScreenCellsText, DoorPromptLandsWithItsColours) {
  ScreenCells s;
  s.Feed(Csi("2;1f") + Csi("1;37;45m") + "Do you wish to continue (" + Csi("0m") +
         Csi("1;31;45m") + "Y/n" + Csi("0m") + Csi("1;37;45m") + ") " + Csi("0m"));

  EXPECT_EQ(s.RowText(2), "Do you wish to continue (Y/n) " + std::string(50, ' '));
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorCol(), 31);
  EXPECT_EQ(s.CurrentAttribute(), kDefault);

  struct Span {
    int first, last;
    std::uint8_t attr;
  };
  // The text before the answer keys is 25 characters long, so "Y/n" fills columns 26 to 28. ANSI
  // and PC number the colours differently: 31 is ANSI red 1 but PC red 4, and bold adds 8, which
  // makes 12 on magenta 5, or 0x5C.
  const Span spans[] = {{1, 25, 0x5F}, {26, 28, 0x5C}, {29, 30, 0x5F}, {31, 80, kDefault}};
  for (const auto& span : spans) {
    for (int col = span.first; col <= span.last; ++col) {
      EXPECT_EQ(s.At(2, col).attr, span.attr) << "column " << col;
    }
  }
  EXPECT_EQ(s.Foreground(2, 26), 12);
  EXPECT_EQ(s.Background(2, 26), 5);
}

TEST(ScreenCellsColour, BlinkPrefixesKeepBoldAndAddBlink) {
  struct Case {
    std::string sequence;
    int fg, bg;
  };
  // The second sequence of the first case has no 1 in it, so foreground 15 shows that bold
  // survived from the first. The other case never sets bold, and ANSI blue 4 becomes PC 1.
  const Case cases[] = {
      {Csi("1;37;45m") + Csi("5;37;45m"), 15, 5},
      {Csi("5;34;40m"), 1, 0},
  };
  for (const auto& c : cases) {
    ScreenCells s;
    s.Feed(c.sequence + "X" + Csi("0m") + "Y");
    // Dropping the first byte keeps the raw ESC out of the failure message, where a terminal would
    // act on it. substr(1) throws on an empty string, so a case needs at least one byte.
    EXPECT_EQ(s.Foreground(1, 1), c.fg) << c.sequence.substr(1);
    EXPECT_EQ(s.Background(1, 1), c.bg) << c.sequence.substr(1);
    EXPECT_TRUE(s.Blinking(1, 1)) << c.sequence.substr(1);
    EXPECT_EQ(s.At(1, 2).attr, kDefault) << c.sequence.substr(1);
  }
}

TEST(ScreenCellsColour, GraphicRenditionsComposeTheAttribute) {
  struct Case {
    const char* body;  // parameters of one or more "ESC [ ... m", split by '|'
    std::uint8_t attr;
  };
  // An empty parameter counts as 0 and resets: "31;;44" loses its red and ends as 0x17. Reverse
  // swaps the colours but leaves bold on the foreground, so "1;7" is 0x78. The operands of 38 and
  // 48 must be skipped with them: read as renditions, the 5 and 1 in "38;5;1;32" would add blink
  // and bold to the plain 0x02.
  const Case cases[] = {
      {"31", 0x04},         {"1;31", 0x0C},       {"33", 0x06},      {"1;33", 0x0E},
      {"35;42", 0x25},      {"36;44", 0x13},      {"32;41", 0x42},   {"44", 0x17},
      {"1;31;22", 0x04},    {"5;25", 0x07},       {"1;31|", 0x07},   {"31;;44", 0x17},
      {"36;46;39;49", 0x07}, {"7", 0x70},         {"34;7", 0x10},    {"1;7", 0x78},
      {"7;27", 0x07},       {"38;5;1;32", 0x02},  {"48;2;1;5;7;33", 0x06}, {"1|5", 0x8F},
      {"99;31", 0x04},      {"0;5;34;40", 0x81},
  };
  for (const auto& c : cases) {
    std::string bytes;
    std::string_view rest = c.body;
    for (;;) {
      const auto bar = rest.find('|');
      // When no bar is left, substr(0, npos) takes the whole rest. The exit test comes after this
      // line so that "1;31|" still sends its empty second part as a bare ESC [ m, the reset that
      // case is about.
      bytes += Csi(std::string(rest.substr(0, bar)) + "m");
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
    ScreenCells s;
    s.Feed(bytes);
    EXPECT_EQ(s.CurrentAttribute(), c.attr) << c.body;
  }
}

TEST(ScreenCellsErase, BlanksTakeTheCurrentBackground) {
  struct Case {
    const char* body;
    int fromRow, fromCol, toRow, toCol;
  };
  const Case cases[] = {
      {"J", 3, 10, 25, 80}, {"0J", 3, 10, 25, 80}, {"1J", 1, 1, 3, 10}, {"2J", 1, 1, 25, 80},
      {"K", 3, 10, 3, 80},  {"0K", 3, 10, 3, 80},  {"1K", 3, 1, 3, 10}, {"2K", 3, 1, 3, 80},
  };
  for (const auto& c : cases) {
    ScreenCells s = FullScreen();
    // The colour has to be set before the erase, because the blanks take the background current at
    // that moment. 44 gives background 1 under the default foreground 7, hence 0x17 below.
    s.Feed(Csi("3;10H") + Csi("44m") + Csi(c.body));
    // Cells are numbered 1 to 2000 in reading order, so an erase is one unbroken range. The cursor
    // at 3;10 is cell 170: "J" clears 170 to 2000, "1J" 1 to 170 and "K" 170 to 240. The cursor's
    // own cell is erased in each form.
    const int from = (c.fromRow - 1) * 80 + c.fromCol;
    const int to = (c.toRow - 1) * 80 + c.toCol;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const int at = (row - 1) * 80 + col;
        const Cell want = at >= from && at <= to ? Cell{' ', 0x17} : Cell{'x', kDefault};
        ASSERT_EQ(s.At(row, col), want) << c.body << " at " << row << "," << col;
      }
    }
    EXPECT_EQ(s.CursorRow(), 3) << c.body;
    EXPECT_EQ(s.CursorCol(), 10) << c.body;
  }
}

TEST(ScreenCellsCursor, MovesWithAndWithoutCountsAndClamps) {
  struct Case {
    std::string bytes;
    int row, col;
  };
  // A count of 0 moves by one, just like a missing count. Tab stops are at columns 1, 9, 17 and so
  // on, so a tab from 40 goes to 41, and one from 75 stops at 80 because the next stop would be
  // 81. The eleven-digit numbers do not fit in 32 bits and must still clamp to the corner instead
  // of wrapping round.
  const Case cases[] = {
      {Csi("C"), 10, 41},       {Csi("5C"), 10, 45},      {Csi("0C"), 10, 41},
      {Csi("D"), 10, 39},       {Csi("3D"), 10, 37},      {Csi("A"), 9, 40},
      {Csi("2B"), 12, 40},      {Csi("99C"), 10, 80},     {Csi("99D"), 10, 1},
      {Csi("99A"), 1, 40},      {Csi("99B"), 25, 40},     {Csi("H"), 1, 1},
      {Csi(";5H"), 1, 5},       {Csi("7H"), 7, 1},        {Csi("30;90H"), 25, 80},
      {Csi("0;0f"), 1, 1},      {Csi("12;34f"), 12, 34},  {Csi("99999999999;99999999999H"), 25, 80},
      {"\r", 10, 1},            {"\b\b", 10, 38},         {"\r\b", 10, 1},
      {"\t", 10, 41},           {"\r\t", 10, 9},          {"\r\t\t", 10, 17},
      {Csi("75G") + "\t", 10, 41},  // CHA is not one of ours: ignored
      {Csi("10;75H") + "\t", 10, 80}, {Csi("10;80H") + "\t", 10, 80},
  };
  for (const auto& c : cases) {
    ScreenCells s;
    s.Feed(Csi("10;40H") + c.bytes);
    EXPECT_EQ(s.CursorRow(), c.row) << c.bytes.substr(1);
    EXPECT_EQ(s.CursorCol(), c.col) << c.bytes.substr(1);
  }
}

TEST(ScreenCellsCursor, SaveAndRestoreBothForms) {
  // The literals are split because a hex escape takes as many hex digits as follow it: written in
  // one piece, the 7 or 8 would become part of the escape.
  for (const auto& [save, restore] : {std::pair<std::string, std::string>{Csi("s"), Csi("u")},
                                      {"\x1b" "7", "\x1b" "8"}}) {
    ScreenCells s;
    // "ab" fills columns 79 and 80 of row 20 and leaves a wrap pending. If that survived the
    // restore, 'Z' would first move to a new line instead of landing on 5;6.
    s.Feed(Csi("5;6H") + save + Csi("20;79H") + "ab" + restore + "Z");
    EXPECT_EQ(s.At(5, 6).ch, 'Z') << save.substr(1);
    EXPECT_EQ(s.RowText(21), std::string(80, ' ')) << "restore must cancel the pending wrap";
    EXPECT_EQ(s.CursorRow(), 5);
    EXPECT_EQ(s.CursorCol(), 7);
  }
}

TEST(ScreenCellsCursor, VisibilityFollowsPrivateMode25) {
  ScreenCells s;
  s.Feed(Csi("?25l"));
  EXPECT_FALSE(s.CursorVisible());
  // The cursor is hidden at this point, so a parser that took any private "h" for mode 25 would
  // show it again and fail here.
  s.Feed(Csi("?1049h"));
  EXPECT_FALSE(s.CursorVisible());
  s.Feed(Csi("?25h"));
  EXPECT_TRUE(s.CursorVisible());
  s.Feed(Csi("25l"));  // without '?' it is another mode entirely
  EXPECT_TRUE(s.CursorVisible());
}

TEST(ScreenCellsWrap, LastColumnWaitsForTheNextGlyph) {
  struct Case {
    std::string tail;  // fed after "ab" filled columns 79 and 80 of row 1
    int zRow, zCol;    // where 'Z' lands
    int row, col;      // cursor afterwards
    const char* end;   // columns 79 and 80 of row 1 afterwards
  };
  // Carriage return, backspace and line feed cancel the pending wrap; NUL, BEL and a tab in the
  // last column leave it waiting. After "\n" the column stays 80, so 'Z' lands on 2;80 and the
  // cursor reads 80 again. The NUL case passes its length, since a plain literal would end at the
  // NUL.
  const Case cases[] = {
      {"Z", 2, 1, 2, 2, "ab"},      {"\rZ", 1, 1, 1, 2, "ab"},
      {"\bZ", 1, 79, 1, 80, "Zb"}, {"\nZ", 2, 80, 2, 80, "ab"},
      {std::string("\x07\x00Z", 3), 2, 1, 2, 2, "ab"}, {"\tZ", 2, 1, 2, 2, "ab"},
  };
  for (const auto& c : cases) {
    ScreenCells s;
    s.Feed(Csi("1;79H") + "ab");
    // The cursor reports 80 although column 80 is already filled; the pending wrap is not visible
    // in its position.
    ASSERT_EQ(s.CursorCol(), 80);
    EXPECT_EQ(s.Text(1, 79, 2), "ab");
    s.Feed(c.tail);
    EXPECT_EQ(s.At(c.zRow, c.zCol).ch, 'Z') << c.tail;
    EXPECT_EQ(s.CursorRow(), c.row) << c.tail;
    EXPECT_EQ(s.CursorCol(), c.col) << c.tail;
    EXPECT_EQ(s.Text(1, 79, 2), c.end) << c.tail;
  }
}

// Starts each test with 25 labelled rows and a scroll region of rows 1 to 23, so a row that moved
// can be told by its number and rows 24 and 25 show whether scrolling leaked out.
class ScrollRegion : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 1; row <= 25; ++row) {
      s.Feed(Csi(std::to_string(row) + "H") + "row " + std::to_string(row));
    }
    s.Feed(Csi("1;23r"));
  }
  static std::string Row(int n) {
    std::string text = "row " + std::to_string(n);
    return text + std::string(80 - text.size(), ' ');
  }
  ScreenCells s;
};

TEST_F(ScrollRegion, SettingTheRegionHomesTheCursor) {
  EXPECT_EQ(s.ScrollTop(), 1);
  EXPECT_EQ(s.ScrollBottom(), 23);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST_F(ScrollRegion, WrapOnTheBottomRowScrollsOnlyTheRegion) {
  // 'x' fills the corner of row 23 without scrolling; only 'y' forces the wrap. The region then
  // moves up one: label 1 is lost, label 23 goes to row 22 with the 'x' at its end, and the new
  // row 23 is blank in the current background before 'y' is drawn.
  s.Feed(Csi("44m") + Csi("23;80H") + "xy");
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(s.RowText(row), Row(row + 1));
  EXPECT_EQ(s.RowText(22), Row(23).substr(0, 79) + "x");
  EXPECT_EQ(s.RowText(23), "y" + std::string(79, ' '));
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(s.At(23, col).attr, 0x17) << col;
  EXPECT_EQ(s.RowText(24), Row(24));
  EXPECT_EQ(s.RowText(25), Row(25));
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 2);
}

TEST_F(ScrollRegion, LineFeedScrollsAtTheRegionBottomButNotBelowIt) {
  s.Feed(Csi("23;1H") + "\n");
  EXPECT_EQ(s.RowText(1), Row(2));
  EXPECT_EQ(s.RowText(23), std::string(80, ' '));
  EXPECT_EQ(s.RowText(24), Row(24));
  EXPECT_EQ(s.CursorRow(), 23);

  // Row 25 is below the region and also the last row, so a line feed there neither moves nor
  // scrolls. Row 1 still shows label 2 from the single scroll above.
  s.Feed(Csi("25;1H") + "\n\n");
  EXPECT_EQ(s.RowText(1), Row(2));
  EXPECT_EQ(s.RowText(25), Row(25));
  EXPECT_EQ(s.CursorRow(), 25);
}

TEST_F(ScrollRegion, VerticalMovesStopAtTheMargins) {
  s.Feed(Csi("5;20r") + Csi("10;1H") + Csi("99A"));
  EXPECT_EQ(s.CursorRow(), 5);
  s.Feed(Csi("99B"));
  EXPECT_EQ(s.CursorRow(), 20);
  // A move that starts below the bottom margin is bounded by the screen, not the region, so from
  // row 22 it ends on 25 and is not pulled back to 20.
  s.Feed(Csi("22;1H") + Csi("99B"));
  EXPECT_EQ(s.CursorRow(), 25);
}

TEST_F(ScrollRegion, ResetAndBadRegions) {
  // The top must lie above the bottom, so a reversed or one-row region is refused. A refused
  // request also leaves the cursor where it was, whereas an accepted one homes it.
  for (const char* bad : {"20;10r", "5;5r", "30;40r"}) {
    s.Feed(Csi("10;10H") + Csi(bad));
    EXPECT_EQ(s.ScrollTop(), 1) << bad;
    EXPECT_EQ(s.ScrollBottom(), 23) << bad;
    EXPECT_EQ(s.CursorRow(), 10) << bad;
  }
  s.Feed(Csi("r"));
  EXPECT_EQ(s.ScrollTop(), 1);
  EXPECT_EQ(s.ScrollBottom(), 25);
  EXPECT_EQ(s.CursorRow(), 1);
  s.Feed(Csi("3;99r"));
  EXPECT_EQ(s.ScrollTop(), 3);
  EXPECT_EQ(s.ScrollBottom(), 25);
}

TEST(ScreenCellsParser, SequenceSplitAtAnyByteIsContinued) {
  // Both save and restore are needed to put 'S' in column 2 of row 1; were the restore lost at a
  // cut, 'S' would appear on row 5. The cuts at 0 and at the full length make one of the two feeds
  // empty.
  const std::string bytes = Csi("1;31m") + "R" + "\x1b" "7" + Csi("5;5H") + "\x1b" "8" + "S";
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    ScreenCells s;
    s.Feed(std::string_view(bytes).substr(0, cut));
    s.Feed(std::string_view(bytes).substr(cut));
    EXPECT_EQ(s.Text(1, 1, 3), "RS ") << "cut at " << cut;
    EXPECT_EQ(s.At(1, 1).attr, 0x0C) << "cut at " << cut;
    EXPECT_EQ(s.RowText(5), std::string(80, ' ')) << "cut at " << cut;
  }
}

TEST(ScreenCellsParser, EveryOtherByteIsAGlyphStoredAsIs) {
  const std::string glyphs = "\x01\x02\x03\x04\x05\x06\x0B\x0C\x0E\x1A\x7F\x80\xB3\xDB\xFF";
  ScreenCells s;
  // NUL and BEL take no cell. The 15 glyphs and the '!' therefore fill columns 1 to 16 and the
  // cursor ends on 17.
  s.Feed(std::string("\x00\x07", 2) + glyphs + std::string("\x00", 1) + "!");
  EXPECT_EQ(s.Text(1, 1, static_cast<int>(glyphs.size()) + 1), glyphs + "!");
  EXPECT_EQ(s.CursorCol(), static_cast<int>(glyphs.size()) + 2);
}

TEST(ScreenCellsParser, GarbageIsConsumedWithoutHarm) {
  struct Case {
    std::string bytes;
    int row;            // where "OK" is expected, from column `col`
    int col;
    std::uint8_t attr;  // of the 'O'
  };
  // A sequence with too many digits or parameters is dropped whole but read up to its final
  // letter, so its tail is not printed. A second ESC starts afresh. A line feed inside a sequence
  // acts at once and the parameters go on, so "3\n1m" moves to row 2 and still sets 31. A glyph
  // byte abandons the sequence and is drawn, which puts "OK" in column 2.
  const Case cases[] = {
      {Csi(std::string(100, '1')) + "mOK", 1, 1, kDefault},
      {Csi(std::string(40, ';')) + "31mOK", 1, 1, kDefault},
      {Csi("6nOK"), 1, 1, kDefault},
      {Csi(">cOK"), 1, 1, kDefault},
      {Csi("1 qOK"), 1, 1, kDefault},
      {Csi("38:5:1mOK"), 1, 1, kDefault},
      {"\x1b(BOK", 1, 1, kDefault},
      {"\x1bMOK", 1, 1, kDefault},
      {"\x1b\x1b[31mOK", 1, 1, 0x04},
      {Csi("3\n1mOK"), 2, 1, 0x04},
      {Csi("3\xB3") + "OK", 1, 2, kDefault},
  };
  for (const auto& c : cases) {
    ScreenCells s;
    s.Feed(c.bytes);
    EXPECT_EQ(s.Text(c.row, c.col, 3), "OK ") << c.bytes.substr(1);
    EXPECT_EQ(s.At(c.row, c.col).attr, c.attr) << c.bytes.substr(1);
    EXPECT_EQ(s.CursorCol(), c.col + 2) << c.bytes.substr(1);
  }
  ScreenCells s;
  // The table looks only from column 2 on for this input; here the byte that broke off the
  // sequence is itself checked in column 1.
  s.Feed(Csi("3\xB3"));
  EXPECT_EQ(s.At(1, 1).ch, 0xB3);
}

// A terminal never shows a title or a device control string; the screen
// that stands for it must not either.
TEST(ScreenCellsParser, ControlStringsAreNotShown) {
  // The last string has no terminator. Its ESC ends the title and opens a new sequence, so neither
  // "cut" nor "[31m" reaches the screen.
  for (const std::string& bytes :
       {std::string("\x1b]0;title\x07OK"), std::string("\x1b]2;title\x1b\\OK"),
        std::string("\x1bP$q m\x1b\\OK"), std::string("\x1b_app\x1b\\OK"),
        std::string("\x1b]0;cut\x1b[31mOK")}) {
    ScreenCells s;
    s.Feed(bytes);
    EXPECT_EQ(s.Text(1, 1, 3), "OK ") << bytes.substr(1);
  }
}

TEST(ScreenCellsParser, RandomBytesKeepTheStateInRange) {
  const std::string alphabet = "\x1b[;?0123456789mHfJKABCDrsu78\r\n\b\t hl";
  std::mt19937 random(20240613);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> chunk(1, 40);
  ScreenCells s;
  for (int fed = 0; fed < 6000;) {
    std::string bytes;
    for (int n = chunk(random); n > 0; --n, ++fed) {
      // Evenly random bytes would seldom form a sequence, so 160 draws in 256 come from the
      // alphabet of sequence characters. The rest can be any byte value.
      const bool likely = byte(random) < 160;
      bytes.push_back(likely ? alphabet[pick(random)] : static_cast<char>(byte(random)));
    }
    s.Feed(bytes);
    ASSERT_GE(s.CursorRow(), 1);
    ASSERT_LE(s.CursorRow(), 25);
    ASSERT_GE(s.CursorCol(), 1);
    ASSERT_LE(s.CursorCol(), 80);
    ASSERT_GE(s.ScrollTop(), 1);
    ASSERT_LT(s.ScrollTop(), s.ScrollBottom());
    ASSERT_LE(s.ScrollBottom(), 25);
  }
  // The random bytes may stop inside a sequence or control string, which this ESC breaks off. The
  // bare "r" then restores the full margins and homes the cursor, so "OK" must land on row 1.
  s.Feed(Csi("0m") + Csi("r") + "OK");
  EXPECT_EQ(s.Text(1, 1, 2), "OK");
  EXPECT_EQ(s.At(1, 1).attr, kDefault);
}

TEST(ScreenCellsCells, PositionsOutsideTheScreenAreClamped) {
  ScreenCells s;
  s.Feed("abc" + Csi("25;78H") + "xyz");
  EXPECT_EQ(&s.At(0, -3), &s.At(1, 1));
  EXPECT_EQ(&s.At(99, 99), &s.At(25, 80));
  // The start is clamped before the length is counted, so two characters come back from column 1.
  // A length running past column 80 is cut there, as the next check shows.
  EXPECT_EQ(s.Text(1, -5, 2), "ab");
  EXPECT_EQ(s.Text(30, 78, 10), "xyz");
  EXPECT_EQ(s.Text(1, 2, -1), "");
  EXPECT_EQ(s.RowText(0), s.RowText(1));

  ScreenCells copy = s;
  EXPECT_EQ(copy, s);
  copy.At(1, 1).ch = 'A';
  EXPECT_NE(copy, s);
}

// Screens as the door draws them, each repainted onto a terminal that holds
// something else entirely: the repaint alone must bring back every cell of
// rows 1 to 23, the cursor and the colour, and leave the rows below alone.
TEST(ScreenCellsRepaint, RebuildsTheRowsTheCursorAndTheColourOnAnyScreen) {
  const std::string suits = "\x03\x04\x05\x06";
  struct Case {
    const char* what;
    std::string drawn;
  };
  const Case cases[] = {
      {"blank", ""},
      {"a hand in colour",
       Csi("2J") + Csi("2;3H") + Csi("1;37;44m") + "\xc9\xcd\xcd\xbb" + Csi("3;3H") +
           Csi("0;31;47m") + suits + Csi("5;40H") + Csi("1;33;45m") + "Credits....100" +
           Csi("22;1H") + Csi("1;33;45m") + "Enter Wager (0-100):" + Csi("1;37;45m") + "1"},
      {"blinking and reverse text, a row of coloured blanks",
       Csi("12;70H") + Csi("5;31;40m") + "blink" + Csi("0;7m") + "rev" + Csi("1m") + "RB" +
           Csi("7;1H") + Csi("0;44m") + Csi("K") + Csi("8;1H") + Csi("1;32;40m") + "tail" +
           Csi("0;42m") + Csi("K")},
      {"full rows to the corner of row 23, wrap pending",
       Csi("1;1H") + std::string(80, '\xdb') + Csi("23;1H") + Csi("0;36;41m") +
           std::string(80, 'z')},
      {"the cursor below the output rows after the double line end",
       Csi("23;1H") + "last line\r\n\r\n"},
  };
  ScreenCells garbage;
  // Each cell, the cursor and the current colour differ from a fresh screen, so a repaint that
  // took anything about the terminal for granted would leave a trace. The 2000 glyphs stop with
  // the wrap pending, and the move to 9;9 follows without a scroll.
  garbage.Feed(Csi("7;1;5;31;44m") + std::string(25 * 80, 'G') + Csi("9;9H") + Csi("0;35m"));
  for (const Case& k : cases) {
    ScreenCells drawn;
    drawn.Feed(k.drawn);
    const std::string bytes = drawn.Repaint(23);
    for (const ScreenCells& before : {ScreenCells(), garbage}) {
      ScreenCells terminal = before;
      terminal.Feed(bytes);
      EXPECT_TRUE(support::SameRows(drawn, terminal)) << k.what;
      EXPECT_TRUE(support::SameRows(before, terminal, 24, 25)) << k.what;
      EXPECT_EQ(terminal.CursorRow(), drawn.CursorRow()) << k.what;
      EXPECT_EQ(terminal.CursorCol(), drawn.CursorCol()) << k.what;
      EXPECT_EQ(terminal.CurrentAttribute(), drawn.CurrentAttribute()) << k.what;
    }
  }
}

TEST(ScreenCellsRepaint, TrailingBlanksAreOneEraseAndControlBytesGoAsBlanks) {
  ScreenCells drawn;
  drawn.Feed(Csi("3;1H") + "abc");
  // Cells that no parser fills, set directly: a terminal would act on these.
  drawn.At(4, 1).ch = 0x1B;
  drawn.At(4, 2).ch = '\r';
  drawn.At(4, 3).ch = '\n';
  const std::string bytes = drawn.Repaint(23);
  // The colour went out once, on row 1; row 3 needs none of its own.
  EXPECT_EQ(bytes.find(Csi("1;1H") + Csi("0;37;40m") + Csi("K")), 0u);
  EXPECT_NE(bytes.find(Csi("3;1H") + "abc" + Csi("K")), std::string::npos);
  // Rows are reached by cursor addressing, so no line ends belong in the output. ESC cannot be
  // searched for in the same way because the sequences contain it; feeding the bytes to a terminal
  // below covers that cell.
  EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find(std::string(5, ' ')), std::string::npos);
  ScreenCells terminal;
  terminal.Feed(bytes);
  EXPECT_EQ(terminal.Text(4, 1, 4), "    ");
  EXPECT_EQ(terminal.Text(3, 1, 4), "abc ");
}

}  // namespace
}  // namespace zandor
