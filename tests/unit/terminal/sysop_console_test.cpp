#include "terminal/sysop_console.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/errors.hpp"
#include "platform/shell.hpp"
#include "support/fake_platform.hpp"
#include "support/same_screen.hpp"

namespace zandor {
namespace {

// OnKey takes one int for both kinds of key. Ordinary characters lie below 256, while an extended
// key has its scan code in the next byte up, so scan 72 becomes 18432 and cannot be mistaken for a
// character.
constexpr int Extended(int scan) { return scan * 256; }

// A call with 30 minutes left whose door end is recorded.
struct SysopRig : support::EndingRig {
  SysopRig() {
    caller.timeLeft = 30;
    caller.securityLevel = 20;
    term.StatusLine();
  }
  void Key(int scan) { sysop.OnKey(Extended(scan)); }
  const ScreenCells& Screen() const { return console.Cells(); }

  SysopConsole& sysop = term.sysopConsole();
};

TEST(SysopKeys, TimeAndLevelArrowsShowAtOnce) {
  struct Case {
    int scan;
    int timeAdjust;
    int level;
    const char* minutesShown;
  };
  // Each key is pressed twice. timeAdjust is taken off the time left, so Up lowers it by 5 a
  // press: 30 - (-10) shows 40. The level moves by one a press, from 20 to 18 or 22.
  const Case cases[] = {{keys::kUp, -10, 20, " 40"},
                        {keys::kDown, 10, 20, " 20"},
                        {keys::kLeft, 0, 18, " 30"},
                        {keys::kRight, 0, 22, " 30"}};
  for (const Case& k : cases) {
    SysopRig rig;
    rig.Key(k.scan);
    rig.Key(k.scan);
    EXPECT_EQ(rig.caller.timeAdjust, k.timeAdjust) << k.scan;
    EXPECT_EQ(rig.caller.securityLevel, k.level) << k.scan;
    EXPECT_EQ(rig.Screen().Text(25, 71, 3), k.minutesShown) << k.scan;
    EXPECT_EQ(rig.Screen().Text(25, 15, 10), "Sec(0)=" + std::to_string(k.level) + " ") << k.scan;
    EXPECT_TRUE(rig.link.Sends().empty()) << "the caller sees nothing of the status rows";
  }
}

TEST(SysopKeys, LevelKeysKeepTheBbsesFullRange) {
  struct Case {
    std::int32_t level;
    int scan;
    std::int32_t after;
  };
  // 40000 does not fit in 16 bits, so the level has to be kept in 32. At either end of the 32-bit
  // range the press is dropped, since one step more would overflow.
  const Case cases[] = {{40000, keys::kRight, 40001},
                        {-40000, keys::kLeft, -40001},
                        {INT32_MAX, keys::kRight, INT32_MAX},
                        {INT32_MIN, keys::kLeft, INT32_MIN}};
  for (const Case& k : cases) {
    SysopRig rig;
    rig.caller.securityLevel = k.level;
    rig.Key(k.scan);
    EXPECT_EQ(rig.caller.securityLevel, k.after) << k.level;
  }
  SysopRig rig;
  rig.caller.securityLevel = 40000;
  rig.Key(keys::kRight);
  // All five digits show: twelve characters from column 15 end at column 26, just before "Times
  // On" at 27.
  EXPECT_EQ(rig.Screen().Text(25, 15, 12), "Sec(0)=40001");
}

TEST(SysopKeys, HomeTogglesTheHelpRowsForEachKindOfDropFile) {
  const std::string arrows = "\x1e\x1f\x10\x11";  // one set of triangles
  struct Case {
    int dropFileType;
    std::string row24;
  };
  const Case cases[] = {
      {0, std::string("7  ") + arrows[0] + " = Add Time     " + arrows[1] +
              " = Subtract Time     " + arrows[2] + " = Add Level     " + arrows[3] +
              " = Subtract Level  "},
      {2, std::string("7 ALT-N = NEXT   ALT-X = DOS    ") + arrows[0] + " = Time+   " + arrows[1] +
              " = Time-   " + arrows[2] + " = Level+   " + arrows[3] + " = Level- "},
  };
  for (const Case& k : cases) {
    SysopRig rig;
    rig.caller.nodeNumber = 7;
    rig.caller.dropFileType = static_cast<std::int16_t>(k.dropFileType);
    rig.term.DisplayText("game text", {.fg = 7, .row = 5, .col = 3});
    rig.Key(keys::kHome);
    EXPECT_TRUE(rig.term.HelpLineShown());
    EXPECT_EQ(rig.Screen().RowText(24), k.row24);
    EXPECT_EQ(rig.Screen().RowText(25),
              " F3=Print[N] F4=Page[N] F5=Shell F6=Redraw F7=Alarm[N] F8=Dump F9=Local F10=Chat");
    EXPECT_EQ(rig.Screen().Foreground(24, 1), 14);
    EXPECT_EQ(rig.Screen().Background(24, 1), 4);
    EXPECT_EQ(rig.Screen().Background(25, 40), 7);
    EXPECT_EQ(rig.Screen().ScrollBottom(), 23);
    EXPECT_EQ(rig.Screen().CursorRow(), 5);
    EXPECT_EQ(rig.Screen().CursorCol(), 12);

    rig.Key(keys::kHome);
    EXPECT_FALSE(rig.term.HelpLineShown());
    EXPECT_EQ(rig.Screen().Text(25, 60, 9), "HOME=Help");
  }
}

TEST(SysopKeys, MarkKeysFlipTheirFlagAndShowItInTheHelpRows) {
  struct Case {
    int scan;
    bool CallerInfo::*flag;
    int column;
  };
  const Case cases[] = {{keys::kF3, &CallerInfo::printerOn, 11},
                        {keys::kF4, &CallerInfo::pageBell, 22},
                        {keys::kF7, &CallerInfo::callerAlarm, 53}};
  for (const Case& k : cases) {
    SysopRig rig;
    rig.Key(k.scan);  // from the status rows
    EXPECT_TRUE(rig.caller.*k.flag) << k.scan;
    EXPECT_TRUE(rig.term.HelpLineShown());
    EXPECT_EQ(rig.Screen().Text(25, k.column, 1), "Y") << k.scan;
    rig.Key(k.scan);  // already on the help rows: they stay, with the new mark
    EXPECT_FALSE(rig.caller.*k.flag) << k.scan;
    EXPECT_TRUE(rig.term.HelpLineShown());
    EXPECT_EQ(rig.Screen().Text(25, k.column, 1), "N") << k.scan;
  }
}

TEST(SysopKeys, AltXAndAltNToggleTheSysopFlagOfPcboardDropFilesOnly) {
  SysopRig rig;
  rig.caller.dropFileType = 1;
  rig.caller.sysopFlag = "X";
  rig.Key(keys::kAltN);
  // A press of the other key replaces the mark; a press of the same key turns it into a space, not
  // an empty string.
  EXPECT_EQ(rig.caller.sysopFlag, "N");
  EXPECT_EQ(rig.Screen().Text(24, 74, 1), "N");
  EXPECT_TRUE(rig.Screen().Blinking(24, 74));
  rig.Key(keys::kAltN);
  EXPECT_EQ(rig.caller.sysopFlag, " ");
  rig.Key(keys::kAltX);
  EXPECT_EQ(rig.caller.sysopFlag, "X");
  rig.Key(keys::kAltX);
  EXPECT_EQ(rig.caller.sysopFlag, " ");

  // With this kind of drop file both keys must leave the flag alone.
  SysopRig other;
  other.caller.dropFileType = 3;
  other.caller.sysopFlag = "X";
  other.Key(keys::kAltN);
  other.Key(keys::kAltX);
  EXPECT_EQ(other.caller.sysopFlag, "X");
}

TEST(SysopKeys, KeysWithNothingToDoChangeNothing) {
  SysopRig rig;
  rig.term.DisplayText("game text", {.fg = 7, .row = 5, .col = 3});
  const ScreenCells before = rig.Screen();
  const std::size_t sends = rig.link.Sends().size();
  const CallerInfo record = rig.caller;

  rig.sysop.OnKey(27);                       // Esc outside a chat
  rig.sysop.OnKey('x');                      // an ordinary key
  rig.Key(keys::kF1);                        // not a sysop key
  rig.Key(keys::kF5);                        // a shell key without a shell

  EXPECT_TRUE(rig.Screen() == before);
  EXPECT_EQ(rig.link.Sends().size(), sends);
  EXPECT_EQ(rig.caller.timeAdjust, record.timeAdjust);
  EXPECT_EQ(rig.caller.securityLevel, record.securityLevel);
  EXPECT_EQ(rig.caller.localDisplay, record.localDisplay);
  EXPECT_EQ(rig.console.Suspends(), 0);
  EXPECT_EQ(rig.exitMode, std::nullopt);
}

TEST(SysopKeys, F8DropsTheCallerWithGoodbye) {
  SysopRig rig;
  EXPECT_THROW(rig.Key(keys::kF8), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
}

TEST(SysopKeys, CtrlRightShowsTheAuthorCreditOnTheLocalScreenOnly) {
  SysopRig rig;
  rig.caller.authorCredit = "Orrin Vaskel";
  rig.term.DisplayText("Enter Wager (0-100):", {.fg = 14, .bg = 5, .row = 22, .col = 1});
  rig.link.ClearSent();
  // The prompt was drawn in 14 on 5. Changing the console's colour here shows that the credit
  // takes whatever colour is current.
  rig.console.SetColour(10, 1);
  rig.Key(keys::kCtrlRight);
  EXPECT_EQ(rig.Screen().Text(1, 1, 12), "Orrin Vaskel");
  EXPECT_EQ(rig.Screen().Foreground(1, 1), 10);
  EXPECT_EQ(rig.Screen().Background(1, 1), 1);
  EXPECT_TRUE(rig.link.Sends().empty());
  EXPECT_EQ(rig.term.cursorRow, 22);
  // The prompt's twenty characters from column 1 left the cursor at 21, where the caller's typing
  // goes on.
  EXPECT_EQ(rig.term.cursorCol, 21);
  EXPECT_EQ(rig.Screen().CursorRow(), 22);
  EXPECT_EQ(rig.Screen().CursorCol(), 21);
}

TEST(StatusRows, EachFieldInItsFormAndColumn) {
  struct Case {
    const char* what;
    std::function<void(CallerInfo&)> set;
    int row;
    int col;
    std::string shown;
  };
  const Case cases[] = {
      {"one-digit times on", [](CallerInfo& c) { c.timesOn = 5; }, 25, 27,
       "Times On= 5   Up:Dn=0:0 "},
      {"two digits", [](CallerInfo& c) { c.timesOn = 42; }, 25, 27, "Times On=42  Up:Dn=0:0 "},
      {"three digits", [](CallerInfo& c) { c.timesOn = 999; }, 25, 27,
       "Times On=999  Up:Dn=0:0 "},
      {"five digits grouped", [](CallerInfo& c) { c.timesOn = 12345; }, 25, 27,
       "Times On=12,345  Up:Dn=0:0 "},
      {"four-digit minutes used a column further left",
       [](CallerInfo& c) { c.logonMinute = static_cast<std::int16_t>(c.startMinute + 440); }, 24,
       69, " 1000 "},
      {"no ANSI", [](CallerInfo& c) { c.ansi = false; }, 25, 1, "A ("},
      {"error correction of a remote call",
       [](CallerInfo& c) { c.errorCorrected = true; }, 24, 1, "0 (38400E) JOHN"},
      {"no error correction mark on a local call",
       [](CallerInfo& c) {
         c.errorCorrected = true;
         c.localMode = true;
       },
       24, 1, "0 (38400) JOHN"},
      {"a long name is cut a blank before the title",
       [](CallerInfo& c) { c.fullName = std::string(40, 'N'); }, 24, 29, "N Zandor Cards 1.11 "},
      {"a long speed still pushes the title two columns past the name",
       [](CallerInfo& c) { c.baudRate = LineRate::Speed(std::string(40, '9')); }, 24, 44,
       ")   Zandor Cards"},
      // A drop file's name with a line feed and a clear-screen sequence in it.
      {"control bytes in a name", [](CallerInfo& c) { c.fullName = "EVIL\n\x1b[2J\a"; }, 24, 11,
       "EVIL  [2J  "},
  };
  for (const Case& k : cases) {
    SysopRig rig;
    rig.term.DisplayText("game text", {.fg = 7, .row = 5, .col = 3});
    k.set(rig.caller);
    rig.term.StatusLine();
    EXPECT_EQ(rig.Screen().Text(k.row, k.col, static_cast<int>(k.shown.size())), k.shown)
        << k.what;
    EXPECT_EQ(rig.Screen().Text(5, 3, 9), "game text") << k.what;
    EXPECT_EQ(rig.Screen().Text(25, 60, 9), "HOME=Help") << k.what;
  }
}

// What an ANSI terminal on the caller's side shows of everything sent.
ScreenCells CallerScreen(const FakeLink& link) {
  ScreenCells screen;
  // Replays what was sent since the last ClearSent, so a test must clear the record just before
  // the step it looks at.
  screen.Feed(link.SentText());
  return screen;
}

TEST(RestoreScreen, RepaintsBothScreensInRunsOfEqualColour) {
  SysopRig rig;
  // With codes on, the carets are not printed: they switch the colour for "Cards".
  rig.term.DisplayText("Zandor ^Cards^", {.fg = 14, .bg = 1, .row = 1, .col = 1, .codes = true});
  rig.term.DisplayText("blinking", {.fg = 12, .blink = true, .row = 12, .col = 70});
  // A full bottom row is the hard case, as a line end after its last column would scroll the
  // screen.
  rig.term.DisplayText(std::string(80, '\xdb'), {.fg = 2, .row = 23, .col = 1});
  rig.term.cursorRow = 12;
  rig.term.cursorCol = 1;
  const ScreenCells saved = rig.sysop.SaveScreen();

  rig.term.ClearScreen(0);
  rig.term.DisplayText("something else", {.fg = 7, .row = 1, .col = 1});
  // Without this the replay would contain the first drawing too and could look right even if the
  // repaint sent nothing.
  rig.link.ClearSent();
  rig.sysop.RestoreScreen(saved);

  const ScreenCells caller = CallerScreen(rig.link);
  // The comparison stops at 23 because the two rows below are not part of the caller's screen.
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(rig.Screen().At(row, col), saved.At(row, col)) << row << "," << col;
      ASSERT_EQ(caller.At(row, col), saved.At(row, col)) << row << "," << col;
    }
  }
  EXPECT_TRUE(rig.Screen().Blinking(12, 70));
  // One colour per run: "Zandor " in yellow on blue goes out whole, then
  // the colour changes for "Cards".
  const std::string sent = rig.link.SentText();
  // Each run starts with a 0, which resets brightness and blinking left from the run before it.
  EXPECT_NE(sent.find("\x1b[1;1H\x1b[0;1;33;44mZandor \x1b[0;1;31;44mCards"),
            std::string::npos);
  // Row 23 ends without a line end: nothing scrolls on either screen.
  EXPECT_FALSE(sent.ends_with("\r\n"));
  // The row follows the repaint, not the 12 the terminal held when the copy was taken.
  EXPECT_EQ(rig.term.cursorRow, 23);
  // The status rows are the door's own, not the saved copy.
  EXPECT_EQ(rig.Screen().Text(25, 60, 9), "HOME=Help");
}

TEST(RestoreScreen, ACallerWithoutAnsiGetsTheTextDownToTheCursor) {
  SysopRig rig;
  rig.caller.ansi = false;
  rig.term.ClearScreen(0);
  rig.term.DisplayText("Zandor Cards", {.fg = 14, .bg = 1, .lineEnd = true});
  // Eighty characters fill row 2 without a line end, so the prompt after them starts on row 3.
  rig.term.DisplayText(std::string(80, '='), {.fg = 7});
  rig.term.DisplayText("Enter Wager (0-100): ", {.fg = 14, .bg = 5});
  const ScreenCells saved = rig.sysop.SaveScreen();
  rig.term.ClearScreen(0);
  rig.term.DisplayText("Sysop CHAT ended", {.lineEnd = true});
  rig.link.ClearSent();
  rig.sysop.RestoreScreen(saved);

  const std::string sent = rig.link.SentText();
  // A form feed clears the screen of a caller who cannot take the ANSI sequence.
  ASSERT_TRUE(sent.starts_with("\f")) << sent;
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << "ANSI to a terminal without it";
  ScreenCells caller;
  caller.Feed(sent.substr(1));
  EXPECT_TRUE(support::SameRows(saved, caller));
  EXPECT_EQ(caller.CursorRow(), 3);
  // The prompt has 21 characters with its trailing space, so typing goes on at column 22.
  EXPECT_EQ(caller.CursorCol(), 22);
  // The terminal's own record of the caller's screen has to match as well.
  EXPECT_TRUE(support::SameRows(saved, rig.term.CallerScreen()));
}

}  // namespace
}  // namespace zandor
