// The instructions offer, the month's calendar of daily champions and the
// choice of the day to play.
#pragma once

#include "game/rules/champions.hpp"
#include "game/rules/days.hpp"
#include "game/screens/day_in_play.hpp"
#include "game/store/game_store.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

enum class DayChoice {
  kDayChosen,  // chosenDay, currentDeck and credits are set
  kQuit,       // Q: the caller leaves
  kNoDay,      // an answer below 1 (a time-out too)
};

// The instructions, player.doc of the door directory, when the caller asks.
void OfferInstructions(Terminal& term, const GameStore& store);
// The calendar of monthName's daysInMonth days: each day's mark by the
// caller's days, its champion and high score; on a league board each day
// the league deals marked too, when there is one.
void ShowDailyChampions(Terminal& term, const GameState& state, const MonthDays& days,
                        const ChampionTable& champions,
                        const GameStore::LeagueDays* league = nullptr);
DayChoice SelectDay(Terminal& term, GameState& state, const MonthDays& days);
// After a game: true on Y, false on N.
bool AskAnotherDay(Terminal& term);

}  // namespace zandor
