// The caller register user.zdr, the player files of the month and the saved
// games of unfinished days.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.hpp"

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
  // A day's game has been dealt and is not yet saved by the end of the game:
  // whatever ends the call now must keep it as a Q at the wager would.
  bool dayInPlay = false;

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
// stored deck numbers are replaced by handsPlayed \ 14 + 1. A day whose
// figures cannot be right (not a number, negative, past 16 bits, missing)
// counts as played out with what can be read of it; the file is rewritten
// that way and TESSLY.ERR gets one warning line, so the other days play on.
void ReadPlayerFile(Game& game);
// A day's game starts where the day table says the day stands: its credits,
// hands won and lost, and the hand after the last one played. The saved game
// of chosenDay gives the cards seen of that hand; without it (or when it is
// damaged) they follow from the hand. The file stays until the day is over.
void LoadSavedGame(Game& game);
// True while the day of the game in play may still be played: hands left
// and credits left.
bool DayGoesOn(const Game& game);
// The day in play on disk: the saved game while the day goes on (written
// first), then the player file; once the day is over, the player file and
// the saved game removed. Run after every settled hand and at the end of a
// game, so a door killed outright loses at most the hand in progress. After
// a hand the files need not reach the disk at once (the rename alone keeps
// them whole, and a power cut then costs a hand or two); the end of a game
// syncs them.
void SaveDayInPlay(Game& game, files::Sync sync = files::Sync::kToDisk);
// For the door's end by a hang-up, a signal, the time or idle limit or the
// sysop: the day in play is saved as a Q at the wager saves it (the day's
// files and the daily high). Does nothing when no day is in play.
void SaveDayOnDoorEnd(Game& game);
// Saves the call's records and asks for another day; true on Y. Without a
// chosen day the saved game and the daily high are skipped.
bool EndOfGame(Game& game, bool dayChosen);

}  // namespace zandor
