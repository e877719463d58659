// Wall clock, monotonic time and waiting.
//
// Everything in the door that needs "now" or has to wait goes through a Clock
// so that tests can run a four-minute idle limit or a month change in an
// instant on a clock of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/wait_source.hpp"

namespace zandor {

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

std::string DateText(const LocalTime& t);  // mm-dd-yyyy
std::string TimeText(const LocalTime& t);          // hh:mm:ss
std::string HoursMinutesText(const LocalTime& t);  // hh:mm
int DaysInMonth(int year, int month);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  // Milliseconds on a clock that never goes back; only differences count.
  virtual std::int64_t MonotonicMs() const = 0;
  // Wait without watching anything.
  virtual void Sleep(std::int64_t ms) = 0;
  // Wait until one of the sources has input or timeoutMs has passed
  // (timeoutMs < 0: no limit). Returns true when a source has input.
  virtual bool WaitForInput(std::initializer_list<const WaitSource*> sources,
                            std::int64_t timeoutMs) = 0;

  // Run just before every wait that may block (a Sleep, or a WaitForInput
  // with nothing pending): output gathered for the caller leaves then, so
  // what the door said is on the line before it stops to listen or pause.
  void SetBeforeWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }

 protected:
  void BeforeWait() const {
    if (beforeWait_) beforeWait_();
  }

 private:
  std::function<void()> beforeWait_;
};

class SystemClock final : public Clock {
 public:
  LocalTime Now() const override;
  std::int64_t MonotonicMs() const override;
  void Sleep(std::int64_t ms) override;
  bool WaitForInput(std::initializer_list<const WaitSource*> sources,
                    std::int64_t timeoutMs) override;
};

}  // namespace zandor
