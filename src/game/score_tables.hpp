// The daily champions, the date of the last start, the monthly winners log and
// the month roll-over that runs the sysop's reset script.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace zandor {

class Game;

inline constexpr std::string_view kScoreFile = "score.fil";
inline constexpr std::string_view kDailyFile = "daily.fil";
inline constexpr std::string_view kWinnersFile = "winners.fil";
inline constexpr std::string_view kTScoreFile = "tscore.fil";
inline constexpr std::string_view kTopFile = "top.fil";
inline constexpr std::string_view kResetScript = "reset.bat";
inline constexpr std::string_view kNoChampion = "None";

// Every operation here that touches a shared file takes the directory lock
// itself (MonthRollOver runs inside PrepareScoreFiles' lock); the lock is not
// re-entrant, so call them without holding it.

// One record of score.fil: the champion of a day.
struct DailyChampion {
  static constexpr std::size_t kLength = 22;
  static constexpr std::size_t kNameWidth = 20;
  std::string name;  // 20 characters, blank-filled
  std::int16_t highScore = 0;

  static DailyChampion FromRecord(const files::Record& record);
  files::Record ToRecord() const;
};

// The champions as last loaded for the calendar; index 1..31 is the day.
struct ChampionTable {
  std::array<std::string, 32> championName{};
  std::array<std::int16_t, 32> championScore{};
};

// "January" ... "December"; empty outside 1..12.
std::string_view MonthName(int month);

// At start-up, before the first shared file is touched: a directory whose
// locks do not work (a network share without a lock service) would let
// nodes overwrite each other's files, so the door does not play there. The
// caller is told, TESSLY.ERR says why, and the door ends through the error
// trap.
void CheckSharedLock(Game& game);
// At start-up: tscore.fil, daily.fil, score.fil and top.fil created when
// missing (score.fil completed when short), monthName set, daily.fil brought
// up to date and the month roll-over done when the month changed. One node
// does the roll-over: the rest find daily.fil rewritten. Also sweeps away
// the temporaries of doors that died in mid-write.
void PrepareScoreFiles(Game& game);
// Appends the month's first place to winners.fil and runs the reset script
// through the platform's script runner. Part of PrepareScoreFiles, under its
// lock.
void MonthRollOver(Game& game);
// score.fil with 50 empty records and an empty top.fil.
void CreateScoreTable(Game& game);
// Fills game.champions for days 1..31 from score.fil (re-created first when
// missing); the names pass the same filter as the caller's own.
void LoadDailyChampions(Game& game);
// The day's record becomes (name, credits) when credits beat its high score.
void RecordDailyHigh(Game& game, int day, std::string_view name, std::int16_t credits);

}  // namespace zandor
