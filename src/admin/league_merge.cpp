// zandor --league-merge DIR: the hub's merge job, for cron or a timer.
#include "admin/league_merge.hpp"

#include <chrono>
#include <thread>

#include "bbs/door.hpp"
#include "game/store/league_board.hpp"
#include "game/store/league_bulletins.hpp"
#include "league/packet.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"

namespace zandor::admin {

namespace {

// A call holds the lock for milliseconds; a minute without it is a door
// that hangs, and the next run of the timer tries again.
constexpr std::int64_t kGiveUpMs = 60000;

struct PatientWait final : files::LockWaiter {
  bool Wait(int, std::int64_t ms, const WaitSource*) override {
    waited += ms;
    if (waited > kGiveUpMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }
  std::int64_t waited = 0;
};

}  // namespace

int RunLeagueMergeOption(const std::string& directory, std::ostream& out, std::ostream& err) {
  const SystemClock clock;
  const LocalTime now = clock.Now();
  const int month = league::MonthOf(now.year, now.month);
  const std::string log = league::FolderPath(directory, kErrorLogName);
  const auto warn = [&](std::string_view what) {
    err << "zandor --league-merge: " << what << "\n";
    try {
      files::AppendLine(log, WarningLogLine(what, clock.Now()));
    } catch (const DoorError&) {
      // Said on standard error already.
    }
  };
  PatientWait waiter;
  try {
    const LeagueMergeResult result =
        RunLeagueMerge(directory, waiter, month, warn);
    out << "league month " << league::MonthText(month) << ": "
        << (result.issued ? "month packet issued, " : "") << result.intake.taken
        << " score packet(s) taken in, " << result.intake.refused << " refused, standings "
        << (result.wrote ? "sent to every member's box" : "unchanged")
        << (result.wroteMonthBefore
                ? ", " + league::MonthText(league::MonthBefore(month)) + " standings sent again"
                : "")
        << "\n";
    // The hub's own league bulletins show the standings it just merged;
    // not writing them does not undo the merge.
    try {
      WriteLeagueBulletins(directory, waiter, month, clock.Now(), warn);
    } catch (const DoorError& e) {
      warn("league bulletins not written: " + WhyFailed(e));
    } catch (const std::exception& e) {
      warn(std::string("league bulletins not written: ") + e.what());
    }
  } catch (const DoorError& e) {
    err << "zandor --league-merge: " << WhyFailed(e) << "\n";
    return 1;
  } catch (const std::exception& e) {
    err << "zandor --league-merge: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace zandor::admin
