#include <gtest/gtest.h>

#include <csignal>

#include <optional>
#include <string>
#include <utility>

#include "platform/errors.hpp"
#include "platform/stop_signals.hpp"
#include "support/fake_platform.hpp"

namespace zandor {
namespace {

// A remote call an hour long whose door end is recorded; the fake clock
// starts at 14:05:09.
struct WatchRig : support::TerminalRig {
  WatchRig() {
    const LocalTime now = clock.Now();
    caller.startMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    caller.logonMinute = caller.startMinute;
    term.exitHandler = [this](ExitMode mode) { exitMode = mode; };
    term.StatusLine();
    link.ClearSent();
  }
  std::optional<ExitMode> exitMode;
};

TEST(TimeOfDaySeconds, CountsFromMidnight) {
  WatchRig rig;
  // 50400 + 300 + 9 = 50709. The result runs from 0 to 86399, so it falls back at midnight and a
  // plain difference of two readings can be negative.
  EXPECT_EQ(rig.term.TimeOfDaySeconds(), 14 * 3600 + 5 * 60 + 9);
  rig.clock.Set(LocalTime{2026, 1, 1, 23, 59, 59, 999});
  EXPECT_EQ(rig.term.TimeOfDaySeconds(), 86399);
  // One millisecond is enough: the 999 were cut off, not rounded up.
  rig.clock.Advance(1);
  EXPECT_EQ(rig.term.TimeOfDaySeconds(), 0);
}

TEST(Delay, WaitsEighteenTimerTicksASecond) {
  // A tick of the PC timer is about 54.925 ms. Eighteen of them make 988 ms and fifty-four make
  // 2965, with the fraction cut off. Zero and negative seconds do not wait at all.
  const int cases[][2] = {{0, 0}, {-3, 0}, {1, 988}, {3, 2965}};
  for (const auto& [seconds, ms] : cases) {
    WatchRig rig;
    rig.term.Delay(seconds);
    EXPECT_EQ(rig.clock.WaitedMs(), ms) << seconds;
  }
}

// A caller who hangs up during a pause ends the door then, not after it:
// the line dropping, or the SIGTERM a BBS sends when the connection closes.
TEST(Delay, AHangupDuringAPauseIsACarrierLossAtOnce) {
  {
    WatchRig rig;
    rig.link.SetCarrierHandler([&] { rig.term.CarrierLost(); });
    rig.link.DropCarrierAfter(1500);
    EXPECT_THROW(rig.term.Delay(5), DoorEnd);
    EXPECT_EQ(rig.exitMode, ExitMode::kSilent);
    EXPECT_EQ(rig.clock.WaitedMs(), 1500);
  }
  {
    WatchRig rig;
    StopSignals& stops = StopSignals::Install();
    rig.platform.stopSignals = &stops;
    rig.link.SetCarrierHandler([&] { rig.term.CarrierLost(); });
    raise(SIGTERM);
    EXPECT_THROW(rig.term.Delay(5), DoorEnd);
    stops.Clear();
    EXPECT_EQ(rig.exitMode, ExitMode::kSilent);
    EXPECT_EQ(rig.clock.WaitedMs(), 0);
  }
  {
    // With the notification off it is a plain pause.
    WatchRig rig;
    rig.link.DropCarrierAfter(1500);
    rig.term.Delay(2);
    EXPECT_EQ(rig.clock.WaitedMs(), 1977);
    EXPECT_EQ(rig.exitMode, std::nullopt);
  }
}

TEST(CheckTime, TimeoutMessageShowsMinutesAndHundredths) {
  struct Case {
    int timeout;
    int effective;
    const char* text;
  };
  const Case cases[] = {{240, 240, "Keyboard timeout after 4.0 minutes . . ."},
                        {270, 270, "Keyboard timeout after 4.50 minutes . . ."},
                        {245, 245, "Keyboard timeout after 4.8 minutes . . ."},
                        {30, 300, "Keyboard timeout after 5.0 minutes . . ."},
                        {59, 300, "Keyboard timeout after 5.0 minutes . . ."},
                        {60, 60, "Keyboard timeout after 1.0 minutes . . ."}};
  for (const Case& c : cases) {
    WatchRig rig;
    rig.caller.keyboardTimeout = static_cast<std::int16_t>(c.timeout);
    std::int32_t idleSince = rig.term.TimeOfDaySeconds();
    rig.clock.Advance(c.effective * 1000);
    rig.term.CheckTime(idleSince);
    EXPECT_EQ(rig.caller.keyboardTimeout, c.effective) << c.timeout;
    EXPECT_EQ(rig.exitMode, std::nullopt) << c.timeout;
    rig.clock.Advance(1000);
    EXPECT_THROW(rig.term.CheckTime(idleSince), DoorEnd) << c.timeout;
    EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
    const std::string sent = rig.link.SentText();
    EXPECT_NE(sent.find(std::string(c.text) + "\x1b[0m\a"), std::string::npos) << sent;
  }
}

TEST(CheckTime, AClockPutBackIsNoDayWithoutAKey) {
  WatchRig rig;  // 14:05:09
  std::int32_t idleSince = rig.term.TimeOfDaySeconds();
  rig.clock.Set(LocalTime{1994, 3, 12, 14, 5, 8, 0});
  rig.term.CheckTime(idleSince);
  EXPECT_EQ(rig.exitMode, std::nullopt);
  EXPECT_EQ(idleSince, rig.term.TimeOfDaySeconds());  // idle counts from the new time
  rig.clock.Advance(240 * 1000);
  rig.term.CheckTime(idleSince);
  EXPECT_EQ(rig.exitMode, std::nullopt);
  rig.clock.Advance(1000);
  EXPECT_THROW(rig.term.CheckTime(idleSince), DoorEnd);
}

TEST(CheckTime, NothingBelowOneCountsAsTheLastKey) {
  WatchRig rig;
  // Zero means no key has been noted yet, so the count starts with this call instead of at
  // midnight.
  std::int32_t idleSince = 0;
  rig.term.CheckTime(idleSince);
  EXPECT_EQ(idleSince, rig.term.TimeOfDaySeconds());
}

TEST(CheckTime, TimeIsUpBelowTwoMinutes) {
  const std::pair<int, bool> cases[] = {{3, false}, {2, false}, {1, true}, {0, true}};
  for (const auto& [left, ends] : cases) {
    WatchRig rig;
    rig.caller.timeLeft = static_cast<std::int16_t>(left);
    rig.term.StatusLine();
    std::int32_t idleSince = rig.term.TimeOfDaySeconds();
    if (ends) {
      EXPECT_THROW(rig.term.CheckTime(idleSince), DoorEnd) << left;
      EXPECT_NE(rig.link.SentText().find("Sorry, but your time has expired!\x1b[0m\a"),
                std::string::npos);
    } else {
      rig.term.CheckTime(idleSince);
    }
    EXPECT_EQ(rig.exitMode, ends ? std::optional(ExitMode::kGoodbye) : std::nullopt) << left;
  }
}

TEST(CheckTime, PortIsReopenedInsideTheIdleWindows) {
  struct Case {
    int idle;
    bool reopens;
  };
  const Case cases[] = {{49, false},  {50, true},  {55, true},  {56, false},
                        {109, false}, {110, true}, {115, true}, {116, false}};
  for (const Case& c : cases) {
    WatchRig rig;
    rig.caller.comPort = 2;
    std::int32_t idleSince = rig.term.TimeOfDaySeconds() - c.idle;
    rig.term.CheckTime(idleSince);
    EXPECT_EQ(rig.link.Closes(), c.reopens ? 1 : 0) << c.idle;
    EXPECT_EQ(rig.link.Opens(), c.reopens ? 1 : 0) << c.idle;
    EXPECT_EQ(rig.exitMode, std::nullopt) << c.idle;
    if (c.reopens) {
      EXPECT_EQ(rig.link.lastPort, 2);
      EXPECT_EQ(rig.link.lastFlowControl, 3);
      EXPECT_TRUE(rig.link.CarrierHandlerSet());
      EXPECT_GE(rig.clock.WaitedMs(), 1900);  // the two-second pause between
    }
  }
}

TEST(CheckTime, LocalCallIsNeverReopened) {
  WatchRig rig;
  rig.caller.localMode = true;
  rig.caller.baudRate = LineRate::Local();
  std::int32_t idleSince = rig.term.TimeOfDaySeconds() - 52;
  rig.term.CheckTime(idleSince);
  EXPECT_EQ(rig.link.Opens(), 0);
}

TEST(CheckTime, ReopenWithoutAFossilDriverEndsTheDoor) {
  WatchRig rig;
  rig.caller.useFossil = true;
  rig.link.SetOpenStatus(0);
  std::int32_t idleSince = rig.term.TimeOfDaySeconds() - 52;
  EXPECT_THROW(rig.term.CheckTime(idleSince), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kGoodbye);
  EXPECT_TRUE(rig.link.lastFossil);
  EXPECT_NE(rig.link.SentText().find("Fossil driver not initialized!"), std::string::npos);
  EXPECT_GE(rig.clock.WaitedMs(), 6800);  // two seconds closed, five with the message
}

TEST(CheckTime, CarrierGoneAtAReopenIsACarrierLoss) {
  WatchRig rig;
  rig.link.DropCarrier();
  std::int32_t idleSince = rig.term.TimeOfDaySeconds() - 110;
  EXPECT_THROW(rig.term.CheckTime(idleSince), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kSilent);
}

// The two seconds between Close and Open have the notification off, yet a
// caller who goes then is noticed then, not when the pause is over.
TEST(CheckTime, AHangupDuringTheReopenPauseEndsItAtOnce) {
  {
    WatchRig rig;
    rig.link.SetCarrierHandler([&] { rig.term.CarrierLost(); });
    rig.link.DropCarrierAfter(400);
    std::int32_t idleSince = rig.term.TimeOfDaySeconds() - 52;
    EXPECT_THROW(rig.term.CheckTime(idleSince), DoorEnd);
    EXPECT_EQ(rig.exitMode, ExitMode::kSilent);
    EXPECT_EQ(rig.clock.WaitedMs(), 400);
  }
  {
    WatchRig rig;
    StopSignals& stops = StopSignals::Install();
    rig.platform.stopSignals = &stops;
    rig.link.SetCarrierHandler([&] { rig.term.CarrierLost(); });
    raise(SIGTERM);
    std::int32_t idleSince = rig.term.TimeOfDaySeconds() - 52;
    EXPECT_THROW(rig.term.CheckTime(idleSince), DoorEnd);
    stops.Clear();
    EXPECT_EQ(rig.exitMode, ExitMode::kSilent);
    EXPECT_EQ(rig.clock.WaitedMs(), 0);
  }
}

// The bytes a real console would draw on the sysop's terminal.
struct DrawnConsole final : HeadlessConsole {
  // The base still keeps the cells; this just collects the bytes, so a test can tell a redraw from
  // an unchanged screen.
  void Emit(std::string_view bytes) override { drawn += bytes; }
  std::string drawn;
};

TEST(CheckTime, PutsTheLocalCursorBackButAnIdleDoorDrawsNothing) {
  FakeClock clock;
  FakeLink link{clock};
  DrawnConsole console;
  Platform platform{clock, console, link, nullptr};
  CallerInfo caller;
  support::MakeRemoteAnsiCaller(caller);
  // Set directly because StatusLine is not called here, and too few minutes would end the door.
  caller.minutesLeft = 60;
  Terminal term(platform, caller);
  // This changes the terminal's idea of the cursor without moving the console's; the first
  // CheckTime brings the two together.
  term.cursorRow = 7;
  term.cursorCol = 12;
  std::int32_t idleSince = term.TimeOfDaySeconds();
  term.CheckTime(idleSince);
  EXPECT_EQ(console.Cells().CursorRow(), 7);
  EXPECT_EQ(console.Cells().CursorCol(), 12);
  // That first move may draw, so the record starts afresh for the idle seconds.
  console.drawn.clear();
  // Ten seconds from 14:05:09 stay within the same minute and below the first reopen window, so
  // nothing on the screen has a reason to change.
  for (int second = 0; second < 10; ++second) {
    clock.Advance(1000);
    term.CheckTime(idleSince);
  }
  EXPECT_EQ(console.drawn, "");
}

TEST(CarrierLost, TellsOnlyTheSysopAndEndsSilently) {
  WatchRig rig;
  EXPECT_THROW(rig.term.CarrierLost(), DoorEnd);
  EXPECT_EQ(rig.exitMode, ExitMode::kSilent);
  EXPECT_TRUE(rig.link.Sends().empty());
  EXPECT_FALSE(rig.link.CarrierHandlerSet());
  const ScreenCells& cells = rig.console.Cells();
  EXPECT_EQ(cells.Text(10, 20, 37), "Carrier lost ... Loading The Test BBS");
  EXPECT_EQ(cells.Foreground(10, 20), 12);
  EXPECT_EQ(cells.Foreground(10, 37), 11);
}

TEST(StatusLine, MinutesKeepFallingPastMidnight) {
  WatchRig rig;
  CallerInfo& c = rig.caller;
  c.timeLeft = 20;
  c.startMinute = 23 * 60 + 50;
  c.logonMinute = 23 * 60 + 40;
  // Twenty minutes from 23:50. At 00:05 fifteen are gone and 5 remain; at 00:11 twenty-one are
  // gone, and the result stops at 0 instead of going below.
  const int expected[][2] = {{23 * 60 + 55, 15}, {0, 10}, {5, 5}, {9, 1}, {11, 0}};
  for (const auto& [minuteOfDay, left] : expected) {
    // The date is the same in every step, so midnight has to be recognised from the minute of the
    // day alone.
    rig.clock.Set(LocalTime{2026, 12, 31, minuteOfDay / 60, minuteOfDay % 60, 0, 0});
    rig.term.StatusLine();
    EXPECT_EQ(c.minutesLeft, left) << minuteOfDay;
    // The logon was ten minutes before the door started, and that gap must hold across midnight
    // too.
    EXPECT_EQ(c.minutesUsed, c.minutesInDoor + 10) << minuteOfDay;
  }
}

}  // namespace
}  // namespace zandor
