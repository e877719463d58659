// A call that began in the old month meets a roll-over another node made:
// none of its writes may reach the new month's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>

#include "game/store/game_store.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/store/store_rig.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::StoreRig;
using support::ScratchDir;

constexpr LocalTime kLastEvening{2027, 1, 31, 23, 59, 40, 0};
constexpr LocalTime kNewMonth{2027, 2, 1, 0, 0, 10, 0};

// Every file of the directory with its bytes, the reset's archive included.
std::map<std::string, std::string> Snapshot(const ScratchDir& dir) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.is_regular_file() && entry.path().filename() != "zandor.lck") {
      all[entry.path().string()] = dir.Read(entry.path().string());
    }
  }
  return all;
}

MonthDays DayPlayed(int day, std::int16_t credits) {
  MonthDays days{};
  days[static_cast<std::size_t>(day - 1)] = {1, 3, 2, credits};
  return days;
}

// The old month's caller on record 1 with day 31 under way, in a door
// directory with the shipped reset script; then the first call of the new
// month on another node rolls over and takes record 1 for its own caller.
struct AcrossTheRollOver {
  AcrossTheRollOver() {
    fs::copy_file(std::string(ZANDOR_ASSETS_DIR) + "/reset.bat", dir.Path("reset.bat"));
    late.PrepareScoreFiles();
    late.store.CreateRegisterIfMissing();
    EXPECT_EQ(late.store.ClaimPlayer("ANNA JANUARY").playerNumber, 1);
    late.store.SaveDay({1, 31, 4, {}, true}, DayPlayed(31, 140));
    late.store.UpdateTopTen("ANNA JANUARY", 140, "Zandor Cards");

    first.PrepareScoreFiles();
    first.store.CreateRegisterIfMissing();
    EXPECT_EQ(first.store.ClaimPlayer("BERT FEBRUARY").playerNumber, 1);
    first.store.SaveDay({1, 1, 2, {}, true}, DayPlayed(1, 108));
    first.store.RecordDailyHigh(1, "BERT FEBRUARY", 108);
    first.store.UpdateTopTen("BERT FEBRUARY", 108, "Zandor Cards");
  }
  ScratchDir dir;
  StoreRig late{dir.path(), kLastEvening};
  StoreRig first{dir.path(), kNewMonth};
};

TEST(MonthEnd, EveryWriteOfTheOldMonthsCallIsRefusedAndChangesNothing) {
  const std::map<std::string, std::function<void(GameStore&)>> writes = {
      {"register record", [](GameStore& s) { s.WriteUserRecord(1, UserRecord{}); }},
      {"claim", [](GameStore& s) { s.ClaimPlayer("CARL JANUARY"); }},
      {"day going on", [](GameStore& s) { s.SaveDay({1, 31, 5, {}, true}, DayPlayed(31, 150)); }},
      {"day over", [](GameStore& s) { s.SaveDay({1, 31, 14, {}, false}, DayPlayed(31, 0)); }},
      {"player file", [](GameStore& s) { s.SavePlayerFile(1, DayPlayed(31, 150)); }},
      {"daily high", [](GameStore& s) { s.RecordDailyHigh(1, "ANNA JANUARY", 900); }},
      {"top ten", [](GameStore& s) { s.UpdateTopTen("ANNA JANUARY", 900, "Zandor Cards"); }},
      {"new deck",
       [](GameStore& s) {
         bool fromFile = false;
         std::array<std::int16_t, kDeckSize> codes{};
         for (int i = 0; i < kDeckSize; ++i) codes[i] = static_cast<std::int16_t>(i + 1);
         s.DealDeck(1, 3, codes, fromFile);
       }},
  };
  for (const auto& [what, write] : writes) {
    AcrossTheRollOver month;
    const auto before = Snapshot(month.dir);
    EXPECT_THROW(write(month.late.store), MonthOver) << what;
    EXPECT_EQ(Snapshot(month.dir), before) << what;
  }
}

TEST(MonthEnd, TheNewMonthKeepsItsOwnCallerAndTheOldMonthIsArchived) {
  AcrossTheRollOver month;
  const ScratchDir& dir = month.dir;
  const UserRecord record = UserFromRecord(
      files::Record(dir.Read("user.zdr").substr(0, kUserRecordLength)));
  EXPECT_EQ(record.userName, UserKey("BERT FEBRUARY"));
  EXPECT_EQ(files::ReadLines(dir.Path("player1.dat")), PlayerFileLines(DayPlayed(1, 108)));
  const TopTenTable table = ParseTopTen(files::ReadLines(dir.Path("ZDR.BUL")));
  EXPECT_EQ(table.name[0], "Bert February");
  EXPECT_EQ(table.name[1], "NO NAME");
  // The script names its archive after the month of the real clock.
  std::string archived;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().filename().string().starts_with("month-")) {
      archived = (entry.path() / "player1.dat").string();
    }
  }
  ASSERT_FALSE(archived.empty());
  EXPECT_EQ(files::ReadLines(archived), PlayerFileLines(DayPlayed(31, 140)));
}

TEST(MonthEnd, ANewDayOfTheSameMonthRefusesNothing) {
  ScratchDir dir;
  StoreRig evening{dir.path(), kLastEvening};
  StoreRig morning{dir.path(), LocalTime{2027, 1, 30, 23, 50, 0, 0}};
  morning.PrepareScoreFiles();
  evening.PrepareScoreFiles();  // daily.fil moves on to the 31st
  morning.store.SavePlayerFile(1, DayPlayed(30, 120));
  EXPECT_EQ(files::ReadLines(dir.Path("player1.dat")), PlayerFileLines(DayPlayed(30, 120)));
}

TEST(MonthEnd, AResetScriptThatRemovesTheDateCannotHideTheNewMonth) {
  ScratchDir dir;
  dir.Write("reset.bat", "rm -f daily.fil\n");
  StoreRig late{dir.path(), kLastEvening};
  StoreRig first{dir.path(), kNewMonth};
  late.PrepareScoreFiles();
  first.PrepareScoreFiles();
  EXPECT_EQ(dir.Read("daily.fil"), "02-01-2027\r\n");
  EXPECT_THROW(late.store.SavePlayerFile(1, DayPlayed(31, 150)), MonthOver);
}

// The old month's last start reads its clock a moment before midnight; the
// first start of the new month, on another node, gets the lock before it and
// rolls over, and the clock has passed midnight by the time the lock is
// free. The old month's start must not then roll February back.
class ClockBeforeTheRollOver final : public Clock {
 public:
  explicit ClockBeforeTheRollOver(StoreRig& first) : first_(first) {}
  LocalTime Now() const override {
    if (!rollOver_.valid()) {
      rollOver_ = std::async(std::launch::async, [this] { first_.PrepareScoreFiles(); });
      // Done at once when the lock is free; else it waits for the lock.
      rollOver_.wait_for(std::chrono::seconds(1));
      return evening_.Now();
    }
    return FakeClock(kNewMonth).Now();
  }
  std::int64_t MonotonicMs() const override { return evening_.MonotonicMs(); }
  void Sleep(std::int64_t ms) override { evening_.Sleep(ms); }
  bool WaitForInput(std::initializer_list<const WaitSource*> sources,
                    std::int64_t timeoutMs) override {
    return evening_.WaitForInput(sources, timeoutMs);
  }
  void Finish() const {
    if (rollOver_.valid()) rollOver_.get();
  }

 private:
  StoreRig& first_;
  FakeClock evening_{kLastEvening};
  mutable std::future<void> rollOver_;
};

TEST(MonthEnd, AStartWhoseClockWasReadBeforeAnotherNodesRollOverLeavesTheNewMonth) {
  ScratchDir dir;
  dir.Write("reset.bat", "echo ran >> reset-runs.txt\n");
  StoreRig january{dir.path(), LocalTime{2027, 1, 30, 12, 0, 0, 0}};
  january.PrepareScoreFiles();
  StoreRig first{dir.path(), kNewMonth};
  ClockBeforeTheRollOver clock(first);
  support::PlainWait waiter;
  ScriptRunner* scripts = &january.runner;
  GameStore late{dir.path(), waiter, clock, scripts, {}, {}};
  late.PrepareScoreFiles();
  clock.Finish();
  EXPECT_EQ(dir.Read("daily.fil"), "02-01-2027\r\n");
  EXPECT_EQ(dir.Read("reset-runs.txt"), "ran\n");
  // The late start is a call of February now, and plays its days.
  EXPECT_EQ(late.CallDate(), "02-01-2027");
  first.store.CreateRegisterIfMissing();
  EXPECT_EQ(first.store.ClaimPlayer("BERT FEBRUARY").playerNumber, 1);
}

}  // namespace
}  // namespace zandor
