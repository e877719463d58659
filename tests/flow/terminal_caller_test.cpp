// A scripted caller at the door's prompts, on the fake clock: the limits of
// the time watch as the input loop meets them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "game/screens/questions.hpp"
#include "platform/errors.hpp"
#include "support/fake_platform.hpp"
#include "support/same_screen.hpp"

namespace zandor {
namespace {

struct CallRig : support::TerminalRig {
  explicit CallRig(LocalTime start = LocalTime{1994, 3, 12, 14, 5, 9, 0}) {
    clock.Set(start);
    caller.startMinute = static_cast<std::int16_t>(start.hour * 60 + start.minute);
    caller.logonMinute = caller.startMinute;
    term.exitHandler = [this](ExitMode mode) { exitMode = mode; };
    term.StatusLine();
  }
  // The instructions question: one key, three minutes to answer.
  Answer AskInstructions() { return term.GetInput(kInstructionsQuestion.style); }
  // The page prompt of a screen file: no time limit of its own.
  Answer AskForAPage() { return term.ContinueOrExit(); }
  std::optional<ExitMode> exitMode;
};

TEST(IdleCaller, KeyboardTimeoutEndsTheCallAfter241Seconds) {
  CallRig rig;
  const std::int64_t begin = rig.clock.MonotonicMs();
  EXPECT_THROW(rig.AskForAPage(), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
  // 241 seconds idle (the port re-opens lie inside them), then the message
  // stays three timer "seconds".
  const std::int64_t endedAfter = rig.clock.MonotonicMs() - begin;
  EXPECT_GE(endedAfter, 241000 + 2965);
  EXPECT_LE(endedAfter, 242000 + 2965);
  EXPECT_NE(rig.link.SentText().find("Keyboard timeout after 4.0 minutes . . .\x1b[0m\a"),
            std::string::npos);
  // On the way the port was re-opened in both idle windows and the call went on.
  EXPECT_GE(rig.link.Opens(), 2);
  EXPECT_TRUE(rig.link.CarrierHandlerSet());
}

TEST(IdleCaller, AQuestionAskedAgainAfterItsTimeOutStillEndsTheCall) {
  Answer answer;
  CallRig rig;
  const std::int64_t begin = rig.clock.MonotonicMs();
  // 180 seconds a question, shorter than the 240-second keyboard time-out.
  EXPECT_THROW(
      for (int asked = 0; asked < 10; ++asked) {
        answer = rig.AskInstructions();
        ASSERT_TRUE(answer.TimedOut());
      },
      DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
  EXPECT_LE(rig.clock.MonotonicMs() - begin, 242000 + 2965);
  EXPECT_NE(rig.link.SentText().find("Keyboard timeout after 4.0 minutes"), std::string::npos);

  // A question answered in time starts the count afresh for the next one.
  CallRig answered;
  answered.link.TypeAfter(170000, "n");
  answer = answered.AskInstructions();
  EXPECT_EQ(answer.text, "n");
  answer = answered.AskInstructions();
  EXPECT_TRUE(answer.TimedOut());
  EXPECT_EQ(answered.exitMode, std::nullopt);
}

TEST(IdleCaller, AKeyNowAndThenFromEitherSideKeepsTheCallGoing) {
  Answer answer;
  CallRig rig;
  for (int i = 0; i < 5; ++i) rig.link.TypeAfter(200000, "x");  // not one at the page prompt
  rig.link.TypeAfter(200000, "\r");
  answer = rig.term.GetInput();
  EXPECT_EQ(answer.text, "xxxxx");
  EXPECT_EQ(rig.exitMode, std::nullopt);

  // A sysop key that types nothing (Home shows the key help) counts too.
  rig.console.PressKeyAfter(200000, keys::Scan(keys::kHome));
  rig.link.TypeAfter(400000, "\r");
  answer = rig.AskForAPage();
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(rig.exitMode, std::nullopt);
}

TEST(IdleCaller, AWaitAcrossMidnightStillTimesOut) {
  CallRig rig(LocalTime{1994, 3, 12, 23, 58, 30, 0});
  EXPECT_THROW(rig.AskForAPage(), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
  const LocalTime ended = rig.clock.Now();
  EXPECT_EQ(ended.day, 13);
  EXPECT_EQ(ended.hour, 0);
  EXPECT_LT(ended.minute, 4);  // not a day later
}

TEST(IdleCaller, AnUnansweredQuestionTimesOutAcrossMidnight) {
  CallRig rig(LocalTime{1994, 3, 12, 23, 59, 0, 0});
  const Answer answer = rig.AskInstructions();
  EXPECT_TRUE(answer.TimedOut());
  const LocalTime now = rig.clock.Now();
  EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, 121);
  EXPECT_EQ(rig.exitMode, std::nullopt);
}

TEST(IdleCaller, TimeRunsOutWhileTheCallerThinks) {
  CallRig rig;
  rig.caller.localMode = true;
  rig.caller.baudRate = LineRate::Local();
  rig.caller.timeLeft = 3;
  rig.term.StatusLine();
  const std::int64_t begin = rig.clock.MonotonicMs();
  EXPECT_THROW(rig.AskForAPage(), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
  EXPECT_NE(rig.console.Cells().RowText(22).find("Sorry, but your time has expired!"),
            std::string::npos);
  // The status refresh at 14:07:00 counts two minutes in the door; the next
  // pass's time watch ends the call.
  EXPECT_EQ(rig.clock.MonotonicMs() - begin, 112000);
}

// Line noise on the caller's terminal, then Ctrl-R at a question or at a
// pause: the door repaints the caller's screen, the cursor where the answer
// goes on, and the key itself is no part of the answer.
TEST(GarbledCaller, CtrlRRepaintsTheScreenWhereverTheDoorWaitsForAKey) {
  struct Case {
    const char* what;
    std::function<Answer(Terminal&)> wait;
    std::string before;
    std::string after;
    std::string answer;
  };
  const Case cases[] = {
      {"the wager", [](Terminal& t) { return t.GetInput(WagerQuestion(100)); }, "1", "2", "12"},
      {"the pause", [](Terminal& t) { return t.PressEnter(); }, "", "", ""},
      {"the page prompt", [](Terminal& t) { return t.ContinueOrExit(); }, "", "e", "e"},
  };
  for (const Case& k : cases) {
    CallRig rig;
    support::DrawBoard(rig.term);
    rig.link.Type(k.before);
    rig.link.TypeAfter(1000, "\x12");
    rig.link.TypeAfter(1000, k.after + "\r");
    const Answer answer = k.wait(rig.term);

    EXPECT_EQ(answer.text, k.answer) << k.what;
    const support::CallerViews caller = support::ViewsOfTheCaller(rig.link);
    ASSERT_EQ(caller.repaints, 1) << k.what;
    EXPECT_TRUE(support::SameRows(caller.cleanAtRepaint, caller.noisyAtRepaint)) << k.what;
    // Every cell as it was before the noise, the magenta of the clear on the
    // rows below the door's included.
    EXPECT_TRUE(support::SameRows(caller.beforeRepaint, caller.noisyAtRepaint, 1,
                                  ScreenCells::kRows))
        << k.what;
    EXPECT_EQ(caller.noisyAtRepaint.CursorRow(), caller.cleanAtRepaint.CursorRow()) << k.what;
    EXPECT_EQ(caller.noisyAtRepaint.CursorCol(), caller.cleanAtRepaint.CursorCol()) << k.what;
    EXPECT_EQ(caller.noisyAtRepaint.CurrentAttribute(), caller.cleanAtRepaint.CurrentAttribute())
        << k.what;
    EXPECT_TRUE(support::SameRows(caller.clean, caller.noisy)) << k.what;
    EXPECT_EQ(caller.clean.Text(5, 50, 15), "Credits.....100") << k.what;
  }
}

TEST(HungUpCaller, CarrierLossAtAPromptEndsTheCallSilently) {
  CallRig rig;
  rig.link.TypeAfter(1000, "y");
  const Answer answer = rig.AskInstructions();
  EXPECT_EQ(answer.text, "y");
  rig.link.DropCarrier();
  rig.link.ClearSent();
  EXPECT_THROW(rig.AskInstructions(), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kSilent);
  EXPECT_NE(rig.console.Cells().RowText(10).find("Carrier lost ..."), std::string::npos);
}

}  // namespace
}  // namespace zandor
