// The values of the call's game and the day in play, and their way to the
// store.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/rules/cards.hpp"
#include "game/rules/days.hpp"
#include "game/store/game_store.hpp"

namespace zandor {

struct GameState {
  std::int16_t playerNumber = 0;
  std::int16_t today = 0;
  std::int16_t daysInMonth = 0;
  std::string monthName;
  std::int16_t deckLimit = 0;
  std::int16_t startCredits = 0;
  std::int16_t chosenDay = 0;
  std::int16_t credits = 0;
  std::int16_t currentDeck = 0;
  std::int16_t currentWon = 0;
  std::int16_t currentLost = 0;
  std::int16_t handNumber = 0;
  CardMarks cardSeen{};
  std::int32_t monthTotal = 0;
};

// The caller's register record and month.
struct PlayerTables {
  MonthDays days{};
  UserRecord user;
  // A day's game has been dealt and is not yet saved by the end of the game:
  // whatever ends the call now must keep it as a Q at the wager would.
  bool dayInPlay = false;
  // A day has been played in this call and the top ten has not had the
  // month total since: whatever ends the call enters it.
  bool totalToEnter = false;

  DayEntry& Day(int d) { return days.at(static_cast<std::size_t>(d - 1)); }
  const DayEntry& Day(int d) const { return days.at(static_cast<std::size_t>(d - 1)); }
};

// True while the day of the game in play may still be played.
bool DayGoesOn(const GameState& s);
// A day's game starts where the day table says the day stands: its credits,
// hands won and lost, and the hand after the last one played. The saved game
// of chosenDay gives the cards seen of that hand; without it (or when it is
// damaged) they follow from the hand. The file stays until the day is over.
void LoadSavedGame(GameStore& store, GameState& s, const MonthDays& days);
// The day in play into the day table and on the disk. Run after every
// settled hand and at the end of a game, so a door killed outright or a power
// cut loses at most the hand in progress. Sets monthTotal.
void SaveDayInPlay(GameStore& store, GameState& s, MonthDays& days);

}  // namespace zandor
