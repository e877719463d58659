#include "support/fake_shell.hpp"

#include "support/fake_clock.hpp"

namespace zandor {

int FakeShell::RunInteractive() {
  ++runs_;
  if (clock_ != nullptr) clock_->Advance(durationMs_);
  if (duringRun) duringRun();
  return exitStatus;
}

}  // namespace zandor
