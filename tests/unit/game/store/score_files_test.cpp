#include "game/store/game_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/shell.hpp"
#include "support/crash_states.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/store/store_rig.hpp"

namespace zandor {
namespace {

using support::ScratchDir;
using support::StoreRig;

std::string Champion(std::string_view name, std::int16_t score) {
  std::string bytes(name);
  bytes.resize(20, ' ');
  bytes += static_cast<char>(score & 0xFF);
  bytes += static_cast<char>((score >> 8) & 0xFF);
  return bytes;
}

std::string Repeat(const std::string& part, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += part;
  return all;
}

// A reset script that leaves a trace of when it ran and what it saw.
void WriteTracingResetScript(const ScratchDir& dir) {
  dir.Write("reset.bat",
                 "cat winners.fil > seen-winners.txt 2>/dev/null\n"
                 "echo ran >> reset-runs.txt\n"
                 "exit 3\n");
}

TEST(ScoreFiles, FirstStartCreatesEveryFileWithoutRollOver) {
  ScratchDir dir;
  WriteTracingResetScript(dir);
  StoreRig rig(dir.path());
  rig.PrepareScoreFiles();
  rig.store.CreateScoreTable();

  EXPECT_EQ(dir.Read("tscore.fil"), Repeat(Champion("None", 0) + std::string(2, '\0'), 10));
  EXPECT_EQ(dir.Read("daily.fil"), "03-12-1994\r\n");
  EXPECT_EQ(rig.monthName, "March");
  EXPECT_EQ(dir.Read("score.fil"), Repeat(Champion("None", 0), 50));
  EXPECT_TRUE(dir.Has("top.fil"));
  EXPECT_EQ(std::filesystem::file_size(dir.Path("top.fil")), 0u);
  EXPECT_FALSE(dir.Has("winners.fil"));
  EXPECT_FALSE(dir.Has("reset-runs.txt"));
}

TEST(ScoreFiles, CreateScoreTableEmptiesOldChampionsAndTopFile) {
  ScratchDir dir;
  dir.Write("score.fil", Repeat(Champion("Anna Lee", 900), 50) + "TAIL");
  dir.Write("top.fil", "old");
  StoreRig rig(dir.path());
  rig.store.CreateScoreTable();
  EXPECT_EQ(dir.Read("score.fil"), Repeat(Champion("None", 0), 50) + "TAIL");
  EXPECT_EQ(dir.Read("top.fil"), "");
}

TEST(ScoreFiles, MonthChangeAppendsFirstPlaceThenRunsTheReset) {
  ScratchDir dir;
  WriteTracingResetScript(dir);
  dir.Write("daily.fil", "06-30-1994\r\n");
  dir.Write("winners.fil", " 880 ,May Winner\r\n");
  dir.Write("zdr.bul", "ZDR.BLT\r\n 4120 ,Anna Lee\r\n 300 ,Bo\r\n");
  StoreRig rig(dir.path(), LocalTime{1994, 7, 1, 0, 0, 5, 0});
  rig.PrepareScoreFiles();

  const std::string winners = " 880 ,May Winner\r\n 4120 ,Anna Lee\r\n";
  EXPECT_EQ(dir.Read("daily.fil"), "07-01-1994\r\n");
  EXPECT_EQ(dir.Read("winners.fil"), winners);
  EXPECT_EQ(dir.Read("seen-winners.txt"),
            winners);  // the line was there before the reset
  EXPECT_EQ(dir.Read("reset-runs.txt"), "ran\n");
  EXPECT_EQ(rig.monthName, "July");

  // Another node starting the same day finds the month current.
  StoreRig second(dir.path(), LocalTime{1994, 7, 1, 0, 0, 7, 0});
  second.PrepareScoreFiles();
  EXPECT_EQ(dir.Read("winners.fil"), winners);
  EXPECT_EQ(dir.Read("reset-runs.txt"), "ran\n");
}

// The script's moves are no writes of the door's, so no sync of the door's
// covers them: the whole file system is synced once the script is done,
// and only then does the new date go in. A date on the disk before the
// moves would let a power cut leave last month's files under it.
TEST(ScoreFiles, WhatTheResetScriptChangedIsOnTheDiskBeforeTheStartGoesOn) {
  ScratchDir dir;
  WriteTracingResetScript(dir);
  dir.Write("daily.fil", "06-30-1994\r\n");
  const support::ChangeRecorder recorder(nullptr);
  StoreRig rig(dir.path(), LocalTime{1994, 7, 1, 0, 0, 5, 0});
  rig.PrepareScoreFiles();
  ASSERT_EQ(dir.Read("reset-runs.txt"), "ran\n");
  const auto& changes = recorder.changes();
  const auto synced = std::find_if(changes.begin(), changes.end(), [](const auto& c) {
    return c.kind == support::FileChange::kSyncedFileSystem;
  });
  ASSERT_NE(synced, changes.end());
  const auto dateWritten = std::find_if(changes.begin(), changes.end(), [](const auto& c) {
    return c.kind == support::FileChange::kRenamed && c.to.ends_with("daily.fil");
  });
  ASSERT_NE(dateWritten, changes.end());
  EXPECT_LT(synced, dateWritten) << "the new date goes in once the script's changes are synced";
}

TEST(ScoreFiles, WhatTheRollOverCopiesFromTheDataFile) {
  struct Case {
    const char* dataFile;  // nullptr: no data file
    const char* appended;
  };
  const Case cases[] = {
      {"ZDR.BLT\r\n 4120 ,Anna Lee\r\n", " 4120 ,Anna Lee\r\n"},
      {"ZDR.BLT\n-5 ,Bo\n", "-5 ,Bo\r\n"},
      {"A,B\r\nC\r\n", "B\r\n"},              // a comma in line 1 ends the first field there
      {"ZDR.BLT\r\n\r\n 5 ,Bo\r\n", "\r\n"},  // an empty first place is still a line
      {"ZDR.BLT\r\n", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteTracingResetScript(dir);
    dir.Write("daily.fil", "06-30-1994\r\n");
    if (c.dataFile != nullptr) dir.Write("ZDR.BUL", c.dataFile);
    StoreRig rig(dir.path(), LocalTime{1994, 7, 1, 9, 0, 0, 0});
    rig.PrepareScoreFiles();
    EXPECT_EQ(dir.Read("winners.fil"), c.appended) << (c.dataFile ? c.dataFile : "none");
    EXPECT_EQ(dir.Read("reset-runs.txt"), "ran\n");
  }
}

TEST(ScoreFiles, OnlyTheMonthNumberDecidesTheRollOver) {
  struct Case {
    const char* stored;
    LocalTime today;
    const char* dailyAfter;
    bool rollOver;
  };
  const Case cases[] = {
      {"07-01-1993\r\n", {1994, 7, 20, 9, 0, 0, 0}, "07-20-1994\r\n", false},
      {"07-20-1994\r\n", {1994, 7, 20, 9, 0, 0, 0}, "07-20-1994\r\n", false},
      {"07-20-1994,extra\r\n", {1994, 7, 20, 9, 0, 0, 0}, "07-20-1994,extra\r\n", false},
      {"12-31-1994\r\n", {1995, 1, 1, 9, 0, 0, 0}, "01-01-1995\r\n", true},
      // A month too large for any integer is just another month, no overflow.
      {"99999-01-1994\r\n", {1994, 7, 20, 9, 0, 0, 0}, "07-20-1994\r\n", true},
      // A daily.fil with no date in it is taken as today's, not as a new month.
      {"", {1994, 7, 20, 9, 0, 0, 0}, "07-20-1994\r\n", false},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteTracingResetScript(dir);
    dir.Write("daily.fil", c.stored);
    StoreRig rig(dir.path(), c.today);
    rig.PrepareScoreFiles();
    EXPECT_EQ(dir.Read("daily.fil"), c.dailyAfter) << c.stored;
    EXPECT_EQ(dir.Has("reset-runs.txt"), c.rollOver) << c.stored;
    EXPECT_EQ(dir.Has("winners.fil"), c.rollOver) << c.stored;
  }
}

TEST(ScoreFiles, RollOverWithoutResetScriptIsNoError) {
  ScratchDir dir;
  dir.Write("daily.fil", "06-30-1994\r\n");
  StoreRig rig(dir.path(), LocalTime{1994, 7, 1, 9, 0, 0, 0});
  rig.PrepareScoreFiles();
  EXPECT_EQ(dir.Read("daily.fil"), "07-01-1994\r\n");
  EXPECT_EQ(dir.Read("winners.fil"), "");
}

TEST(ResetScript, SampleMovesLastMonthAsideAndKeepsTheRest) {
  ScratchDir dir;
  std::filesystem::copy_file(std::string(ZANDOR_ASSETS_DIR) + "/reset.bat", dir.Path("reset.bat"));
  const char* monthFiles[] = {"user.zdr", "score.fil", "top.fil", "player3.dat", "SAVE3.12",
                              "deck12.1"};
  const char* kept[] = {"winners.fil", "daily.fil", "tscore.fil", "open.fil", "open0.ans"};
  for (const char* name : monthFiles) dir.Write(name, name);
  for (const char* name : kept) dir.Write(name, name);
  // The sysop pointed the bulletin into the BBS's own folder.
  const std::string topTen = "C:\\BBS\\GEN\\ZDRTOP.BLT\r\n 4120 ,Anna Lee\r\n" +
                             Repeat(" 0 ,NO NAME\r\n", 9);
  dir.Write("ZDR.BUL", topTen);
  EXPECT_TRUE(SystemScriptRunner().Run(dir.Path("RESET.BAT")));

  std::filesystem::path archive;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.is_directory() && entry.path().filename().string().starts_with("month-")) {
      archive = entry.path();
    }
  }
  ASSERT_FALSE(archive.empty());
  for (const char* name : monthFiles) {
    EXPECT_FALSE(dir.Has(name)) << name;
    EXPECT_EQ(dir.Read((archive / name).string()), name);
  }
  for (const char* name : kept) EXPECT_EQ(dir.Read(name), name);
  EXPECT_EQ(dir.Read((archive / "ZDR.BUL").string()), topTen);
  EXPECT_EQ(dir.Read("ZDR.BUL"),
            "C:\\BBS\\GEN\\ZDRTOP.BLT\r\n" + Repeat("0,NO NAME\r\n", 10));
  EXPECT_NE(dir.Read("reset.log").find("month reset"), std::string::npos);

  // Run again, as after a power cut in the middle of it: the archived top
  // ten is not replaced by the emptied one.
  EXPECT_TRUE(SystemScriptRunner().Run(dir.Path("RESET.BAT")));
  EXPECT_EQ(dir.Read((archive / "ZDR.BUL").string()), topTen);
  for (const char* name : monthFiles) EXPECT_EQ(dir.Read((archive / name).string()), name);
}

TEST(DailyHigh, StrictlyHigherCreditsTakeTheDay) {
  ScratchDir dir;
  StoreRig rig(dir.path());
  rig.store.CreateScoreTable();
  rig.store.RecordDailyHigh(9, "Old Champion", 500);

  rig.store.RecordDailyHigh(9, "Tie Caller", 500);
  rig.LoadDailyChampions();
  EXPECT_EQ(rig.champions.championName[9], "Old Champion        ");
  EXPECT_EQ(rig.champions.championScore[9], 500);

  rig.store.RecordDailyHigh(9, "ABCDEFGHIJKLMNOPQRSTUVWXY", 501);
  rig.LoadDailyChampions();
  EXPECT_EQ(rig.champions.championName[9], "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(rig.champions.championScore[9], 501);
  EXPECT_EQ(rig.champions.championName[8], "None                ");

  const std::string bytes = dir.Read("score.fil");
  ASSERT_EQ(bytes.size(), 50u * 22u);
  EXPECT_EQ(bytes.substr(8 * 22, 22), Champion("ABCDEFGHIJKLMNOPQRST", 501));
  EXPECT_EQ(bytes.substr(7 * 22, 22), Champion("None", 0));
}

TEST(DailyHigh, ReadsTheFileNotTheCalendarsCopy) {
  ScratchDir dir;
  StoreRig rig(dir.path());
  rig.store.CreateScoreTable();
  rig.LoadDailyChampions();  // this node's calendar shows day 3 empty
  StoreRig other(dir.path());
  other.store.RecordDailyHigh(3, "Other Node", 800);  // another node wins day 3
  rig.store.RecordDailyHigh(3, "This Node", 700);
  rig.LoadDailyChampions();
  EXPECT_EQ(rig.champions.championName[3], "Other Node          ");
  EXPECT_EQ(rig.champions.championScore[3], 800);
}

TEST(ScoreFiles, MissingOrShortTablesComeBackWhole) {
  const std::string empty = Champion("None", 0);
  const std::string intact = Repeat(Champion("Cy", 7), 50) + "TAIL";
  const std::string cut = Champion("Anna Lee", 40) + "Bo Dee";
  struct Case {
    const char* what;
    std::optional<std::string> scoreFile;  // nullopt: missing
    bool topFile;
    std::function<void(StoreRig&)> step;
    std::string scoreAfter;
  };
  const Case cases[] = {
      {"both missing at start-up", std::nullopt, false, [](StoreRig& g) { g.PrepareScoreFiles(); },
       Repeat(empty, 50)},
      {"missing for the calendar", std::nullopt, true, [](StoreRig& g) { g.LoadDailyChampions(); },
       Repeat(empty, 50)},
      {"missing at a daily high", std::nullopt, true,
       [](StoreRig& g) { g.store.RecordDailyHigh(5, "Anna Lee", 10); },
       Repeat(empty, 4) + Champion("Anna Lee", 10) + Repeat(empty, 45)},
      {"top.fil missing alone", intact, false, [](StoreRig& g) { g.PrepareScoreFiles(); }, intact},
      // Cut in the middle of day 2's name: the rest of that record is the
      // rest of an empty one, and the later days are empty days.
      {"cut short", cut, true, [](StoreRig& g) { g.LoadDailyChampions(); },
       cut + empty.substr(6) + Repeat(empty, 48)},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.scoreFile) dir.Write("score.fil", *c.scoreFile);
    if (c.topFile) dir.Write("top.fil", "sysop's");
    StoreRig rig(dir.path());
    c.step(rig);
    EXPECT_EQ(dir.Read("score.fil"), c.scoreAfter) << c.what;
    EXPECT_EQ(dir.Read("top.fil"), c.topFile ? "sysop's" : "") << c.what;
  }
  ScratchDir dir;
  dir.Write("score.fil", cut);
  StoreRig rig(dir.path());
  rig.LoadDailyChampions();
  EXPECT_EQ(rig.champions.championName[2], "Bo Dee              ");
  EXPECT_EQ(rig.champions.championName[3], "None                ");
}

TEST(ScoreFiles, StartUpSweepsTheTemporariesOfDeadDoorsOnly) {
  ScratchDir dir;
  dir.Write("score.fil.4242-0.tmp", "half");
  dir.Write("player2.dat.77-3.tmp", "");
  dir.Write("notes.tmp", "the sysop's");
  // A node that is writing right now holds a lock on its temporary.
  support::LockHolder writer(dir.Path("user.zdr.31-0.tmp"));
  ASSERT_TRUE(writer.Held());
  StoreRig rig(dir.path());
  rig.PrepareScoreFiles();
  writer.Release();
  EXPECT_FALSE(dir.Has("score.fil.4242-0.tmp"));
  EXPECT_FALSE(dir.Has("player2.dat.77-3.tmp"));
  EXPECT_TRUE(dir.Has("user.zdr.31-0.tmp"));
  EXPECT_EQ(dir.Read("notes.tmp"), "the sysop's");
}

TEST(ScoreFiles, DamagedNamesStayText) {
  // Names that other callers see, from whichever file they come.
  ScratchDir dir;
  std::string bytes = Champion("\x1b[2J\x1b]0;X\x07Lee", 40);
  bytes += Repeat(Champion("None", 0), 49);
  dir.Write("score.fil", bytes);
  dir.Write("daily.fil", "06-30-1994\r\n");
  dir.Write("zdr.bul", "ZDR.BLT\r\n 4120 ,Anna\x1b[5mLee\r\n");
  StoreRig rig(dir.path(), LocalTime{1994, 7, 1, 9, 0, 0, 0});
  rig.PrepareScoreFiles();
  rig.LoadDailyChampions();
  EXPECT_EQ(rig.champions.championName[1], " [2J ]0;X Lee       ");
  EXPECT_EQ(dir.Read("winners.fil"), " 4120 ,Anna [5mLee\r\n");
  EXPECT_EQ(dir.Read("score.fil"), bytes) << "the stored record is left as it is";
}

TEST(GameStore, TwoDoorDirectoriesInOneProcessKeepTheirFilesAndLocksApart) {
  ScratchDir first;
  ScratchDir second;
  StoreRig one(first.path());
  StoreRig two(second.path());
  for (StoreRig* rig : {&one, &two}) {
    rig->PrepareScoreFiles();
    rig->store.CreateRegisterIfMissing();
  }
  EXPECT_EQ(one.store.ClaimPlayer("ANNA LEE").playerNumber, 1);
  EXPECT_EQ(two.store.ClaimPlayer("BERT LEE").playerNumber, 1) << "a register of its own";
  one.store.RecordDailyHigh(3, "Anna Lee", 500);
  two.LoadDailyChampions();
  EXPECT_EQ(two.champions.championScore[3], 0);
  EXPECT_EQ(first.Read("score.fil").substr(2 * 22, 22), Champion("Anna Lee", 500));

  // Another node busy in the second directory holds up only that store.
  support::LockHolder other(second.Path("zandor.lck"), 100);
  ASSERT_TRUE(other.Held());
  one.store.RecordDailyHigh(4, "Anna Lee", 10);
  EXPECT_EQ(one.waiter.waitedMs, 0);
  two.store.RecordDailyHigh(4, "Bert Lee", 20);
  EXPECT_GT(two.waiter.waitedMs, 0);
}

TEST(DailyHigh, DayBelowOneIsABadRecordNumber) {
  ScratchDir dir;
  StoreRig rig(dir.path());
  try {
    rig.store.RecordDailyHigh(0, "Anna Lee", 10);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, err::kBadRecordNumber);
  }
}

}  // namespace
}  // namespace zandor
