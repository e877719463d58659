// The game's store of one node, without a door around it: a fake clock, a
// lock waiter that only waits, the reset scripts run for real, and the
// warnings for the sysop collected.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/store/game_store.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/shell.hpp"
#include "support/fake_clock.hpp"

namespace zandor::support {

// Waits for a busy lock, and gives up after a few seconds: a store that
// waited for a lock it holds itself fails instead of hanging the test.
struct PlainWait final : files::LockWaiter {
  bool Wait(int, std::int64_t ms, const WaitSource*) override {
    waitedMs += ms;
    if (waitedMs > 5000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }
  std::int64_t waitedMs = 0;
};

// The store of the door directory dir (one of a test's ScratchDirs).
struct StoreRig {
  explicit StoreRig(const std::string& dir, LocalTime now = LocalTime{1994, 3, 12, 14, 5, 9, 0})
      : directory(dir), clock(now) {}
  void PrepareScoreFiles() { monthName = store.PrepareScoreFiles(); }
  void LoadDailyChampions() { champions = store.LoadDailyChampions(); }
  std::string directory;
  FakeClock clock;
  PlainWait waiter;
  SystemScriptRunner runner;
  ScriptRunner* scripts = &runner;
  std::vector<std::string> warnings;
  GameStore store{
      directory, waiter, clock, scripts, [this](std::string_view w) { warnings.emplace_back(w); }, {}};
  std::string monthName;
  ChampionTable champions;
};

}  // namespace zandor::support
