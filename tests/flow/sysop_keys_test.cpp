// The sysop's keys while the caller is at a prompt: the input loop hands the
// local keys to the sysop console, and nothing the caller sends gets there.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/screens/questions.hpp"
#include "platform/errors.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_shell.hpp"
#include "support/same_screen.hpp"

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
    term.exitHandler = [this](ExitMode mode) { exitMode = mode; };
    term.StatusLine();
  }
  Answer Wager() { return term.GetInput(WagerQuestion(100)); }

  FakeShell shell;
  std::optional<ExitMode> exitMode;
};

TEST(SysopSecurity, CallerBytesOfSysopKeysDoNothing) {
  Answer answer;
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
  answer = rig.Wager();

  EXPECT_EQ(rig.shell.Runs(), 0);
  EXPECT_EQ(rig.console.Suspends(), 0);
  EXPECT_EQ(rig.exitMode, std::nullopt);
  EXPECT_EQ(rig.caller.timeAdjust, 0);
  EXPECT_EQ(rig.caller.minutesLeft, 30);
  EXPECT_EQ(rig.caller.securityLevel, 20);
  EXPECT_TRUE(rig.caller.localDisplay);
  EXPECT_FALSE(rig.term.ChatActive());
  EXPECT_FALSE(rig.term.HelpLineShown());
  EXPECT_EQ(rig.link.SentText().find("Sysop"), std::string::npos);
  // The bytes were nothing but typing: the printable ones are the answer.
  EXPECT_EQ(answer.text, "[15~[19~[21~[20~[1~[A[B[C[DOA[1;5C?BDCGHPKM-t");

  // The same rig does answer the sysop's own keyboard.
  rig.console.PressKey(keys::Scan(keys::kUp));
  rig.link.TypeAfter(1000, "\r");
  answer = rig.Wager();
  EXPECT_EQ(rig.caller.minutesLeft, 35);
}

TEST(SysopKeys, DownArrowsUntilTheTimeIsGoneEndTheCall) {
  CallRig rig(11);
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kDown));
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kDown));
  EXPECT_THROW(rig.Wager(), DoorEnd);
  EXPECT_EQ(rig.caller.minutesLeft, 1);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
  EXPECT_NE(rig.link.SentText().find("Sorry, but your time has expired!"), std::string::npos);
}

TEST(SysopKeys, F9TwiceBringsBackWhatTheCallerSeesOnTheLocalScreen) {
  CallRig rig;
  support::DrawBoard(rig.term);
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF9));
  rig.link.TypeAfter(2000, "12");  // typed while the local screen is off
  bool blankWhileOff = false;
  rig.term.sysopKeyHandler = [&, inner = rig.term.sysopKeyHandler](int code) {
    if (code == keys::kF9 * 256 && !rig.caller.localDisplay) {
      blankWhileOff = rig.console.Cells().RowText(5) == std::string(80, ' ');
    }
    inner(code);
  };
  rig.console.PressKeyAfter(2000, keys::Scan(keys::kF9));
  rig.link.TypeAfter(2000, "5\r");
  const Answer answer = rig.Wager();

  EXPECT_EQ(answer.text, "125");
  EXPECT_TRUE(blankWhileOff);
  // The board, the prompt and the digits typed while it was off, as the
  // caller has them, colours and all.
  const ScreenCells& local = rig.console.Cells();
  const support::CallerViews caller = support::ViewsOfTheCaller(rig.link);
  EXPECT_TRUE(support::SameRows(caller.clean, local));
  EXPECT_EQ(local.Text(22, 1, 24), "Enter Wager (0- 100):125");
  EXPECT_EQ(local.Text(5, 50, 15), "Credits.....100");
  EXPECT_EQ(local.Background(3, 4), 7);
  EXPECT_EQ(caller.repaints, 0) << "the caller's screen never changed";
  EXPECT_EQ(local.Text(25, 60, 9), "HOME=Help");
  EXPECT_EQ(local.Background(24, 40), 7);
  EXPECT_TRUE(rig.caller.localDisplay);
}

TEST(SysopKeys, F9OnInLocalModeBringsBackTheBoardTheGameDrew) {
  CallRig rig;
  rig.caller.localMode = true;
  support::DrawBoard(rig.term);
  const ScreenCells before = rig.console.Cells();
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF9));
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF9));
  rig.console.PressKeyAfter(1000, "\r");
  rig.Wager();
  EXPECT_TRUE(rig.link.Sends().empty());
  EXPECT_TRUE(support::SameRows(before, rig.console.Cells(), 1, 21));
  EXPECT_EQ(rig.console.Cells().Text(22, 1, 21), "Enter Wager (0- 100):");
}

TEST(SysopKeys, F6RedrawsBothScreensFromWhatTheCallerWasSent) {
  CallRig rig;
  support::DrawBoard(rig.term);
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kHome));
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF6));
  rig.link.Type("3");
  rig.link.TypeAfter(3000, "0\r");
  // Something wrote over the local screen, status rows included.
  rig.term.sysopKeyHandler = [&, inner = rig.term.sysopKeyHandler](int code) {
    if (code == keys::kF6 * 256) rig.console.Write("\x1b[5;45H\x1b[1;31;42mnoise\x1b[25;1Hnoise");
    inner(code);
  };
  const Answer answer = rig.Wager();

  EXPECT_EQ(answer.text, "30");
  const support::CallerViews caller = support::ViewsOfTheCaller(rig.link);
  ASSERT_EQ(caller.repaints, 1);
  EXPECT_TRUE(support::SameRows(caller.cleanAtRepaint, caller.noisyAtRepaint));
  EXPECT_EQ(caller.noisyAtRepaint.CursorRow(), caller.cleanAtRepaint.CursorRow());
  EXPECT_EQ(caller.noisyAtRepaint.CursorCol(), caller.cleanAtRepaint.CursorCol());
  EXPECT_TRUE(support::SameRows(caller.clean, caller.noisy));
  const ScreenCells& local = rig.console.Cells();
  EXPECT_TRUE(support::SameRows(caller.clean, local));
  // The help rows the sysop had asked for are back, not the status.
  EXPECT_TRUE(rig.term.HelpLineShown());
  EXPECT_EQ(local.RowText(25).substr(0, 33), " F3=Print[N] F4=Page[N] F5=Shell ");
}

TEST(SysopKeys, F9OffKeepsTheLocalScreenBlank) {
  CallRig rig;
  rig.term.DisplayText("Your cards", {.bg = 1, .row = 3, .col = 10});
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
