// The hands: two outer cards, the odds and payoff, the wager, the third card,
// the side panel; deck after deck of the chosen day.
#pragma once

#include <string>

#include "game/rules/cards.hpp"
#include "game/rules/champions.hpp"
#include "game/screens/day_in_play.hpp"
#include "game/store/game_store.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

// What the hands of a day work on: the caller's screen, the store, and the
// call's values they read and change.
struct DayTable {
  Terminal& term;
  GameStore& store;
  GameState& state;
  DeckTables& deck;
  MonthDays& days;
  const ChampionTable& champions;
  std::string playerName;  // as the screens show it
  // The play screen is up; only its deck line needs redrawing.
  bool keepPlayScreen = false;
};

// Makes the deck of chosenDay and currentDeck ready (from its deck file, or a
// new shuffle), restores a saved game of the day and returns the deck
// position of the first hand to play (1, 4, ..., 40). For the start of a
// day's game.
int PrepareDeck(DayTable& table);
// The same for the next deck of the day in play, which has no saved game.
int PrepareNextDeck(DayTable& table);
// Shuffles from the time of day and deals the deck of chosenDay and
// currentDeck; when another node dealt it meanwhile, that deck is played
// instead, so every player of the day and deck meets the same cards.
void ShuffleDeck(DayTable& table);
// Plays from deck position firstPosition through the decks the day allows.
// Returns when credits reach 0, the day's last deck is played, or on Q.
void PlayDeck(DayTable& table, int firstPosition);
void ShowPlayScreen(DayTable& table);
// Rows 11 and 12 of the side panel; true when the caller holds a new high.
bool ShowDayHigh(Terminal& term, const GameState& state, const ChampionTable& champions,
                 std::string_view playerName);

// Draws the card at deck position p (1..52) at screen position 1..3.
void DrawCard(Terminal& term, DeckTables& deck, int screenPosition, int p);
// Blanks screen position 2 in the play screen's magenta.
void ClearMiddleCard(Terminal& term);

}  // namespace zandor
