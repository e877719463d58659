// Waiting for the directory lock another node holds.
#include "terminal/lock_wait.hpp"

#include <string>

#include "platform/stop_signals.hpp"
#include "terminal/output.hpp"
#include "terminal/screen_geometry.hpp"
#include "terminal/time_watch.hpp"

namespace zandor {

namespace {

constexpr int kNoticeRow = kOutputRows;
constexpr int kNoticeFg = 15;
constexpr int kNoticeBg = 0;

}  // namespace

bool LockWait::Gone() const {
  const StopSignals* stops = platform_.stopSignals;
  if (stops != nullptr && stops->Pending() != 0) return true;
  return !caller_.localMode && platform_.link.CarrierLost();
}

void LockWait::ShowQuietly(std::string_view text, int fg, int row, int col) {
  Link& link = platform_.link;
  const bool armed = link.CarrierHandlerSet();
  if (armed) link.SetCarrierHandler(nullptr);
  output_.DisplayText(text, {.fg = fg, .bg = kNoticeBg, .row = row, .col = col});
  if (armed) link.SetCarrierHandler([&timeWatch = timeWatch_] { timeWatch.CarrierLost(); });
}

bool LockWait::Wait(int attempt, std::int64_t ms, const WaitSource* lockTaken) {
  Clock& clock = platform_.clock;
  if (attempt == 0) {
    sinceMs_ = clock.MonotonicMs();
    shown_ = false;
  }
  // A door on its way out (saving what the caller leaves behind) has no one
  // to listen to or tell: the hang-up it is ending for would wake every wait.
  if (timeWatch_.Ending()) {
    clock.WaitForInput({lockTaken}, ms);
    return true;
  }
  if (Gone()) return false;
  if (!shown_ && clock.MonotonicMs() - sinceMs_ >= kNoticeMs) {
    shown_ = true;
    row_ = output_.cursor().row;
    col_ = output_.cursor().col;
    ShowQuietly(kNotice, kNoticeFg, kNoticeRow, 1);
  }
  clock.WaitForInput({platform_.stopSignals, platform_.link.HangupWatch(), lockTaken}, ms);
  return !Gone();
}

void LockWait::GaveUp() { timeWatch_.CarrierLost(); }

void LockWait::Taken() {
  if (!shown_ || timeWatch_.Ending()) return;
  shown_ = false;
  ShowQuietly(std::string(kNotice.size(), ' '), 7, kNoticeRow, 1);
  // Back where the screen was before the notice, on both screens.
  ShowQuietly("", 7, row_, col_);
}

}  // namespace zandor
