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
// today and daysInMonth from the system date.
void ComputeDateValues(Game& game);
// 28 to 31 from the month and the two-digit year of the date text.
std::int16_t MonthLength(int month, int twoDigitYear);
// ".  ", "!  " or "X  ".
std::string DayMark(const DayEntry& day, std::int16_t deckLimit);
void ShowDailyChampions(Game& game);
DayChoice SelectDay(Game& game);

}  // namespace zandor
