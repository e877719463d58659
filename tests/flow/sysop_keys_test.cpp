// The sysop's keys while the caller is at a prompt: the input loop hands the
// local keys to the sysop console, and nothing the caller sends gets there.
#include <gtest/gtest.h>

#include <string>

#include "platform/errors.hpp"
#include "platform/shell.hpp"
#include "support/fake_platform.hpp"

namespace zandor {
namespace {

struct CallRig : support::TerminalRig {
  explicit CallRig(int minutes = 30) {
    caller.timeLeft = static_cast<std::int16_t>(minutes);
    caller.securityLevel = 20;
    const LocalTime now = clock.Now();
    caller.startMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    caller.logonMinute = caller.startMinute;
    platform.shell = &shell;
    term.exitHandler = [this](std::string_view mode) { exitMode = std::string(mode); };
    term.StatusLine();
  }
  void Wager() { term.GetInput(1, 180, 15, 5, 5, "Enter Wager (0-100):", 14, 5, 22, 1, 1); }

  FakeShell shell;
  std::string exitMode;
};

TEST(SysopSecurity, CallerBytesOfSysopKeysDoNothing) {
  CallRig rig;
  const std::string nul(1, '\0');
  // What a caller's terminal sends for F5, F8, F10, F9, Home and the arrows,
  // and the DOS forms of the same keys and of Alt-X.
  const std::string terminalForms =
      "\x1b[15~\x1b[19~\x1b[21~\x1b[20~\x1b[1~\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1b[1;5C";
  const std::string dosForms = nul + "?" + nul + "B" + nul + "D" + nul + "C" + nul + "G" + nul +
                               "H" + nul + "P" + nul + "K" + nul + "M" + nul + "-" + nul + "t";
  rig.link.Type(terminalForms + dosForms);
  rig.link.TypeAfter(1000, "\r");
  rig.Wager();

  EXPECT_EQ(rig.shell.Runs(), 0);
  EXPECT_EQ(rig.console.Suspends(), 0);
  EXPECT_EQ(rig.exitMode, "");
  EXPECT_EQ(rig.caller.timeAdjust, 0);
  EXPECT_EQ(rig.caller.minutesLeft, 30);
  EXPECT_EQ(rig.caller.securityLevel, 20);
  EXPECT_TRUE(rig.caller.localDisplay);
  EXPECT_FALSE(rig.term.chatActive);
  EXPECT_FALSE(rig.term.helpLineShown);
  EXPECT_EQ(rig.link.SentText().find("Sysop"), std::string::npos);
  // The bytes were nothing but typing: the printable ones are the answer.
  EXPECT_EQ(rig.term.inputAnswer, "[15~[19~[21~[20~[1~[A[B[C[DOA[1;5C?BDCGHPKM-t");

  // The same rig does answer the sysop's own keyboard.
  rig.console.PressKey(keys::Scan(keys::kUp));
  rig.link.TypeAfter(1000, "\r");
  rig.Wager();
  EXPECT_EQ(rig.caller.minutesLeft, 35);
}

TEST(SysopKeys, DownArrowsUntilTheTimeIsGoneEndTheCall) {
  CallRig rig(11);
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kDown));
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kDown));
  EXPECT_THROW(rig.Wager(), DoorEnd);
  EXPECT_EQ(rig.caller.minutesLeft, 1);
  EXPECT_EQ(rig.exitMode, "Y");
  EXPECT_NE(rig.link.SentText().find("Sorry, but your time has expired!"), std::string::npos);
}

TEST(SysopKeys, F9TwiceClearsTheLocalScreenAndBringsBackOnlyTheStatusRows) {
  CallRig rig;
  rig.term.DisplayText("Your cards", 15, 1, 0, 0, 3, 10, 0, 0, 0, 0);
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF9));
  rig.link.TypeAfter(2000, "12");  // typed while the local screen is off
  rig.console.PressKeyAfter(2000, keys::Scan(keys::kF9));
  rig.link.TypeAfter(2000, "5\r");
  rig.Wager();

  EXPECT_EQ(rig.term.inputAnswer, "125");
  const ScreenCells& s = rig.console.Cells();
  std::string rows;
  for (int row = 1; row <= 23; ++row) rows += s.RowText(row);
  // Only the echo that came after the second F9 is there.
  std::string expected(23 * 80, ' ');
  expected[21 * 80 + 22] = '5';
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(s.Text(25, 60, 9), "HOME=Help");
  EXPECT_EQ(s.Background(24, 40), 7);
  EXPECT_TRUE(rig.caller.localDisplay);
  // The caller saw all of it.
  EXPECT_NE(rig.link.SentText().find("Your cards"), std::string::npos);
  EXPECT_NE(rig.link.SentText().find("1\x1b[0m"), std::string::npos);
}

TEST(SysopKeys, F9OffKeepsTheLocalScreenBlank) {
  CallRig rig;
  rig.term.DisplayText("Your cards", 15, 1, 0, 0, 3, 10, 0, 0, 0, 0);
  rig.caller.authorCredit = "Orrin Vaskel";
  rig.console.PressKey(keys::Scan(keys::kF9));
  // Keys that draw on rows 1, 24 and 25 while the local screen is off.
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kHome));
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF3));
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kCtrlRight));
  rig.link.TypeAfter(31000, "7\r");  // past a status refresh
  rig.Wager();
  EXPECT_FALSE(rig.caller.localDisplay);
  EXPECT_TRUE(rig.caller.printerOn);
  const ScreenCells blank;
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(rig.console.Cells().RowText(row), blank.RowText(row)) << row;
  }
}

}  // namespace
}  // namespace zandor
