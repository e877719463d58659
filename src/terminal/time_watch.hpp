// The clock as the door reads it and waits on it, and the door's ends that
// come with time: the caller hanging up, sitting idle too long or running
// out of time. The BBS layer installs what the end does; it never returns.
#pragma once

#include <cstdint>
#include <functional>

#include "record/caller_info.hpp"
#include "terminal/machine.hpp"

namespace zandor {

class Output;

// How the door ends: with the goodbye lines, or silently (the caller is gone).
enum class ExitMode { kGoodbye, kSilent };

class TimeWatch {
 public:
  TimeWatch(Platform& platform, CallerInfo& caller, Output& output,
            const std::function<void(ExitMode mode)>& exitHandler)
      : platform_(platform), caller_(caller), output_(output), exitHandler_(exitHandler) {}
  TimeWatch(const TimeWatch&) = delete;
  TimeWatch& operator=(const TimeWatch&) = delete;

  std::int32_t TimeOfDaySeconds() const;
  // Seconds from one TimeOfDaySeconds reading to a later one. A wait across
  // midnight is carried over; a clock put back (summer time ending) gives a
  // negative result, and the caller counts from the new time instead.
  static std::int32_t SecondsSince(std::int32_t since, std::int32_t now);
  void Delay(int seconds);
  // The length of Delay(seconds) in milliseconds.
  static std::int64_t DelayMs(int seconds);
  // A pause like Delay's of ms milliseconds, over as soon as a byte from the
  // caller waits; true then.
  bool WaitForCaller(std::int64_t ms);
  // The keyboard time-out, the time limit and the idle re-open of the line.
  void CheckTime(std::int32_t& idleSince);
  [[noreturn]] void CarrierLost();
  [[noreturn]] void EndDoor(ExitMode mode);
  // The door has begun to end.
  bool Ending() const { return ending_; }

 private:
  bool Pause(std::int64_t ms, bool untilCallerTypes);

  Platform& platform_;
  CallerInfo& caller_;
  Output& output_;
  const std::function<void(ExitMode mode)>& exitHandler_;
  bool ending_ = false;
};

}  // namespace zandor
