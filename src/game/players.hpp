// The caller register user.zdr, the player files of the month and the saved
// games of unfinished days.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zandor {

class Game;

// One 30-byte record of user.zdr.
struct UserRecord {
  std::string userName;  // 20 characters, blank-filled
  std::string userDate;  // 10 characters: the date the record was claimed
};

inline constexpr std::size_t kUserRecordLength = 30;
inline constexpr int kUserFileRecords = 50;
inline constexpr std::string_view kUserFile = "user.zdr";

// One day of the caller's month.
struct DayEntry {
  std::int16_t deckNumber = 0;
  std::int16_t handsWon = 0;
  std::int16_t handsLost = 0;
  std::int16_t dayCredits = 0;
  // In 32 bits: a damaged player file may hold two large counts.
  std::int32_t HandsPlayed() const { return handsWon + handsLost; }
};

// Hands a day allows: its decks of 14 hands each.
inline std::int32_t DayHandLimit(std::int16_t deckLimit) {
  return static_cast<std::int32_t>(deckLimit) * 14;
}

// What this module keeps for the whole call.
struct PlayerTables {
  std::array<DayEntry, 31> days{};  // days[d - 1] is day d
  UserRecord user;
  std::int16_t firstFreeRecord = 0;

  DayEntry& Day(int d) { return days.at(static_cast<std::size_t>(d - 1)); }
  const DayEntry& Day(int d) const { return days.at(static_cast<std::size_t>(d - 1)); }
};

std::string PlayerFileName(std::int16_t playerNumber);              // player12.dat
std::string SavedGameFileName(std::int16_t playerNumber, int day);  // SAVE12.7

UserRecord FreeUserRecord();

// The caller's name as the game stores it in the shared files and shows it
// to other callers: a control byte a BBS let through (an escape sequence in a
// name) becomes a blank, so no name can drive another caller's terminal.
std::string PlayerName(std::string_view fullName);

// user.zdr with 50 free records, unless another node made it meanwhile; true
// when this call made it.
bool CreateUserFile(Game& game);
// Finds the caller by fullName, claiming a free record for a new caller
// (the register grows by one free record when none is left). Sets
// playerNumber.
void FindPlayer(Game& game);
// Reads the caller's player file into the day table when it exists; the
// stored deck numbers are replaced by handsPlayed \ 14 + 1.
void ReadPlayerFile(Game& game);
// Restores the saved game of chosenDay, if any, and deletes its file.
void LoadSavedGame(Game& game);
// Saves the call's records and asks for another day; true on Y. Without a
// chosen day the saved game and the daily high are skipped.
bool EndOfGame(Game& game, bool dayChosen);

}  // namespace zandor
