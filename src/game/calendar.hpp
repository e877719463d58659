// The instructions offer, the month's calendar of daily champions and the
// choice of the day to play.
#pragma once

#include <cstdint>
#include <string>

namespace zandor {

class Game;
struct DayEntry;

enum class DayChoice {
  kDayChosen,  // chosenDay, currentDeck and credits are set
  kQuit,       // Q: the caller leaves
  kNoDay,      // an answer below 1 (a time-out too)
};

void OfferInstructions(Game& game);
// today and daysInMonth from the system date (Gregorian leap years).
void ComputeDateValues(Game& game);
// ".  ", "!  " or "X  ".
std::string DayMark(const DayEntry& day, std::int16_t deckLimit);
void ShowDailyChampions(Game& game);
DayChoice SelectDay(Game& game);

}  // namespace zandor
