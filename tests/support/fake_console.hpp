// The sysop's screen as cells, with scripted local keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace zandor {

class Clock;

class FakeConsole final : public HeadlessConsole {
 public:
  explicit FakeConsole(const Clock& clock) : clock_(clock) {}
  // A key string (one character or "\0" + scan code) due now or after a delay
  // from the previous scripted key.
  void PressKey(std::string key);
  void PressKeyAfter(std::int64_t delayMs, std::string key);
  void PressKeys(std::string_view chars);  // one key per character
  std::string PollKey() override;
  bool HasKeyboard() const override { return true; }
  bool InputPending() const override;
  std::int64_t NextInputAtMs() const override;
  int Suspends() const { return suspends_; }
  void Suspend() override { ++suspends_; }
  void Beep() override { ++beeps_; }
  int Beeps() const { return beeps_; }

 private:
  struct Step {
    std::int64_t dueMs;
    std::string key;
  };
  const Clock& clock_;
  std::deque<Step> script_;
  std::int64_t lastStepMs_ = -1;
  int suspends_ = 0;
  int beeps_ = 0;
};

}  // namespace zandor
