#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.hpp"

namespace zandor {
namespace {

using support::TerminalRig;

const std::string E = "\x1b";

TEST(DisplayText, WorkedExampleGoesOutInOneSendByteForByte) {
  TerminalRig rig;
  rig.term.DisplayText("Do you wish to continue (^Y/n^) ", 15, 5, 0, 0, 2, 1, 0, 0, 0, 1);
  ASSERT_EQ(rig.link.Sends().size(), 1u);
  EXPECT_EQ(rig.link.Sends()[0], E + "[2;1f" + E + "[1;37;45mDo you wish to continue (" + E +
                                     "[0m" + E + "[1;31;45mY/n" + E + "[0m" + E +
                                     "[1;37;45m) " + E + "[0m");
  EXPECT_EQ(rig.term.cursorRow, 2);
  EXPECT_EQ(rig.term.cursorCol, 31);
  // The sysop's screen shows the same line in the same colours.
  const ScreenCells& cells = rig.console.Cells();
  EXPECT_EQ(cells.Text(2, 1, 30), "Do you wish to continue (Y/n) ");
  EXPECT_EQ(cells.Foreground(2, 1), 15);
  EXPECT_EQ(cells.Background(2, 1), 5);
  EXPECT_EQ(cells.Foreground(2, 26), 12);
  EXPECT_EQ(cells.Foreground(2, 29), 15);
}

struct CodedCase {
  const char* name;
  std::string text;
  int fg;
  int blink;
  int codes;
  std::string body;  // what follows the positioning sequence
  int visibleLength;
};

TEST(DisplayText, InlineCodesModifiersAndBlink) {
  const std::string white = E + "[1;37;40m";
  const CodedCase cases[] = {
      {"dark variant", "*~.~", 15, 0, 1,
       white + E + "[0m" + E + "[0;34;40m." + E + "[0m" + white + E + "[0m", 1},
      {"blinking bright stretch", "(%}ENTER})", 12, 0, 1,
       E + "[1;31;40m(" + E + "[0m" + white + E + "[5;37;40mENTER" + E + "[0m" + E +
           "[1;31;40m)" + E + "[0m",
       7},
      {"dark blinking stretch", "%*@x@", 15, 0, 1,
       white + E + "[0m" + E + "[5;36;40mx" + E + "[0m" + white + E + "[0m", 1},
      {"modifiers either way round", "*%@x@", 15, 0, 1,
       white + E + "[0m" + E + "[5;36;40mx" + E + "[0m" + white + E + "[0m", 1},
      {"lone code is an ordinary character", "a^b", 7, 0, 1, E + "[0;37;40ma^b" + E + "[0m", 3},
      {"codes off shows everything", "(^Y/n^)", 7, 0, 0, E + "[0;37;40m(^Y/n^)" + E + "[0m", 7},
      {"whole line blinks bright", "hi", 14, 1, 0,
       E + "[1;33;40m" + E + "[5;33;40mhi" + E + "[0m", 2},
      {"whole line blinks dark", "hi", 1, 1, 0, E + "[5;34;40mhi" + E + "[0m", 2},
      {"stretches do not nest", "{a^b^c{", 7, 0, 1,
       E + "[0;37;40m" + E + "[0m" + E + "[1;33;40ma" + E + "[0m" + E + "[1;31;40mb" + E +
           "[0m" + E + "[0;37;40mc" + E + "[0m" + E + "[0;37;40m" + E + "[0m",
       3},
      {"out of range colours fall back", "x", 40, 0, 0, E + "[1;37;40mx" + E + "[0m", 1},
  };
  for (const auto& c : cases) {
    TerminalRig rig;
    rig.term.DisplayText(c.text, c.fg, 0, c.blink, 0, 5, 10, 0, 0, 0, c.codes);
    ASSERT_EQ(rig.link.Sends().size(), 1u) << c.name;
    EXPECT_EQ(rig.link.Sends()[0], E + "[5;10f" + c.body) << c.name;
    EXPECT_EQ(rig.term.cursorCol, 10 + c.visibleLength) << c.name;
  }
}

TEST(DisplayText, BlinkingStretchShowsBlinkingOnTheSysopScreen) {
  TerminalRig rig;
  rig.term.DisplayText(" Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  const ScreenCells& cells = rig.console.Cells();
  // 27 visible characters centre at column 26.
  EXPECT_EQ(cells.Text(23, 26, 27), " Press (ENTER) to Continue ");
  EXPECT_TRUE(cells.Blinking(23, 34));
  EXPECT_EQ(cells.Foreground(23, 34), 15);
  EXPECT_FALSE(cells.Blinking(23, 27));
  EXPECT_EQ(cells.Foreground(23, 27), 12);
}

TEST(DisplayText, PlacementCentringAndClamping) {
  struct Case {
    std::string text;
    int row, col, centre;
    int expectRow, expectStartCol;
  };
  const Case cases[] = {
      {std::string(30, 'x'), 1, 1, 1, 1, 25},   {std::string(79, 'x'), 1, 1, 1, 1, 1},
      {std::string(80, 'x'), 1, 1, 1, 1, 1},    {std::string(81, 'x'), 1, 7, 1, 1, 7},
      {"x", 30, 95, 0, 23, 80},                 {"x", 0, 0, 0, 4, 12},
  };
  for (const auto& c : cases) {
    TerminalRig rig;
    rig.term.cursorRow = 4;
    rig.term.cursorCol = 12;
    rig.term.DisplayText(c.text, 7, 0, 0, 0, c.row, c.col, 0, c.centre, 0, 0);
    const std::string expected =
        E + "[" + std::to_string(c.expectRow) + ";" + std::to_string(c.expectStartCol) + "f";
    EXPECT_EQ(rig.link.Sends().at(0).substr(0, expected.size()), expected) << c.text.size();
    EXPECT_EQ(rig.term.cursorRow, c.expectRow);
    const int end = c.expectStartCol + static_cast<int>(c.text.size());
    EXPECT_EQ(rig.term.cursorCol, end > 80 ? 80 : end);
  }
}

TEST(DisplayText, EmptyTextStillPositionsAndResets) {
  TerminalRig rig;
  rig.term.DisplayText("", 0, 0, 0, 0, 3, 4, 0, 0, 0, 0);
  EXPECT_EQ(rig.link.SentText(), E + "[3;4f" + E + "[0;30;40m" + E + "[0m");
  EXPECT_EQ(rig.term.cursorCol, 4);
}

TEST(DisplayText, MonoAndPlainCallers) {
  {
    TerminalRig rig;
    rig.caller.colour = false;
    rig.term.DisplayText("Do you wish to continue (^Y/n^) ", 15, 5, 0, 0, 2, 1, 0, 0, 0, 1);
    EXPECT_EQ(rig.link.SentText(), E + "[2;1fDo you wish to continue (Y/n) " + E + "[0m");
  }
  {
    TerminalRig rig;
    rig.caller.ansi = false;
    rig.term.cursorCol = 5;
    rig.term.DisplayText("(^Y/n^)", 15, 5, 0, 1, 2, 0, 0, 0, 0, 1);
    EXPECT_EQ(rig.link.SentText(), "(Y/n)\a");
    EXPECT_EQ(rig.term.cursorCol, 10);
  }
}

TEST(DisplayText, LocalModeSendsNothingButShowsLocally) {
  TerminalRig rig;
  rig.caller.localMode = true;
  rig.term.DisplayText("hello", 10, 0, 0, 1, 3, 1, 1, 0, 0, 0);
  EXPECT_TRUE(rig.link.Sends().empty());
  EXPECT_EQ(rig.console.Cells().Text(3, 1, 5), "hello");
  EXPECT_EQ(rig.console.Cells().Foreground(3, 1), 10);
  EXPECT_EQ(rig.console.Beeps(), 0);  // the bell is for the caller only
}

TEST(NewLines, PastTheLastRowSendsOneMoreLineEnd) {
  TerminalRig rig;
  rig.term.cursorRow = 22;
  rig.term.cursorCol = 9;
  rig.term.NewLines(2);
  EXPECT_EQ(rig.link.SentText(), "\r\n\r\n\r\n");
  EXPECT_EQ(rig.term.cursorRow, 23);
  EXPECT_EQ(rig.term.cursorCol, 1);
  rig.link.ClearSent();
  rig.term.NewLines(0);
  EXPECT_TRUE(rig.link.Sends().empty());
}

TEST(ClearScreen, NormalisesTheBackgroundInPlace) {
  const std::pair<int, int> cases[] = {{13, 5}, {40, 0}, {20, 4}, {27, 3}, {3, 3}};
  for (auto [given, used] : cases) {
    TerminalRig rig;
    rig.term.cursorRow = 9;
    int bg = given;
    rig.term.ClearScreen(bg);
    EXPECT_EQ(bg, used);
    std::string fgPart, bgPart;
    Terminal::ColourParts(15, used, fgPart, bgPart);
    EXPECT_EQ(rig.link.SentText(), E + fgPart + bgPart + E + "[2J");
    EXPECT_EQ(rig.term.cursorRow, 1);
  }
  TerminalRig plain;
  plain.caller.ansi = false;
  plain.term.ClearScreen(0);
  EXPECT_EQ(plain.link.SentText(), "\f");
}

TEST(ClrEol, ErasesTheRestOfTheLineOnBothScreensAndKeepsTheCursor) {
  TerminalRig rig;
  rig.term.DisplayText(std::string(80, 'x'), 7, 0, 0, 0, 23, 1, 0, 0, 0, 0);
  rig.term.cursorRow = 5;
  rig.term.cursorCol = 7;
  rig.link.ClearSent();
  rig.term.ClrEol(23, 40, 0);
  EXPECT_EQ(rig.link.SentText(), E + "[23;40f" + E + "[0;30;40m" + E + "[0m" + E +
                                     "[1;37;40m" + E + "[0K" + E + "[5;7f" + E + "[0;30;40m" +
                                     E + "[0m");
  EXPECT_EQ(rig.console.Cells().Text(23, 38, 3), "xx ");
  EXPECT_EQ(rig.term.cursorRow, 5);
  EXPECT_EQ(rig.term.cursorCol, 7);
  rig.link.ClearSent();
  rig.term.ClrEol(24, 1, 0);
  rig.term.ClrEol(1, 81, 0);
  EXPECT_TRUE(rig.link.Sends().empty());

  // A caller without ANSI would see the sequence as text; the sysop's row is
  // still erased.
  rig.caller.ansi = false;
  rig.term.ClrEol(23, 20, 0);
  EXPECT_EQ(rig.link.SentText(), "");
  EXPECT_EQ(rig.console.Cells().Text(23, 18, 3), "xx ");
  EXPECT_EQ(rig.console.Cells().Text(23, 21, 20), std::string(20, ' '));
  EXPECT_EQ(rig.term.cursorRow, 5);
  EXPECT_EQ(rig.term.cursorCol, 7);
}

}  // namespace
}  // namespace zandor
