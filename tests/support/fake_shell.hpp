// The sysop's shell and the door directory's scripts for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.hpp"

namespace zandor {

class FakeClock;

// Records runs; each run can take time on a fake clock, as a sysop who
// stays in the shell for a while.
class FakeShell final : public Shell {
 public:
  FakeShell() = default;
  FakeShell(FakeClock& clock, std::int64_t durationMs) : clock_(&clock), durationMs_(durationMs) {}

  int RunInteractive() override;
  int Runs() const { return runs_; }
  // Called during each run, for tests that look at the door meanwhile.
  std::function<void()> duringRun;
  int exitStatus = 0;

 private:
  FakeClock* clock_ = nullptr;
  std::int64_t durationMs_ = 0;
  int runs_ = 0;
};

// Records each script the door runs, as if it were there, instead of
// starting anything.
class FakeScriptRunner final : public ScriptRunner {
 public:
  bool Run(std::string_view scriptName) override;
  // The names the door ran, in order.
  const std::vector<std::string>& Runs() const { return runs_; }
  // Called during each run, for tests that look at the door meanwhile.
  std::function<void()> duringRun;

 private:
  std::vector<std::string> runs_;
};

}  // namespace zandor
