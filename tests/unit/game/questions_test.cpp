// The game's own questions at the terminal: how they end, and what reaches
// the question after them.
#include "game/screens/questions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.hpp"

namespace zandor {
namespace {

using support::EndingRig;

TEST(GameQuestions, YesNoReturnsAtOnceAndWagerWaitsForEnter) {
  EndingRig rig;
  rig.link.Type("y");
  Answer answer = rig.term.GetInput(kContinueWithoutAnsiQuestion.style);
  EXPECT_EQ(answer.text, "y");
  EXPECT_TRUE(rig.link.SentText().ends_with("y\x1b[0m\r\n"));

  rig.link.Type("1");
  rig.link.TypeAfter(2000, "25\r");
  answer = rig.term.GetInput(WagerQuestion(100));
  EXPECT_EQ(answer.text, "125");

  rig.link.Type("\r");
  answer = rig.term.GetInput({.maxLen = 1,
                              .timeout = 180,
                              .echoFg = 14,
                              .promptFg = 15,
                              .promptBg = 5,
                              .row = 2,
                              .col = 1});
  EXPECT_EQ(answer.text, "");
}

// The day at the calendar ends after two keys; callers press Enter after it
// all the same. Then the wager: what reaches it?
TEST(GameQuestions, AnEnterRightAfterAnAnswerCompleteByItsLengthBelongsToIt) {
  struct Case {
    const char* what;
    const char* typed;
    std::int64_t afterMs;
    const char* then;
    const char* day;
    const char* wager;
  };
  const Case cases[] = {
      {"Enter with the day", "24", 0, "\r", "24", "5"},
      {"Enter soon after", "24", 300, "\r", "24", "5"},
      {"Enter long after is an answer of its own", "24", 800, "\r", "24", ""},
      {"only one Enter belongs to the day", "24", 0, "\r\r", "24", ""},
      {"a key that is no Enter counts", "24", 0, "7", "24", "75"},
      {"a day ended by Enter takes no second one", "2\r", 0, "\r", "2", ""},
  };
  for (const Case& c : cases) {
    EndingRig rig;
    rig.link.Type(c.typed);
    rig.link.TypeAfter(c.afterMs, c.then);
    rig.link.TypeAfter(2000, "5\r");
    EXPECT_EQ(rig.term.GetInput(kDayQuestion).text, c.day) << c.what;
    EXPECT_EQ(rig.term.GetInput(WagerQuestion(100)).text, c.wager) << c.what;
  }
}

// The time running out is an outcome, not a text: what was typed before it
// is dropped, and no line end is sent.
TEST(GameQuestions, AnswerTimeRunsOutAsAnOutcomeWithNoLineEnd) {
  EndingRig rig;
  rig.link.TypeAfter(1000, "1");
  const std::int64_t begin = rig.clock.MonotonicMs();
  const Answer answer = rig.term.GetInput(kDayQuestion);
  EXPECT_TRUE(answer.TimedOut());
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(rig.clock.MonotonicMs() - begin, 181 * 1000);  // the first second past the limit
  EXPECT_FALSE(rig.link.SentText().ends_with("\r\n"));
  EXPECT_EQ(rig.exitMode, std::nullopt);
}

}  // namespace
}  // namespace zandor
