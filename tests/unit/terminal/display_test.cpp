#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.hpp"

namespace zandor {
namespace {

using support::TerminalRig;

const std::string E = "\x1b";

TEST(DisplayText, WorkedExampleGoesOutInOneSendByteForByte) {
  TerminalRig rig;
  rig.term.DisplayText("Do you wish to continue (^Y/n^) ",
                       {.bg = 5, .row = 2, .col = 1, .codes = true});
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
  bool blink;
  bool codes;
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
      {"line blink comes back after a stretch", "a^b^c", 15, 1, 1,
       white + E + "[5;37;40ma" + E + "[0m" + E + "[1;31;40mb" + E + "[0m" + white + E +
           "[5;37;40mc" + E + "[0m",
       3},
      // What the caller is shown is what counts: a modifier that opens no
      // stretch, and a third code character, are shown and take a column.
      {"modifier before a lone code", "50%^", 7, 0, 1, E + "[0;37;40m50%^" + E + "[0m", 4},
      {"third code character", "*~a~ ~", 15, 0, 1,
       white + E + "[0m" + E + "[0;34;40ma" + E + "[0m" + white + " ~" + E + "[0m", 3},
  };
  for (const auto& c : cases) {
    TerminalRig rig;
    rig.term.DisplayText(c.text,
                         {.fg = c.fg, .blink = c.blink, .row = 5, .col = 10, .codes = c.codes});
    ASSERT_EQ(rig.link.Sends().size(), 1u) << c.name;
    EXPECT_EQ(rig.link.Sends()[0], E + "[5;10f" + c.body) << c.name;
    EXPECT_EQ(rig.term.cursorCol, 10 + c.visibleLength) << c.name;
  }
}

TEST(DisplayText, BlinkingStretchShowsBlinkingOnTheSysopScreen) {
  TerminalRig rig;
  rig.term.DisplayText(" Press (%}ENTER}) to Continue ",
                       {.fg = 12, .row = 23, .col = 1, .centre = true, .codes = true});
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
    int row, col;
    bool centre;
    int expectRow, expectStartCol;
  };
  const Case cases[] = {
      {std::string(30, 'x'), 1, 1, 1, 1, 25},   {std::string(79, 'x'), 1, 1, 1, 1, 1},
      {std::string(80, 'x'), 1, 1, 1, 1, 1},    {std::string(81, 'x'), 1, 7, 1, 1, 7},
      {"x", 30, 95, 0, 23, 80},                 {"x", 0, 0, 0, 4, 12},
      {"x", -3, -9, 0, 1, 1},                   {"x", 65537, 65536 + 40, 0, 23, 80},
  };
  for (const auto& c : cases) {
    TerminalRig rig;
    rig.term.cursorRow = 4;
    rig.term.cursorCol = 12;
    rig.term.DisplayText(c.text, {.fg = 7, .row = c.row, .col = c.col, .centre = c.centre});
    const std::string expected =
        E + "[" + std::to_string(c.expectRow) + ";" + std::to_string(c.expectStartCol) + "f";
    EXPECT_EQ(rig.link.Sends().at(0).substr(0, expected.size()), expected) << c.text.size();
    EXPECT_EQ(rig.term.cursorRow, c.expectRow);
    const int end = c.expectStartCol + static_cast<int>(c.text.size());
    EXPECT_EQ(rig.term.cursorCol, end > 80 ? 80 : end);
  }
}

TEST(DisplayText, CaseModes) {
  const std::pair<LetterCase, std::string> cases[] = {{LetterCase::kUpper, "MIXED CASE 9!"},
                                                      {LetterCase::kLower, "mixed case 9!"},
                                                      {LetterCase::kAsGiven, "Mixed Case 9!"}};
  for (const auto& [mode, shown] : cases) {
    TerminalRig rig;
    rig.caller.colour = false;
    rig.term.DisplayText("Mixed ^Case^ 9!",
                         {.fg = 7, .row = 1, .col = 1, .letterCase = mode, .codes = true});
    EXPECT_EQ(rig.link.SentText(), E + "[1;1f" + shown + E + "[0m") << shown;
  }
}

TEST(DisplayText, ALineItsBellAndItsLineEndLeaveInOneWrite) {
  TerminalRig rig;
  rig.term.DisplayText("hi", {.fg = 7, .beep = true, .row = 5, .col = 1, .lineEnd = true});
  ASSERT_EQ(rig.link.Sends().size(), 1u);
  EXPECT_EQ(rig.link.Sends()[0], E + "[5;1f" + E + "[0;37;40mhi" + E + "[0m\a\r\n");
  EXPECT_EQ(rig.term.cursorRow, 6);
  EXPECT_EQ(rig.term.cursorCol, 1);

  // On the last row the extra line end goes in the same write.
  rig.console.SetWindow(1, 23);
  rig.link.ClearSent();
  rig.term.DisplayText("end", {.fg = 7, .row = 23, .col = 1, .lineEnd = true});
  ASSERT_EQ(rig.link.Sends().size(), 1u);
  EXPECT_TRUE(rig.link.Sends()[0].ends_with("end" + E + "[0m\r\n\r\n"));
  EXPECT_EQ(rig.term.cursorRow, 23);
  EXPECT_EQ(rig.console.Cells().Text(22, 1, 3), "end");  // the sysop's window scrolled once
}

TEST(ColourSequence, TablesAndTheMonoRule) {
  const char* const fgParts[16] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;",
                                   "[0;33;", "[0;37;", "[1;30;", "[1;34;", "[1;32;", "[1;36;",
                                   "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  const char* const bgParts[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  TerminalRig rig;
  std::string fgPart, bgPart;
  for (int fg = 0; fg < 16; ++fg) {
    rig.term.ColourSequence(fg, fg % 8, fgPart, bgPart);
    EXPECT_EQ(fgPart, fgParts[fg]) << fg;
    EXPECT_EQ(bgPart, bgParts[fg % 8]) << fg;
  }
  for (int wrong : {-1, 16, 255}) {
    rig.term.ColourSequence(wrong, wrong, fgPart, bgPart);
    EXPECT_EQ(fgPart + bgPart, "[1;37;40m") << wrong;
  }
  rig.term.ColourSequence(7, 8, fgPart, bgPart);
  EXPECT_EQ(bgPart, "40m");
  EXPECT_EQ(rig.term.ColourPrefix(2, 4), E + "[0;32;41m");

  rig.caller.colour = false;
  rig.term.ColourSequence(4, 2, fgPart, bgPart);
  EXPECT_EQ(fgPart + bgPart, "[1;37;40m");
  rig.term.ClearScreen(13);
  EXPECT_EQ(rig.link.SentText(), E + "[1;37;40m" + E + "[2J" + E + "[H");
  EXPECT_EQ(Terminal::ClearBackground(13), 5);
}

TEST(DisplayText, EmptyTextStillPositionsAndResets) {
  TerminalRig rig;
  rig.term.DisplayText("", {.fg = 0, .row = 3, .col = 4});
  EXPECT_EQ(rig.link.SentText(), E + "[3;4f" + E + "[0;30;40m" + E + "[0m");
  EXPECT_EQ(rig.term.cursorCol, 4);
}

TEST(DisplayText, MonoAndPlainCallers) {
  {
    TerminalRig rig;
    rig.caller.colour = false;
    rig.term.DisplayText("Do you wish to continue (^Y/n^) ",
                         {.bg = 5, .row = 2, .col = 1, .codes = true});
    EXPECT_EQ(rig.link.SentText(), E + "[2;1fDo you wish to continue (Y/n) " + E + "[0m");
  }
  {
    TerminalRig rig;
    rig.caller.ansi = false;
    rig.term.cursorCol = 5;
    rig.term.DisplayText("(^Y/n^)", {.bg = 5, .beep = true, .row = 2, .codes = true});
    EXPECT_EQ(rig.link.SentText(), "(Y/n)\a");
    EXPECT_EQ(rig.term.cursorCol, 10);
  }
}

TEST(DisplayText, LocalModeSendsNothingButShowsLocally) {
  TerminalRig rig;
  rig.caller.localMode = true;
  rig.term.DisplayText("hello", {.fg = 10, .beep = true, .row = 3, .col = 1, .lineEnd = true});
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

TEST(ClearScreen, ClearsInTheBackgroundsDarkForm) {
  struct Case {
    int given, used;
    const char* bgPart;
  };
  const Case cases[] = {
      {13, 5, "45m"}, {40, 0, "40m"}, {20, 4, "41m"},
      {27, 3, "46m"}, {3, 3, "46m"},  {-2, -2, "40m"},
  };
  for (const auto& c : cases) {
    TerminalRig rig;
    rig.term.cursorRow = 9;
    rig.term.ClearScreen(c.given);
    EXPECT_EQ(Terminal::ClearBackground(c.given), c.used);
    EXPECT_EQ(rig.link.SentText(), E + "[1;37;" + c.bgPart + E + "[2J" + E + "[H") << c.given;
    EXPECT_EQ(rig.term.cursorRow, 1);
  }
  TerminalRig plain;
  plain.caller.ansi = false;
  plain.term.ClearScreen(0);
  EXPECT_EQ(plain.link.SentText(), "\f");
}

TEST(ClrEol, ErasesTheRestOfTheLineOnBothScreensAndKeepsTheCursor) {
  TerminalRig rig;
  rig.term.DisplayText(std::string(80, 'x'), {.fg = 7, .row = 23, .col = 1});
  rig.term.cursorRow = 5;
  rig.term.cursorCol = 7;
  rig.link.ClearSent();
  rig.term.ClrEol(23, 40);
  ASSERT_EQ(rig.link.Sends().size(), 1u);  // there and back in one write
  EXPECT_EQ(rig.link.SentText(), E + "[23;40f" + E + "[0;30;40m" + E + "[0m" + E +
                                     "[1;37;40m" + E + "[0K" + E + "[5;7f" + E + "[0;30;40m" +
                                     E + "[0m");
  EXPECT_EQ(rig.console.Cells().Text(23, 38, 3), "xx ");
  EXPECT_EQ(rig.term.cursorRow, 5);
  EXPECT_EQ(rig.term.cursorCol, 7);
  rig.link.ClearSent();
  rig.term.ClrEol(24, 1);
  rig.term.ClrEol(1, 81);
  EXPECT_TRUE(rig.link.Sends().empty());

  // A caller without ANSI would see the sequence as text; the sysop's row is
  // still erased.
  rig.caller.ansi = false;
  rig.term.ClrEol(23, 20);
  EXPECT_EQ(rig.link.SentText(), "");
  EXPECT_EQ(rig.console.Cells().Text(23, 18, 3), "xx ");
  EXPECT_EQ(rig.console.Cells().Text(23, 21, 20), std::string(20, ' '));
  EXPECT_EQ(rig.term.cursorRow, 5);
  EXPECT_EQ(rig.term.cursorCol, 7);
}

}  // namespace
}  // namespace zandor
