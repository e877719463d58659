#include "support/fake_shell.hpp"

#include "support/fake_clock.hpp"

namespace zandor {

int FakeShell::RunInteractive() {
  ++runs_;
  if (clock_ != nullptr) clock_->Advance(durationMs_);
  if (duringRun) duringRun();
  return exitStatus;
}

bool FakeScriptRunner::Run(std::string_view scriptName) {
  runs_.emplace_back(scriptName);
  if (duringRun) duringRun();
  return true;
}

}  // namespace zandor
