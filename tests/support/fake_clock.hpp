// A clock for tests: time stands still until the door sleeps or waits; then
// it jumps forward by the wait, or only as far as the next scripted input of
// a source. A four-minute idle limit or a month change takes no time.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/clock.hpp"
#include "platform/wait_source.hpp"

namespace zandor {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(LocalTime start = LocalTime{1994, 3, 12, 14, 5, 9, 0});
  LocalTime Now() const override;
  std::int64_t MonotonicMs() const override { return nowMs_; }
  void Sleep(std::int64_t ms) override;
  bool WaitForInput(std::initializer_list<const WaitSource*> sources,
                    std::int64_t timeoutMs) override;

  void Set(LocalTime t);
  void Advance(std::int64_t ms) { nowMs_ += ms; }
  // Total time spent in Sleep and WaitForInput, for tests of delays.
  std::int64_t WaitedMs() const { return waitedMs_; }

 private:
  std::int64_t nowMs_ = 0;  // milliseconds since 1970-01-01 00:00 local
  std::int64_t waitedMs_ = 0;
};

}  // namespace zandor
