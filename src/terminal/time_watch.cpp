// The door ends by itself when the caller hangs up, sits idle too long or
// runs out of time; and the clock and the wait behind it.
#include "terminal/time_watch.hpp"

#include <string>

#include "platform/errors.hpp"
#include "platform/stop_signals.hpp"
#include "terminal/output.hpp"

namespace zandor {
namespace {

bool StopPending(const StopSignals* stops) { return stops != nullptr && stops->Pending() != 0; }

// The idle re-open's pause runs with the notification off, yet a caller who
// goes meanwhile must not keep the door blind for the rest of it: the pause
// ends when the line drops or a stop signal arrives, and the check after the
// open ends the door.
void PauseUntilHangup(Clock& clock, const Link& link, const StopSignals* stops,
                      std::int64_t ms) {
  const WaitSource* hangup = link.HangupWatch();
  const std::int64_t end = clock.MonotonicMs() + ms;
  for (std::int64_t left = ms; left > 0; left = end - clock.MonotonicMs()) {
    if (StopPending(stops) || (hangup != nullptr && hangup->InputPending())) return;
    if (clock.WaitForInput({stops, hangup}, left)) return;
  }
}

}  // namespace

std::int32_t TimeWatch::TimeOfDaySeconds() const {
  const LocalTime t = platform_.clock.Now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

std::int32_t TimeWatch::SecondsSince(std::int32_t since, std::int32_t now) {
  constexpr std::int32_t kDay = 86400;
  const std::int32_t difference = now - since;
  // No wait the door allows comes near half a day, so a difference that far
  // below zero is the day turning over; a smaller one is the clock going back.
  return difference < -kDay / 2 ? difference + kDay : difference;
}

std::int64_t TimeWatch::DelayMs(int seconds) {
  if (seconds <= 0) return 0;
  // Eighteen PC timer ticks a "second": a little under a real one.
  const std::int64_t ticks = static_cast<std::int64_t>(seconds) * 18;
  return ticks * 10'000'000 / 182'065;
}

void TimeWatch::Delay(int seconds) { Pause(DelayMs(seconds), false); }

bool TimeWatch::WaitForCaller(std::int64_t ms) { return Pause(ms, true); }

bool TimeWatch::Pause(std::int64_t ms, bool untilCallerTypes) {
  if (ms <= 0) return false;
  Clock& clock = platform_.clock;
  Link& link = platform_.link;
  const bool remote = !caller_.localMode;
  // A caller who hangs up during a pause is noticed at once, not after it;
  // with the notification off the pause is a plain one.
  const bool watch = remote && link.CarrierHandlerSet();
  const bool early = remote && untilCallerTypes;
  if (!watch && !early) {
    clock.Sleep(ms);
    return false;
  }
  const std::int64_t end = clock.MonotonicMs() + ms;
  for (;;) {
    if (watch) {
      if (StopPending(platform_.stopSignals) || link.CarrierLost()) CarrierLost();
    }
    if (early && link.CharWaiting()) return true;
    const std::int64_t left = end - clock.MonotonicMs();
    if (left <= 0) return false;
    const WaitSource* caller = early ? &link : nullptr;
    if (watch) {
      clock.WaitForInput({platform_.stopSignals, link.HangupWatch(), caller}, left);
    } else {
      clock.WaitForInput({caller}, left);
    }
  }
}

void TimeWatch::CheckTime(std::int32_t& idleSince) {
  CallerInfo& c = caller_;
  const std::int32_t now = TimeOfDaySeconds();
  if (idleSince < 1) idleSince = now;
  // A wait across midnight must not postpone the limits, and a clock put
  // back must not count as a day without a key.
  std::int32_t idle = SecondsSince(idleSince, now);
  if (idle < 0) {
    idleSince = now;
    idle = 0;
  }
  if (c.keyboardTimeout < 60) c.keyboardTimeout = 300;

  if (idle > c.keyboardTimeout) {
    output_.NewLines(2);
    const std::string message = "Keyboard timeout after " +
                                std::to_string(c.keyboardTimeout / 60) + "." +
                                std::to_string(c.keyboardTimeout % 60 * 100 / 60) +
                                " minutes . . .";
    output_.DisplayText(message, {.fg = 12, .beep = true, .lineEnd = true, .centre = true});
    Delay(3);
    EndDoor(ExitMode::kGoodbye);
  }
  if (c.minutesLeft < 2) {
    output_.NewLines(1);
    output_.DisplayText("Sorry, but your time has expired!",
                        {.fg = 12, .beep = true, .lineEnd = true, .centre = true});
    EndDoor(ExitMode::kGoodbye);
  }
  // Runs every second while the door waits: move the local cursor only when
  // it is elsewhere, so an idle door writes nothing to the sysop's terminal.
  // Column 80 is always rewritten, as a terminal may hold a wrap pending there.
  if (c.localDisplay) {
    const ScreenCells& cells = platform_.console.Cells();
    const Cursor& cursor = output_.cursor();
    if (cells.CursorRow() != cursor.row || cells.CursorCol() != cursor.col ||
        cursor.col == kScreenCols) {
      platform_.console.MoveCursor(cursor.row, cursor.col);
    }
  }
  const bool inWindow = (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
  if (inWindow && (!c.localMode || !c.baudRate.IsLocal())) {
    Link& link = platform_.link;
    link.SetCarrierHandler(nullptr);
    link.Close();
    PauseUntilHangup(platform_.clock, link, platform_.stopSignals, DelayMs(2));
    c.fossilStatus = link.Open({.port = c.comPort, .fossil = c.useFossil, .irq = c.irq});
    if (c.useFossil && c.fossilStatus != kFossilSignature) {
      output_.ClearScreen(0);
      output_.DisplayText(
          "Fossil driver not initialized!",
          {.fg = 12, .blink = true, .row = 10, .col = 1, .lineEnd = true, .centre = true});
      Delay(5);
      EndDoor(ExitMode::kGoodbye);
    }
    // SIGTERM and SIGHUP are how a BBS says the carrier has gone.
    if (StopPending(platform_.stopSignals) || link.CarrierLost()) CarrierLost();
    link.SetCarrierHandler([this] { CarrierLost(); });
    c.localMode = false;
  }
}

void TimeWatch::CarrierLost() {
  // Nothing more can reach the caller; a Send must not raise this again.
  platform_.link.SetCarrierHandler(nullptr);
  CallerInfo& c = caller_;
  if (c.localDisplay) {
    const bool wasLocal = c.localMode;
    c.localMode = true;  // the clear is for the sysop's screen only
    output_.ClearScreen(0);
    c.localMode = wasLocal;
    Console& console = platform_.console;
    console.MoveCursor(10, 20);
    console.SetColour(12, 0);
    console.Write("Carrier lost ...");
    console.SetColour(11, 0);
    console.Write(" Loading " + c.bbsName);
    console.LineEnd();
  }
  EndDoor(ExitMode::kSilent);
}

void TimeWatch::EndDoor(ExitMode mode) {
  ending_ = true;
  if (exitHandler_) exitHandler_(mode);
  throw DoorEnd{};
}

}  // namespace zandor
