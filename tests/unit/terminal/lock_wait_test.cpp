#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/stop_signals.hpp"
#include "support/fake_platform.hpp"
#include "support/in_child.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::LockHolder;
using support::TempDir;

const std::vector<ExitMode> kOneSilentEnd{ExitMode::kSilent};

// A remote caller whose door end is recorded; another node holds the lock.
struct LockRig : support::TerminalRig {
  LockRig() {
    term.exitHandler = [this](ExitMode mode) { exitModes.push_back(mode); };
  }
  bool EndsWhileWaiting() {
    try {
      files::DirLock lock(term.lockWaiter());
    } catch (const DoorEnd&) {
      return true;
    }
    return false;
  }
  // The exit saves under the lock, as the door's does.
  void SaveUnderTheLockOnExit() {
    term.exitHandler = [this](ExitMode mode) {
      exitModes.push_back(mode);
      files::DirLock lock(term.lockWaiter());
      saved = true;
    };
  }
  std::vector<ExitMode> exitModes;
  bool saved = false;
};

TEST(LockWait, CallerHangingUpEndsTheWaitAtOnce) {
  TempDir dir;
  LockHolder other("zandor.lck");
  ASSERT_TRUE(other.Held());
  LockRig rig;
  const std::int64_t start = rig.clock.MonotonicMs();
  rig.link.DropCarrierAfter(3000);
  EXPECT_TRUE(rig.EndsWhileWaiting());
  EXPECT_EQ(rig.exitModes, kOneSilentEnd);
  const std::int64_t waited = rig.clock.MonotonicMs() - start;
  EXPECT_GE(waited, 3000);
  EXPECT_LT(waited, 3100) << "the hang-up was heard late";
  // The caller was told after a second why nothing moved.
  EXPECT_NE(rig.link.SentText().find(Terminal::kLockNotice), std::string::npos);
}

TEST(LockWait, StopSignalEndsTheWait) {
  TempDir dir;
  LockHolder other("zandor.lck");
  ASSERT_TRUE(other.Held());
  const std::string failure = support::InChild([] {
    const StopSignals& stops = StopSignals::Install();
    LockRig rig;
    rig.platform.stopSignals = &stops;
    std::raise(SIGTERM);
    if (!rig.EndsWhileWaiting()) return std::string("the wait went on");
    return rig.exitModes == kOneSilentEnd
               ? std::string()
               : "ended " + std::to_string(rig.exitModes.size()) + " times, not once silently";
  });
  EXPECT_EQ(failure, "");
}

TEST(LockWait, NoticeShowsInALongWaitAndGoesWithIt) {
  // The fake clock passes a second within the first real milliseconds of
  // a wait; the other node keeps the lock for 300 real ones.
  for (const bool busy : {false, true}) {
    TempDir dir;
    std::optional<LockHolder> other;
    if (busy) other.emplace("zandor.lck", 300);
    ASSERT_TRUE(!busy || other->Held());
    LockRig rig;
    rig.term.DisplayText("Opening", {.row = 5, .col = 10});
    rig.link.ClearSent();
    { files::DirLock lock(rig.term.lockWaiter()); }
    const std::string sent = rig.link.SentText();
    EXPECT_EQ(sent.find(Terminal::kLockNotice) != std::string::npos, busy);
    // Wiped again, and the cursor back where the screen left it.
    EXPECT_EQ(rig.console.Cells().RowText(23), std::string(80, ' ')) << busy;
    EXPECT_EQ(rig.term.cursorRow, 5);
    EXPECT_EQ(rig.term.cursorCol, 17);
    EXPECT_TRUE(rig.exitModes.empty());
  }
}

TEST(LockWait, HangUpHeardInALockWaitLetsTheExitTakeTheLock) {
  // The wait is given up before the door ends, so the exit, which saves
  // under the lock, never waits for a claim of its own.
  TempDir dir;
  LockHolder other("zandor.lck", 200);
  ASSERT_TRUE(other.Held());
  LockRig rig;
  rig.SaveUnderTheLockOnExit();
  rig.link.DropCarrierAfter(100);
  EXPECT_TRUE(rig.EndsWhileWaiting());
  EXPECT_TRUE(rig.saved);
  EXPECT_EQ(rig.exitModes, kOneSilentEnd);
}

TEST(LockWait, DoorOnItsWayOutWaitsForTheLockInsteadOfEndingAgain) {
  // The exit saves what the caller leaves behind under the lock, with the
  // hang-up it ends for still pending.
  TempDir dir;
  LockHolder other("zandor.lck", 200);
  ASSERT_TRUE(other.Held());
  LockRig rig;
  rig.SaveUnderTheLockOnExit();
  rig.link.DropCarrier();
  EXPECT_THROW(rig.term.CarrierLost(), DoorEnd);
  EXPECT_TRUE(rig.saved);
  EXPECT_EQ(rig.exitModes, kOneSilentEnd);
  EXPECT_EQ(rig.link.SentText().find(Terminal::kLockNotice), std::string::npos);
}

}  // namespace
}  // namespace zandor
