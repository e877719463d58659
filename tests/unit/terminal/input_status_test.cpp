#include <gtest/gtest.h>

#include "platform/errors.hpp"
#include "support/fake_platform.hpp"

namespace zandor {
namespace {

using support::TerminalRig;

// A terminal whose door end is recorded instead of performed.
struct EndingRig : TerminalRig {
  EndingRig() {
    caller.timeLeft = 60;
    const LocalTime now = clock.Now();
    caller.startMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    caller.logonMinute = caller.startMinute;
    term.exitHandler = [this](std::string_view mode) { exitMode = std::string(mode); };
    term.StatusLine();
  }
  std::string exitMode;
};

TEST(GetInput, YesNoReturnsAtOnceAndWagerWaitsForEnter) {
  EndingRig rig;
  rig.link.Type("y");
  rig.term.GetInput(1, 180, 14, 0, 1, "Do you wish to continue (^Y/n^) ", 15, 5, 2, 1, 1);
  EXPECT_EQ(rig.term.inputAnswer, "y");
  EXPECT_TRUE(rig.link.SentText().ends_with("y\x1b[0m\r\n"));

  rig.link.Type("1");
  rig.link.TypeAfter(2000, "25\r");
  rig.term.GetInput(1, 180, 15, 5, 5, "Enter Wager (0-100):", 14, 5, 22, 1, 1);
  EXPECT_EQ(rig.term.inputAnswer, "125");

  rig.link.Type("\r");
  rig.term.GetInput(1, 180, 14, 0, 1, "", 15, 5, 2, 1, 1);
  EXPECT_EQ(rig.term.inputAnswer, "");
}

TEST(GetInput, RefusesKeysPastTheLimitWithABellAndBackspaceFreesOne) {
  EndingRig rig;
  rig.link.Type("abc\bd\x01\xe9");
  rig.console.PressKeys("e");
  rig.link.TypeAfter(100, "X\r");
  rig.term.GetInput(3, 0, 7, 0, 0, "", 7, 0, 1, 1, 1);
  // The local 'e' and the caller's 'a' arrive in one pass: the local key wins.
  EXPECT_EQ(rig.term.inputAnswer, "ebd");
  EXPECT_NE(rig.link.SentText().find("\b \b"), std::string::npos);
  EXPECT_NE(rig.link.SentText().find("\a"), std::string::npos);
}

TEST(GetInput, AnswerTimeRunsOutWithMinusOneAndNoLineEnd) {
  EndingRig rig;
  rig.term.skipLineEnd = true;
  rig.link.TypeAfter(1000, "1");
  rig.term.GetInput(2, 180, 15, 5, 1, "Select the day you wish to play:", 0, 5, 22, 24, 1);
  EXPECT_EQ(rig.term.inputAnswer, "-1");
  EXPECT_TRUE(rig.term.skipLineEnd);
  EXPECT_FALSE(rig.link.SentText().ends_with("\r\n"));
}

TEST(CheckTime, KeyboardTimeoutAcceptsTheLimitAndEndsOneSecondLater) {
  EndingRig rig;
  std::int32_t idle = rig.term.TimeOfDaySeconds();
  rig.clock.Advance(240 * 1000);
  rig.term.CheckTime(idle);
  EXPECT_EQ(rig.exitMode, "");
  rig.clock.Advance(1000);
  EXPECT_THROW(rig.term.CheckTime(idle), DoorEnd);
  EXPECT_EQ(rig.exitMode, "Y");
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
  EXPECT_EQ(rig.exitMode, "Y");
}

TEST(CheckTime, TimeUsedUpBelowTwoMinutes) {
  EndingRig rig;
  rig.caller.timeLeft = 2;
  rig.term.StatusLine();
  std::int32_t idle = rig.term.TimeOfDaySeconds();
  rig.term.CheckTime(idle);
  EXPECT_EQ(rig.exitMode, "");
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
  rig.term.DisplayText("caller's last row", 7, 0, 0, 0, 23, 1, 0, 0, 0, 0);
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
