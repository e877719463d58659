#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "support/fake_platform.hpp"

namespace zandor {
namespace {

using support::TerminalRig;

// The calendar's question: a day of the month, two keys at most.
constexpr AnswerStyle DayQuestion() {
  return {.maxLen = 2,
          .timeout = 180,
          .echoFg = 15,
          .echoBg = 5,
          .prompt = "Select the day you wish to play:",
          .promptFg = 0,
          .promptBg = 5,
          .row = 22,
          .col = 24};
}

// A terminal whose door end is recorded instead of performed.
struct EndingRig : TerminalRig {
  EndingRig() {
    caller.timeLeft = 60;
    const LocalTime now = clock.Now();
    caller.startMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    caller.logonMinute = caller.startMinute;
    term.exitHandler = [this](ExitMode mode) { exitMode = mode; };
    term.StatusLine();
  }
  std::optional<ExitMode> exitMode;
};

TEST(GetInput, YesNoReturnsAtOnceAndWagerWaitsForEnter) {
  EndingRig rig;
  rig.link.Type("y");
  rig.term.GetInput({.maxLen = 1,
                     .timeout = 180,
                     .echoFg = 14,
                     .prompt = "Do you wish to continue (^Y/n^) ",
                     .promptFg = 15,
                     .promptBg = 5,
                     .row = 2,
                     .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, "y");
  EXPECT_TRUE(rig.link.SentText().ends_with("y\x1b[0m\r\n"));

  rig.link.Type("1");
  rig.link.TypeAfter(2000, "25\r");
  rig.term.GetInput(support::WagerQuestion());
  EXPECT_EQ(rig.term.inputAnswer, "125");

  rig.link.Type("\r");
  rig.term.GetInput({.maxLen = 1,
                     .timeout = 180,
                     .echoFg = 14,
                     .promptFg = 15,
                     .promptBg = 5,
                     .row = 2,
                     .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, "");
}

// The day at the calendar ends after two keys; callers press Enter after it
// all the same. Then the wager: what reaches it?
TEST(GetInput, AnEnterRightAfterAnAnswerCompleteByItsLengthBelongsToIt) {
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
    rig.term.GetInput(DayQuestion());
    EXPECT_EQ(rig.term.inputAnswer, c.day) << c.what;
    rig.term.GetInput(support::WagerQuestion());
    EXPECT_EQ(rig.term.inputAnswer, c.wager) << c.what;
  }
}

TEST(GetInput, RefusesKeysPastTheLimitWithABellAndBackspaceFreesOne) {
  EndingRig rig;
  rig.link.Type("abc\bd\x01\xe9");
  rig.console.PressKeys("e");
  rig.link.TypeAfter(100, "X\r");
  rig.term.GetInput(
      {.maxLen = 3, .beepWhenFull = true, .echoFg = 7, .promptFg = 7, .row = 1, .col = 1});
  // The local 'e' and the caller's 'a' arrive in one pass: the local key wins.
  EXPECT_EQ(rig.term.inputAnswer, "ebd");
  EXPECT_NE(rig.link.SentText().find("\b \b"), std::string::npos);
  EXPECT_NE(rig.link.SentText().find("\a"), std::string::npos);
}

TEST(GetInput, AnswerTimeRunsOutWithMinusOneAndNoLineEnd) {
  EndingRig rig;
  rig.term.skipLineEnd = true;
  rig.link.TypeAfter(1000, "1");
  rig.term.GetInput(DayQuestion());
  EXPECT_EQ(rig.term.inputAnswer, "-1");
  EXPECT_TRUE(rig.term.skipLineEnd);
  EXPECT_FALSE(rig.link.SentText().ends_with("\r\n"));
}

TEST(GetInput, TheEightyFirstKeyIsRefusedWithABell) {
  EndingRig rig;
  rig.link.Type(std::string(81, 'x'));
  rig.link.Type("\bz\r");
  rig.term.GetInput({.maxLen = 80, .beepWhenFull = true, .echoFg = 0, .row = 5, .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, std::string(79, 'x') + "z");
  const std::vector<std::string>& sends = rig.link.Sends();
  int bells = 0;
  for (const std::string& s : sends) bells += s.ends_with("\a") ? 1 : 0;
  EXPECT_EQ(bells, 1);
  // Prompt, 80 echoes, then the bell in place of the 81st.
  ASSERT_GT(sends.size(), 82u);
  EXPECT_TRUE(sends[81].ends_with("\x1b[0m\a"));
  EXPECT_EQ(sends[81].find('x'), std::string::npos);
}

TEST(GetInput, ContinuationLinesCountTowardsTheLimit) {
  EndingRig rig;
  std::string words;
  while (words.size() < 95) words += "word ";
  rig.link.Type(words + "\r");
  rig.term.GetInput(
      {.maxLen = 90, .beepWhenFull = true, .echoFg = 7, .promptFg = 7, .row = 5, .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, words.substr(0, 90));
  EXPECT_EQ(rig.term.cursorRow, 7);  // wrapped once, then Enter's line end
}

TEST(GetInput, KeysThatAreNoCharactersAreIgnored) {
  EndingRig rig;
  rig.caller.useFossil = true;
  // Control characters, bytes above 127, ESC and (through a FOSSIL) "*" from
  // the caller do nothing; 127 is an ordinary character.
  rig.link.Type("a\x01\x1b\x7f\xe9*\x1a" "b");
  rig.console.PressKeyAfter(1000, "*");
  rig.console.PressKeyAfter(1000, "\xe9");
  rig.link.TypeAfter(3000, "\r");
  rig.term.GetInput({.echoFg = 7, .promptFg = 7, .row = 5, .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, "a\x7f" "b*");
}

TEST(GetInput, BackspaceErasesOnBothScreensEvenWithoutEcho) {
  EndingRig rig;
  rig.link.Type("\b");  // on an empty answer: nothing at all
  rig.link.TypeAfter(1000, "ab");
  rig.link.TypeAfter(1000, "\b\r");
  rig.term.DisplayText("Name: ", {.fg = 7, .row = 5, .col = 1});
  rig.term.GetInput({.echo = false, .promptFg = 7});
  EXPECT_EQ(rig.term.inputAnswer, "a");
  const std::string sent = rig.link.SentText();
  EXPECT_EQ(sent.find("ab"), std::string::npos);
  ASSERT_NE(sent.find("\b \b"), std::string::npos);
  EXPECT_EQ(sent.find("\b \b"), sent.rfind("\b \b"));  // one erase only
  // The cursor went back one cell from where the answer would have ended.
  EXPECT_EQ(rig.term.cursorRow, 6);
}

TEST(GetInput, UnechoedKeysNeverMoveTheCursor) {
  EndingRig rig;
  rig.term.DisplayText(std::string(79, '.'), {.fg = 7, .row = 5, .col = 1});
  rig.link.ClearSent();
  rig.link.Type("pass word\r");
  rig.term.GetInput({.echo = false, .promptFg = 7});
  EXPECT_EQ(rig.term.inputAnswer, "pass word");
  EXPECT_EQ(rig.link.SentText().find("word"), std::string::npos);
  EXPECT_EQ(rig.term.cursorRow, 6);  // Enter's line end only: nothing wrapped
}

TEST(GetInput, WordWrapMovesTheLastWordAndBackspaceReturnsToTheRowAbove) {
  EndingRig rig;
  std::string row;  // "aaaaaaaa1 aaaaaaaa2 ... aaaaaaaa8": 79 characters
  for (int i = 1; i <= 8; ++i) row += "aaaaaaaa" + std::to_string(i) + (i < 8 ? " " : "");
  rig.link.Type(row + "Z");
  rig.link.TypeAfter(1000, std::string(10, '\b'));
  rig.link.TypeAfter(1000, "\b!");
  rig.link.TypeAfter(1000, "\r");
  const ScreenCells& cells = rig.console.Cells();

  // The answer starts in column 3, after the prompt. At the right edge the
  // unfinished word "aaaaaaa" moves to row 6, where "a8Z" follow it.
  rig.term.GetInput({.prompt = "> ", .row = 5, .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, row.substr(0, 69) + "!");
  EXPECT_EQ(cells.Text(5, 63, 10), "aaaaaaaa7!");
  EXPECT_EQ(cells.Text(5, 73, 8), std::string(8, ' '));
  EXPECT_EQ(cells.RowText(6), std::string(80, ' '));
  const std::string sent = rig.link.SentText();
  EXPECT_NE(sent.find("\x1b[6;1f\x1b[1;32;40maaaaaaa\x1b[0m"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[5;73f"), std::string::npos);  // back behind the blank on row 5
  EXPECT_EQ(rig.term.cursorRow, 6);
}

TEST(GetInput, AnswerRunsOverMoreThanTwentyRows) {
  EndingRig rig;
  std::string text;
  for (int i = 0; text.size() < 30 * 80; ++i) text += "word" + std::to_string(i % 10) + " ";
  rig.link.Type(text + "\r");
  rig.term.GetInput({.row = 1, .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, text);
}

TEST(GetInput, AnAnswerWithoutEnterStopsGrowingAtTheLongestString) {
  EndingRig rig;
  rig.link.Type(std::string(32770, 'n') + "\r");
  rig.term.GetInput({.echo = false, .promptFg = 7, .row = 1, .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, std::string(32767, 'n'));
  const std::string sent = rig.link.SentText();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 3);  // one for each key refused
}

TEST(GetInput, LocalKeysGoToTheSysopAndEscEndsAChat) {
  EndingRig rig;
  std::vector<int> codes;
  rig.term.sysopKeyHandler = [&](int code) { codes.push_back(code); };
  rig.console.PressKey(keys::Scan(keys::kUp));
  rig.console.PressKey("k");
  rig.link.TypeAfter(1000, "\r");
  rig.term.GetInput({.echoFg = 7, .promptFg = 7, .row = 1, .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, "k");
  EXPECT_EQ(codes, (std::vector<int>{18432, 'k'}));

  rig.term.chatActive = true;
  rig.console.PressKeyAfter(1000, "\x1b");
  rig.term.GetInput();
  EXPECT_EQ(rig.term.inputAnswer, "\x1b");
}

TEST(KeyCode, FirstCharacterPlus256TimesTheSecond) {
  EXPECT_EQ(Terminal::KeyCode(""), 0);
  EXPECT_EQ(Terminal::KeyCode("A"), 65);
  EXPECT_EQ(Terminal::KeyCode("\x1b"), 27);
  EXPECT_EQ(Terminal::KeyCode(keys::Scan(keys::kUp)), 18432);
  EXPECT_EQ(Terminal::KeyCode(keys::Scan(keys::kCtrlRight)), 29696);
}

TEST(GetInput, WakesWhenAKeyArrivesNotAtTheNextSecond) {
  EndingRig rig;
  const std::int64_t begin = rig.clock.MonotonicMs();
  rig.link.TypeAfter(300, "y");
  rig.term.GetInput({.maxLen = 1,
                     .timeout = 180,
                     .echoFg = 14,
                     .promptFg = 15,
                     .promptBg = 5,
                     .row = 2,
                     .col = 1});
  EXPECT_EQ(rig.clock.MonotonicMs() - begin, 300);
  rig.console.PressKeyAfter(1250, "n");
  rig.term.GetInput({.maxLen = 1,
                     .timeout = 180,
                     .echoFg = 14,
                     .promptFg = 15,
                     .promptBg = 5,
                     .row = 2,
                     .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, "n");
  EXPECT_EQ(rig.clock.MonotonicMs() - begin, 1550);
}

TEST(GetInput, StatusRowsAreRedrawnOnTheHalfMinute) {
  // The door's clock starts at 14:05:09; the refresh recomputes minutesLeft.
  for (const auto& [answerAfterMs, expectedLeft] : {std::pair{15000, 60}, std::pair{25000, 45}}) {
    EndingRig rig;
    rig.caller.timeLeft = 45;
    rig.link.TypeAfter(answerAfterMs, "\r");
    rig.term.GetInput({.echoFg = 7, .promptFg = 7, .row = 1, .col = 1});
    EXPECT_EQ(rig.caller.minutesLeft, expectedLeft) << answerAfterMs;
  }
}

TEST(GetInput, AnswerTimeCountsAcrossMidnightAndIgnoresItsSign) {
  for (const std::int32_t answerTime : {60, -60}) {
    EndingRig rig;
    rig.clock.Set(LocalTime{2026, 12, 31, 23, 59, 30, 0});
    rig.caller.startMinute = 23 * 60 + 59;
    rig.term.StatusLine();
    const std::int64_t begin = rig.clock.MonotonicMs();
    rig.term.GetInput({.maxLen = 1,
                       .timeout = answerTime,
                       .echo = false,
                       .promptFg = 15,
                       .promptBg = 5,
                       .row = 22,
                       .col = 1});
    EXPECT_EQ(rig.term.inputAnswer, "-1") << answerTime;
    EXPECT_EQ(rig.clock.MonotonicMs() - begin, 61000) << answerTime;
  }
}

TEST(GetInput, AClockPutBackRestartsTheAnswerTimeInsteadOfEndingIt) {
  EndingRig rig;  // 14:05:09
  // Ten seconds in, the clock goes back to before the question was asked.
  rig.term.sysopKeyHandler = [&](int) { rig.clock.Set(LocalTime{1994, 3, 12, 14, 5, 0, 0}); };
  rig.console.PressKeyAfter(10000, keys::Scan(keys::kHome));
  rig.term.GetInput({.maxLen = 1,
                     .timeout = 180,
                     .echo = false,
                     .promptFg = 15,
                     .promptBg = 5,
                     .row = 22,
                     .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, "-1");
  EXPECT_EQ(rig.exitMode, std::nullopt);
  EXPECT_EQ(rig.term.TimeOfDaySeconds(), 14 * 3600 + 8 * 60 + 1);  // 181 s after the change
}

TEST(GetInput, TheMostNegativeAnswerTimeIsALimitNotAnInstantTimeout) {
  EndingRig rig;
  rig.link.TypeAfter(5000, "y");
  rig.term.GetInput({.maxLen = 1,
                     .timeout = std::numeric_limits<std::int32_t>::min(),
                     .echo = false,
                     .promptFg = 15,
                     .promptBg = 5,
                     .row = 22,
                     .col = 1});
  EXPECT_EQ(rig.term.inputAnswer, "y");
}

TEST(CheckTime, KeyboardTimeoutAcceptsTheLimitAndEndsOneSecondLater) {
  EndingRig rig;
  std::int32_t idle = rig.term.TimeOfDaySeconds();
  rig.clock.Advance(240 * 1000);
  rig.term.CheckTime(idle);
  EXPECT_EQ(rig.exitMode, std::nullopt);
  rig.clock.Advance(1000);
  EXPECT_THROW(rig.term.CheckTime(idle), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
  EXPECT_NE(rig.link.SentText().find("Keyboard timeout after 4.0 minutes . . ."),
            std::string::npos);
}

TEST(CheckTime, IdleAcrossMidnightStillTimesOut) {
  EndingRig rig;
  rig.clock.Set(LocalTime{2026, 12, 31, 23, 58, 0, 0});
  rig.caller.startMinute = 23 * 60 + 58;
  rig.term.StatusLine();
  std::int32_t idle = rig.term.TimeOfDaySeconds();
  rig.clock.Advance(241 * 1000);
  EXPECT_THROW(rig.term.CheckTime(idle), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
}

TEST(CheckTime, TimeUsedUpBelowTwoMinutes) {
  EndingRig rig;
  rig.caller.timeLeft = 2;
  rig.term.StatusLine();
  std::int32_t idle = rig.term.TimeOfDaySeconds();
  rig.term.CheckTime(idle);
  EXPECT_EQ(rig.exitMode, std::nullopt);
  rig.caller.timeAdjust = 1;
  rig.term.StatusLine();
  EXPECT_THROW(rig.term.CheckTime(idle), DoorEnd);
  EXPECT_NE(rig.link.SentText().find("Sorry, but your time has expired!"), std::string::npos);
}

TEST(StatusLine, TimeBookkeepingAcrossMidnight) {
  TerminalRig rig;
  CallerInfo& c = rig.caller;
  c.timeLeft = 10;
  c.startMinute = 1430;   // door started 23:50
  c.logonMinute = 1380;   // caller logged on 23:00
  rig.clock.Set(LocalTime{2026, 12, 23, 0, 10, 0, 0});
  rig.term.StatusLine();
  EXPECT_EQ(c.nowMinute, 1450);
  EXPECT_EQ(c.minutesInDoor, 20);
  EXPECT_EQ(c.minutesUsed, 70);
  EXPECT_EQ(c.minutesLeft, 0);  // never negative
}

TEST(StatusLine, AClockPutBackIsNoDayInTheDoor) {
  TerminalRig rig;
  CallerInfo& c = rig.caller;
  c.timeLeft = 30;
  c.startMinute = 14 * 60 + 5;
  c.logonMinute = 14 * 60;
  rig.clock.Set(LocalTime{2026, 12, 22, 13, 58, 0, 0});  // seven minutes back
  rig.term.StatusLine();
  EXPECT_EQ(c.minutesInDoor, 0);
  EXPECT_EQ(c.minutesUsed, 5);
  EXPECT_EQ(c.minutesLeft, 30);
}

TEST(StatusLine, RowsTwentyFourAndTwentyFive) {
  TerminalRig rig;
  CallerInfo& c = rig.caller;
  c.nodeNumber = 3;
  c.errorCorrected = true;
  c.timesOn = 1234;
  c.securityLevel = 110;
  c.uploads = 4;
  c.downloads = 17;
  c.lastCallDate = "12-01-26";
  c.logonTime = "13:45";
  c.timeLeft = 1200;
  c.startMinute = 14 * 60;
  c.logonMinute = 13 * 60 + 45;
  rig.clock.Set(LocalTime{2026, 12, 22, 14, 0, 0, 0});
  rig.term.StatusLine();
  const ScreenCells& s = rig.console.Cells();
  EXPECT_EQ(s.RowText(24),
            "3 (38400E) JOHN Q PUBLIC      Zandor Cards 1.11                        15 13:45 ");
  EXPECT_EQ(s.RowText(25),
            "G (12-01-26)  Sec(0)=110  Times On=1,234  Up:Dn=4:17       HOME=Help 1200 14:00 ");
  EXPECT_EQ(s.Foreground(24, 1), 14);
  EXPECT_EQ(s.Background(24, 1), 4);
  EXPECT_EQ(s.Foreground(24, 5), 0);
  EXPECT_EQ(s.Background(24, 5), 7);
  EXPECT_EQ(s.ScrollBottom(), 23);
}

}  // namespace
}  // namespace zandor

namespace zandor {
namespace {

TEST(StatusLine, LongTextsFromTheBbsAreCutAtTheRightEdge) {
  support::TerminalRig rig;
  rig.term.DisplayText("caller's last row", {.fg = 7, .row = 23, .col = 1});
  rig.caller.fullName = std::string(150, 'N');
  rig.caller.logonTime = "12:34:56";
  rig.term.StatusLine();
  const ScreenCells& s = rig.console.Cells();
  EXPECT_EQ(s.Text(23, 1, 17), "caller's last row");
  EXPECT_EQ(s.RowText(24).substr(0, 11), "0 (38400) N");
  EXPECT_EQ(s.RowText(24).substr(74), "12:34:");
  EXPECT_EQ(s.RowText(25).substr(0, 3), "G (");
}

}  // namespace
}  // namespace zandor
