// Waiting for the directory lock another node holds.
#include <string>

#include "platform/stop_signals.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

namespace {

constexpr int kNoticeRow = 23;
constexpr int kNoticeFg = 15;
constexpr int kNoticeBg = 0;

}  // namespace

void Terminal::EndIfGone() {
  const StopSignals* stops = platform_.stopSignals;
  if (stops != nullptr && stops->Pending() != 0) CarrierLost();
  if (!caller_.localMode && platform_.link.CarrierLost() != 0) CarrierLost();
}

void Terminal::LockWait::Wait(int attempt, std::int64_t ms, const WaitSource* lockTaken) {
  Platform& platform = term_.platform_;
  Clock& clock = platform.clock;
  if (attempt == 0) {
    sinceMs_ = clock.MonotonicMs();
    shown_ = false;
  }
  // A door on its way out (saving what the caller leaves behind) has no one
  // to listen to or tell: the hang-up it is ending for would wake every wait.
  if (term_.ending_) {
    clock.WaitForInput({lockTaken}, ms);
    return;
  }
  term_.EndIfGone();
  if (!shown_ && clock.MonotonicMs() - sinceMs_ >= kLockNoticeMs) {
    shown_ = true;
    row_ = term_.cursorRow;
    col_ = term_.cursorCol;
    term_.DisplayText(kLockNotice, kNoticeFg, kNoticeBg, 0, 0, kNoticeRow, 1, 0, 0, 0, 0);
  }
  clock.WaitForInput({platform.stopSignals, platform.link.HangupWatch(), lockTaken}, ms);
  term_.EndIfGone();
}

void Terminal::LockWait::Taken() {
  if (!shown_ || term_.ending_) return;
  shown_ = false;
  term_.DisplayText(std::string(kLockNotice.size(), ' '), 7, kNoticeBg, 0, 0, kNoticeRow, 1, 0, 0,
                    0, 0);
  // Back where the screen was before the notice, on both screens.
  term_.DisplayText("", 7, kNoticeBg, 0, 0, row_, col_, 0, 0, 0, 0);
}

}  // namespace zandor
