// The sysop's chat and shell interrupting a question, and the question
// going on afterwards.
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

constexpr std::int64_t kMinute = 60 * 1000;

struct CallRig : support::EndingRig {
  CallRig() { term.DisplayText("Your hand: the 4 and the Queen", {.bg = 1, .row = 5, .col = 10}); }
  Answer Wager(std::int32_t answerTime = kAnswerSeconds) {
    return term.GetInput(WagerQuestion(100, answerTime));
  }
  bool Sent(std::string_view text) const {
    return link.SentText().find(text) != std::string::npos;
  }
  // Rows 1 to 23 of the local screen.
  std::string Rows() const {
    std::string rows;
    for (int row = 1; row <= 23; ++row) rows += console.Cells().RowText(row) + "\n";
    return rows;
  }
};

TEST(SysopChat, TwoWayChatGivesItsTimeBackAndTheQuestionGoesOn) {
  CallRig rig;
  rig.link.Type("1");
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF10));
  // Both sides type, never idle long enough for the keyboard time-out.
  rig.link.TypeAfter(kMinute, "Hello sysop\r");
  rig.console.PressKeyAfter(2 * kMinute, "H");
  rig.console.PressKeys("i there\r");
  for (int i = 0; i < 3; ++i) rig.link.TypeAfter(150 * 1000, "more\r");  // 3.5 to 8.5 minutes
  rig.console.PressKeyAfter(8 * kMinute, "\x1b");                       // ten minutes in
  rig.console.PressKeyAfter(1000, "\r");  // the pause after the chat
  rig.link.TypeAfter(95 * 1000, "5\r");    // before the next status refresh

  const std::int64_t begin = rig.clock.MonotonicMs();
  const Answer answer = rig.Wager(0);
  EXPECT_GE(rig.clock.MonotonicMs() - begin, 10 * kMinute);

  EXPECT_EQ(answer.text, "15");
  EXPECT_EQ(rig.caller.timeAdjust, -10);
  EXPECT_EQ(rig.caller.minutesLeft, 60);
  EXPECT_FALSE(rig.term.ChatActive());
  EXPECT_EQ(rig.exitMode, std::nullopt);
  EXPECT_TRUE(rig.Sent("Sysop CHAT active at 14:05"));
  EXPECT_TRUE(rig.Sent("Sysop CHAT ended at 14:15"));
  // Each side's typing reaches the caller in bright green.
  EXPECT_TRUE(rig.Sent("\x1b[1;32;40mH\x1b[0m"));
  EXPECT_TRUE(rig.Sent("\x1b[1;32;40mo\x1b[0m"));
  // Repainted: the hand and the prompt with the digit typed before the chat.
  const std::string rows = rig.Rows();
  EXPECT_NE(rows.find("Your hand: the 4 and the Queen"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Enter Wager (0- 100):15"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("CHAT"), std::string::npos) << rows;
}

TEST(SysopChat, AChatAcrossMidnightGivesItsTimeBackAndOutlastsTheQuestion) {
  CallRig rig;
  rig.clock.Set(LocalTime{2026, 12, 22, 23, 55, 0, 0});
  rig.caller.startMinute = 23 * 60 + 50;
  rig.caller.logonMinute = rig.caller.startMinute;
  rig.term.StatusLine();
  ASSERT_EQ(rig.caller.minutesLeft, 55);
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF10));
  for (int i = 0; i < 4; ++i) rig.link.TypeAfter(2 * kMinute, "still here\r");
  rig.console.PressKeyAfter(10 * kMinute, "\x1b");  // 00:05
  rig.console.PressKeyAfter(1000, "\r");            // the pause after the chat

  const Answer answer = rig.Wager(180);
  EXPECT_TRUE(rig.Sent("Sysop CHAT active at 23:55"));
  EXPECT_TRUE(rig.Sent("Sysop CHAT ended at 00:05"));
  EXPECT_EQ(rig.caller.timeAdjust, -10);
  EXPECT_EQ(rig.caller.minutesLeft, 55);
  // Ten minutes are far more than the question allowed.
  EXPECT_TRUE(answer.TimedOut());
  EXPECT_EQ(rig.exitMode, std::nullopt);
}

TEST(SysopChat, ChatLinesShowOnTheLocalScreenWhileItRuns) {
  CallRig rig;
  std::string duringChat;
  rig.console.PressKey(keys::Scan(keys::kF10));
  rig.link.TypeAfter(1000, "\x1b");  // only the sysop's Esc ends a chat
  rig.link.TypeAfter(1000, "Hello sysop\r");
  rig.console.PressKeyAfter(3000, "\x1b");
  rig.console.PressKeyAfter(1000, "\r");
  rig.link.TypeAfter(3000, "7\r");
  // A status refresh during the chat would redraw rows 24 and 25 only; the
  // chat itself is what rows 1 to 3 hold just before the Esc.
  rig.term.sysopKeyHandler = [&rig, &duringChat, inner = rig.term.sysopKeyHandler](int code) {
    if (code == 27) duringChat = rig.Rows();
    inner(code);
  };
  const Answer answer = rig.Wager(0);
  EXPECT_EQ(duringChat.substr(0, 81), "Sysop CHAT active at 14:05" + std::string(54, ' ') + "\n");
  EXPECT_EQ(duringChat.substr(2 * 81, 11), "Hello sysop");
  EXPECT_EQ(answer.text, "7");
}

TEST(SysopChat, LocalDisplayOffIsSwitchedOnForTheChatAndOffAfter) {
  CallRig rig;
  rig.console.PressKey(keys::Scan(keys::kF9));
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF10));
  rig.console.PressKeyAfter(1000, "\x1b");
  rig.console.PressKeyAfter(1000, "\r");
  rig.link.TypeAfter(4000, "7\r");
  const Answer answer = rig.Wager(0);
  EXPECT_FALSE(rig.caller.localDisplay);
  // The chat's screen was cleared again, and the repaint went to the caller only.
  std::string blank;
  for (int row = 1; row <= 23; ++row) blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(rig.Rows(), blank);
  EXPECT_TRUE(rig.Sent("Sysop CHAT ended at"));
  EXPECT_EQ(answer.text, "7");
}

// With the local display off, or switched off and on again (which leaves the
// local screen blank but for what came after), what the caller gets back
// after a chat or the shell is still the board as the caller last saw it; a
// local screen that is on shows the same.
TEST(SysopChatShell, TheCallerGetsTheBoardBackWhateverTheLocalDisplayShowed) {
  Answer answer;
  struct Case {
    const char* what;
    int f9Presses;
    int scan;
    bool chat;
  };
  const Case cases[] = {{"F9 twice, chat", 2, keys::kF10, true},
                        {"F9 twice, shell", 2, keys::kF5, false},
                        {"F9 off, chat", 1, keys::kF10, true},
                        {"F9 off, shell", 1, keys::kF5, false}};
  for (const Case& k : cases) {
    CallRig rig;
    FakeShell shell(rig.clock, kMinute);
    rig.platform.shell = &shell;
    support::DrawBoard(rig.term);
    rig.link.Type("1");
    rig.link.TypeAfter(2 * kMinute, "\r");  // once the chat or the shell is over
    for (int i = 0; i < k.f9Presses; ++i) rig.console.PressKeyAfter(1000, keys::Scan(keys::kF9));
    rig.console.PressKeyAfter(1000, keys::Scan(k.scan));
    if (k.chat) rig.console.PressKeyAfter(1000, "\x1b");
    rig.console.PressKeyAfter(1000, "\r");  // the pause after it
    ScreenCells atF9;
    bool seen = false;
    rig.term.sysopKeyHandler = [&, inner = rig.term.sysopKeyHandler](int code) {
      if (code == keys::kF9 * 256 && !seen) atF9 = support::ViewsOfTheCaller(rig.link).clean;
      seen = seen || code == keys::kF9 * 256;
      inner(code);
    };
    answer = rig.Wager();

    EXPECT_EQ(answer.text, "1") << k.what;
    EXPECT_TRUE(rig.Sent(k.chat ? "Sysop CHAT ended" : "I'm back.")) << k.what;
    EXPECT_EQ(atF9.Text(22, 1, 22), "Enter Wager (0- 100):1") << k.what;
    EXPECT_TRUE(support::SameRows(atF9, support::ViewsOfTheCaller(rig.link).clean)) << k.what;
    EXPECT_EQ(rig.caller.localDisplay, k.f9Presses == 2) << k.what;
    if (rig.caller.localDisplay) {
      EXPECT_TRUE(support::SameRows(atF9, rig.console.Cells())) << k.what;
    } else {
      EXPECT_TRUE(support::SameRows(ScreenCells(), rig.console.Cells(), 1, 25)) << k.what;
    }
  }
}

TEST(SysopShell, ShellRunsOnASuspendedConsoleAndTheQuestionGoesOn) {
  CallRig rig;
  // Five minutes in the shell: longer than the keyboard time-out allows.
  FakeShell shell(rig.clock, 5 * kMinute);
  rig.platform.shell = &shell;
  int suspendsDuringRun = -1;
  shell.duringRun = [&] { suspendsDuringRun = rig.console.Suspends(); };
  rig.link.Type("1");
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF5));
  rig.console.PressKeyAfter(1000, "\r");  // the pause after the shell
  rig.link.TypeAfter(6 * kMinute, "2\r");

  const Answer answer = rig.Wager(0);
  EXPECT_EQ(shell.Runs(), 1);
  EXPECT_EQ(suspendsDuringRun, 1);
  EXPECT_EQ(rig.exitMode, std::nullopt);
  EXPECT_EQ(answer.text, "12");
  EXPECT_TRUE(rig.Sent("Sysop has exited to DOS ..."));
  EXPECT_TRUE(rig.Sent("I'm back. Thanks for waiting!"));
  const std::string rows = rig.Rows();
  EXPECT_NE(rows.find("Your hand: the 4 and the Queen"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Enter Wager (0- 100):12"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("I'm back"), std::string::npos) << rows;
  // The caller's cursor went back to the end of the interrupted answer
  // before the "2" was echoed there.
  EXPECT_TRUE(rig.Sent("\x1b[22;23f\x1b[1;37;40m\x1b[0m"));
  EXPECT_TRUE(rig.Sent("\x1b[22;23f\x1b[1;37;45m2\x1b[0m"));
}

TEST(SysopShell, AShellLongerThanTheAnswerTimeTimesTheQuestionOut) {
  CallRig rig;
  FakeShell shell(rig.clock, 200 * 1000);
  rig.platform.shell = &shell;
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF5));
  rig.console.PressKeyAfter(1000, "\r");
  const Answer answer = rig.Wager(180);
  EXPECT_EQ(shell.Runs(), 1);
  EXPECT_TRUE(answer.TimedOut());
  EXPECT_EQ(rig.exitMode, std::nullopt);
}

TEST(SysopShell, TheSysopCanDropTheCallAfterTheShell) {
  CallRig rig;
  FakeShell shell(rig.clock, kMinute);
  rig.platform.shell = &shell;
  rig.console.PressKey(keys::Scan(keys::kF5));
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF8));  // at the pause after it
  EXPECT_THROW(rig.Wager(0), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
}

}  // namespace
}  // namespace zandor
