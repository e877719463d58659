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

using support::EndingRig;
using support::TerminalRig;

TEST(GetInput, RefusesKeysPastTheLimitWithABellAndBackspaceFreesOne) {
  EndingRig rig;
  rig.link.Type("abc\bd\x01\xe9");
  rig.console.PressKeys("e");
  rig.link.TypeAfter(100, "X\r");
  const Answer answer = rig.term.GetInput(
      {.maxLen = 3, .beepWhenFull = true, .echoFg = 7, .promptFg = 7, .row = 1, .col = 1});
  // The caller's 'a' and the local 'e' arrive in one pass: both count, in
  // the order they were read.
  EXPECT_EQ(answer.text, "aed");
  EXPECT_NE(rig.link.SentText().find("\b \b"), std::string::npos);
  EXPECT_NE(rig.link.SentText().find("\a"), std::string::npos);
}

TEST(GetInput, TheEightyFirstKeyIsRefusedWithABell) {
  EndingRig rig;
  rig.link.Type(std::string(81, 'x'));
  rig.link.Type("\bz\r");
  const Answer answer =
      rig.term.GetInput({.maxLen = 80, .beepWhenFull = true, .echoFg = 0, .row = 5, .col = 1});
  EXPECT_EQ(answer.text, std::string(79, 'x') + "z");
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
  const Answer answer = rig.term.GetInput(
      {.maxLen = 90, .beepWhenFull = true, .echoFg = 7, .promptFg = 7, .row = 5, .col = 1});
  EXPECT_EQ(answer.text, words.substr(0, 90));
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
  const Answer answer = rig.term.GetInput({.echoFg = 7, .promptFg = 7, .row = 5, .col = 1});
  EXPECT_EQ(answer.text, "a\x7f" "b*");
}

TEST(GetInput, BackspaceErasesOnBothScreensEvenWithoutEcho) {
  EndingRig rig;
  rig.link.Type("\b");  // on an empty answer: nothing at all
  rig.link.TypeAfter(1000, "ab");
  rig.link.TypeAfter(1000, "\b\r");
  rig.term.DisplayText("Name: ", {.fg = 7, .row = 5, .col = 1});
  const Answer answer = rig.term.GetInput({.echo = false, .promptFg = 7});
  EXPECT_EQ(answer.text, "a");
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
  const Answer answer = rig.term.GetInput({.echo = false, .promptFg = 7});
  EXPECT_EQ(answer.text, "pass word");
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
  const Answer answer = rig.term.GetInput({.prompt = "> ", .row = 5, .col = 1});
  EXPECT_EQ(answer.text, row.substr(0, 69) + "!");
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
  const Answer answer = rig.term.GetInput({.row = 1, .col = 1});
  EXPECT_EQ(answer.text, text);
}

TEST(GetInput, AnAnswerWithoutEnterStopsGrowingAtTheLongestString) {
  EndingRig rig;
  rig.link.Type(std::string(32770, 'n') + "\r");
  const Answer answer = rig.term.GetInput({.echo = false, .promptFg = 7, .row = 1, .col = 1});
  EXPECT_EQ(answer.text, std::string(32767, 'n'));
  const std::string sent = rig.link.SentText();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 3);  // one for each key refused
}

TEST(GetInput, LocalKeysGoToTheSysop) {
  EndingRig rig;
  std::vector<int> codes;
  rig.term.sysopKeyHandler = [&](int code) { codes.push_back(code); };
  rig.console.PressKey(keys::Scan(keys::kUp));
  rig.console.PressKey("k");
  rig.link.TypeAfter(1000, "\r");
  const Answer answer = rig.term.GetInput({.echoFg = 7, .promptFg = 7, .row = 1, .col = 1});
  EXPECT_EQ(answer.text, "k");
  EXPECT_EQ(codes, (std::vector<int>{18432, 'k'}));
}

TEST(GetInput, KeysFromBothSidesInOnePassAreBothDelivered) {
  EndingRig rig;
  rig.link.TypeAfter(1000, "a");
  rig.console.PressKeyAfter(1000, "b");
  rig.link.TypeAfter(1000, "c\r");
  EXPECT_EQ(rig.term.GetInput({.echoFg = 7, .promptFg = 7, .row = 1, .col = 1}).text, "abc");
  EXPECT_EQ(rig.console.Cells().Text(1, 1, 3), "abc");

  // The caller's key completes a one-key answer in the same pass as the
  // sysop's arrow: the answer is the caller's, and the arrow still counts,
  // at the next question.
  rig.link.TypeAfter(1000, "y");
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kUp));
  rig.link.TypeAfter(1000, "\r");
  EXPECT_EQ(rig.term.GetInput({.maxLen = 1, .row = 2, .col = 1}).text, "y");
  EXPECT_EQ(rig.term.GetInput({.row = 3, .col = 1}).text, "");
  EXPECT_EQ(rig.caller.timeAdjust, -5);
}

// The question's own state (the rows word wrap finished, the row being
// typed, the cursor) is its own: a chat over it neither needs it saved nor
// can disturb it.
TEST(GetInput, AChatOpenedMidAnswerLeavesTheAnswerWhereItWas) {
  EndingRig rig;
  const std::string firstRow = std::string(70, 'a') + " ";
  rig.link.Type(firstRow + "bbbbbb");  // the b's wrap to the next row
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF10));
  rig.link.TypeAfter(2000, "hello sysop\r");
  rig.console.PressKeyAfter(1000, keys::Scan(keys::kF10));  // a chat is open already
  bool chattingAtEsc = false;
  std::string chatLineAtEsc;
  rig.term.sysopKeyHandler = [&, inner = rig.term.sysopKeyHandler](int code) {
    inner(code);
    if (code != 27) return;
    chattingAtEsc = rig.term.ChatActive();
    chatLineAtEsc = rig.console.Cells().RowText(3);
  };
  rig.console.PressKeyAfter(19 * 1000, "\x1b");
  rig.console.PressKeyAfter(1000, "\r");  // the pause after the chat
  rig.link.TypeAfter(25 * 1000, "bb" + std::string(8, '\b') + "c\r");

  const Answer answer = rig.term.GetInput({.timeout = 180, .prompt = "> ", .row = 5, .col = 1});
  EXPECT_FALSE(answer.TimedOut());
  EXPECT_EQ(answer.text, firstRow + "c");
  EXPECT_TRUE(chattingAtEsc);
  EXPECT_FALSE(rig.term.ChatActive());
  EXPECT_EQ(chatLineAtEsc, "hello sysop" + std::string(69, ' '));
  const std::string sent = rig.link.SentText();
  const std::size_t opened = sent.find("Sysop CHAT active");
  ASSERT_NE(opened, std::string::npos);
  EXPECT_EQ(sent.find("Sysop CHAT active", opened + 1), std::string::npos);
  // The backspaces went back into the row the chat had repainted.
  EXPECT_EQ(rig.console.Cells().RowText(5), "> " + firstRow + "c" + std::string(6, ' '));
  EXPECT_EQ(rig.console.Cells().RowText(6), std::string(80, ' '));
}

TEST(KeyCode, FirstCharacterPlus256TimesTheSecond) {
  EXPECT_EQ(Terminal::KeyCode(""), 0);
  EXPECT_EQ(Terminal::KeyCode("A"), 65);
  EXPECT_EQ(Terminal::KeyCode("\x1b"), 27);
  EXPECT_EQ(Terminal::KeyCode(keys::Scan(keys::kUp)), 18432);
  EXPECT_EQ(Terminal::KeyCode(keys::Scan(keys::kCtrlRight)), 29696);
}

TEST(GetInput, WakesWhenAKeyArrivesNotAtTheNextSecond) {
  constexpr AnswerStyle kOneKey{
      .maxLen = 1, .timeout = 180, .echoFg = 14, .promptFg = 15, .promptBg = 5, .row = 2, .col = 1};
  EndingRig rig;
  const std::int64_t begin = rig.clock.MonotonicMs();
  rig.link.TypeAfter(300, "y");
  (void)rig.term.GetInput(kOneKey);
  EXPECT_EQ(rig.clock.MonotonicMs() - begin, 300);
  rig.console.PressKeyAfter(1250, "n");
  const Answer answer = rig.term.GetInput(kOneKey);
  EXPECT_EQ(answer.text, "n");
  EXPECT_EQ(rig.clock.MonotonicMs() - begin, 1550);
}

TEST(GetInput, StatusRowsAreRedrawnOnTheHalfMinute) {
  // The door's clock starts at 14:05:09; the refresh recomputes minutesLeft.
  for (const auto& [answerAfterMs, expectedLeft] : {std::pair{15000, 60}, std::pair{25000, 45}}) {
    EndingRig rig;
    rig.caller.timeLeft = 45;
    rig.link.TypeAfter(answerAfterMs, "\r");
    (void)rig.term.GetInput({.echoFg = 7, .promptFg = 7, .row = 1, .col = 1});
    EXPECT_EQ(rig.caller.minutesLeft, expectedLeft) << answerAfterMs;
  }
}

TEST(GetInput, AnswerTimeCountsAcrossMidnightAndIgnoresItsSign) {
  Answer answer;
  for (const std::int32_t answerTime : {60, -60}) {
    EndingRig rig;
    rig.clock.Set(LocalTime{2026, 12, 31, 23, 59, 30, 0});
    rig.caller.startMinute = 23 * 60 + 59;
    rig.term.StatusLine();
    const std::int64_t begin = rig.clock.MonotonicMs();
    answer = rig.term.GetInput({.maxLen = 1,
                                .timeout = answerTime,
                                .echo = false,
                                .promptFg = 15,
                                .promptBg = 5,
                                .row = 22,
                                .col = 1});
    EXPECT_TRUE(answer.TimedOut()) << answerTime;
    EXPECT_EQ(rig.clock.MonotonicMs() - begin, 61000) << answerTime;
  }
}

TEST(GetInput, AClockPutBackRestartsTheAnswerTimeInsteadOfEndingIt) {
  EndingRig rig;  // 14:05:09
  // Ten seconds in, the clock goes back to before the question was asked.
  rig.term.sysopKeyHandler = [&](int) { rig.clock.Set(LocalTime{1994, 3, 12, 14, 5, 0, 0}); };
  rig.console.PressKeyAfter(10000, keys::Scan(keys::kHome));
  const Answer answer = rig.term.GetInput({.maxLen = 1,
                                           .timeout = 180,
                                           .echo = false,
                                           .promptFg = 15,
                                           .promptBg = 5,
                                           .row = 22,
                                           .col = 1});
  EXPECT_TRUE(answer.TimedOut());
  EXPECT_EQ(rig.exitMode, std::nullopt);
  EXPECT_EQ(rig.term.TimeOfDaySeconds(), 14 * 3600 + 8 * 60 + 1);  // 181 s after the change
}

TEST(GetInput, TheMostNegativeAnswerTimeIsALimitNotAnInstantTimeout) {
  EndingRig rig;
  rig.link.TypeAfter(5000, "y");
  const Answer answer = rig.term.GetInput({.maxLen = 1,
                                           .timeout = std::numeric_limits<std::int32_t>::min(),
                                           .echo = false,
                                           .promptFg = 15,
                                           .promptBg = 5,
                                           .row = 22,
                                           .col = 1});
  EXPECT_EQ(answer.text, "y");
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
