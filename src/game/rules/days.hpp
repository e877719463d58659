// The caller's month: the register record, the days played, the player file
// and the saved game as lines, and what a day's figures allow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/cards.hpp"
#include "platform/files.hpp"

namespace zandor {

// One 30-byte record of user.zdr.
struct UserRecord {
  std::string userName;  // 20 characters, blank-filled
  std::string userDate;  // 10 characters: the date the record was claimed
};

inline constexpr std::size_t kUserRecordLength = 30;
inline constexpr int kUserFileRecords = 50;

UserRecord FreeUserRecord();
// The record a caller claims on dateText: the stored name blank-filled.
UserRecord ClaimedUserRecord(std::string_view playerName, std::string_view dateText);
// The stored name a caller is looked up by.
std::string UserKey(std::string_view playerName);
files::Record UserToRecord(const UserRecord& user);
UserRecord UserFromRecord(const files::Record& record);
// A free record is exactly what a new register holds: the name "None" and
// the date 00/00/00. A caller may well be called "Nonesuch Smith" or even
// "None"; their claimed records carry a real date.
bool IsFreeUser(const UserRecord& user);

// One day of the caller's month.
struct DayEntry {
  std::int16_t deckNumber = 0;
  std::int16_t handsWon = 0;
  std::int16_t handsLost = 0;
  std::int16_t dayCredits = 0;
  // In 32 bits: a damaged player file may hold two large counts.
  std::int32_t HandsPlayed() const { return handsWon + handsLost; }
};
using MonthDays = std::array<DayEntry, 31>;  // [d - 1] is day d

// Hands a day allows: its decks of 14 hands each.
inline std::int32_t DayHandLimit(std::int16_t deckLimit) {
  return static_cast<std::int32_t>(deckLimit) * 14;
}

std::string PlayerFileName(std::int16_t playerNumber);              // player12.dat
std::string SavedGameFileName(std::int16_t playerNumber, int day);  // SAVE12.7

// A player file read back. The stored deck numbers are replaced by
// handsPlayed \ 14 + 1. A day whose figures cannot be right (not a number,
// negative, past 16 bits, missing) counts as played out with what can be
// read of it, and is named in damagedDays (" 3 7").
struct PlayerFileRead {
  MonthDays days{};
  std::string damagedDays;
  int damagedCount = 0;
};
PlayerFileRead ReadPlayerFileLines(const std::vector<std::string>& lines, std::int16_t deckLimit);
std::vector<std::string> PlayerFileLines(const MonthDays& days);
// The credits of every day of the month together.
std::int32_t MonthTotal(const MonthDays& days);

// A saved game: the hand number, then the 52 marks of the cards seen.
std::vector<std::string> SavedGameLines(std::int16_t handNumber, const CardMarks& seen);
// The marks of a saved game; nothing when it is damaged.
std::optional<CardMarks> SavedGameMarks(const std::vector<std::string>& lines);

// True while a day may still be played: hands left and credits left.
bool DayGoesOn(std::int16_t credits, std::int16_t won, std::int16_t lost, std::int16_t deckLimit);
// The calendar's mark of a day: ".  " not played, "!  " not finished,
// "X  " over.
std::string DayMark(const DayEntry& day, std::int16_t deckLimit);
// Why a day cannot be chosen, in the order the caller is told; empty when it
// can be.
std::string_view DayRefusal(const DayEntry& day, std::int16_t deckLimit);

// Today's day of the month and the month's length, from mm-dd-yyyy
// (Gregorian leap years).
struct MonthDay {
  std::int16_t today = 0;
  std::int16_t daysInMonth = 0;
};
MonthDay MonthDayOf(std::string_view dateText);

}  // namespace zandor
