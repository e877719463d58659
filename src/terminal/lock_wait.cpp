// Waiting for the directory lock another node holds.
#include <string>

#include "platform/stop_signals.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

namespace {

constexpr int kNoticeRow = kOutputRows;
constexpr int kNoticeFg = 15;
constexpr int kNoticeBg = 0;

}  // namespace

bool Terminal::Gone() const {
  const StopSignals* stops = platform_.stopSignals;
  if (stops != nullptr && stops->Pending() != 0) return true;
  return !caller_.localMode && platform_.link.CarrierLost();
}

void Terminal::ShowQuietly(std::string_view text, int fg, int row, int col) {
  Link& link = platform_.link;
  const bool armed = link.CarrierHandlerSet();
  if (armed) link.SetCarrierHandler(nullptr);
  DisplayText(text, {.fg = fg, .bg = kNoticeBg, .row = row, .col = col});
  if (armed) link.SetCarrierHandler([this] { CarrierLost(); });
}

bool Terminal::LockWait::Wait(int attempt, std::int64_t ms, const WaitSource* lockTaken) {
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
    return true;
  }
  if (term_.Gone()) return false;
  if (!shown_ && clock.MonotonicMs() - sinceMs_ >= kLockNoticeMs) {
    shown_ = true;
    row_ = term_.cursorRow;
    col_ = term_.cursorCol;
    term_.ShowQuietly(kLockNotice, kNoticeFg, kNoticeRow, 1);
  }
  clock.WaitForInput({platform.stopSignals, platform.link.HangupWatch(), lockTaken}, ms);
  return !term_.Gone();
}

void Terminal::LockWait::GaveUp() { term_.CarrierLost(); }

void Terminal::LockWait::Taken() {
  if (!shown_ || term_.ending_) return;
  shown_ = false;
  term_.ShowQuietly(std::string(kLockNotice.size(), ' '), 7, kNoticeRow, 1);
  // Back where the screen was before the notice, on both screens.
  term_.ShowQuietly("", 7, row_, col_);
}

}  // namespace zandor
