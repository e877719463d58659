#include "support/fake_console.hpp"

#include <algorithm>
#include <utility>

#include "platform/clock.hpp"

namespace zandor {

// Keys come in script order; PressKey never jumps ahead of a key scripted
// before it, and a delay counts from the previous key or from now, whichever
// is later, so a test can script more keys after the door has read the first.
void FakeConsole::PressKey(std::string key) { PressKeyAfter(0, std::move(key)); }

void FakeConsole::PressKeyAfter(std::int64_t delayMs, std::string key) {
  const std::int64_t base = std::max(lastStepMs_, clock_.MonotonicMs());
  lastStepMs_ = base + std::max<std::int64_t>(0, delayMs);
  script_.push_back({lastStepMs_, std::move(key)});
}

void FakeConsole::PressKeys(std::string_view chars) {
  for (char c : chars) PressKey(std::string(1, c));
}

std::string FakeConsole::PollKey() {
  if (!InputPending()) return {};
  std::string key = std::move(script_.front().key);
  script_.pop_front();
  return key;
}

bool FakeConsole::InputPending() const {
  return !script_.empty() && script_.front().dueMs <= clock_.MonotonicMs();
}

std::int64_t FakeConsole::NextInputAtMs() const {
  return script_.empty() ? -1 : script_.front().dueMs;
}

}  // namespace zandor
