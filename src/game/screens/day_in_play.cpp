#include "game/screens/day_in_play.hpp"

namespace zandor {

bool DayGoesOn(const GameState& s) {
  return zandor::DayGoesOn(s.credits, s.currentWon, s.currentLost, s.deckLimit);
}

void LoadSavedGame(GameStore& store, GameState& s, const MonthDays& days) {
  const DayEntry& day = days.at(static_cast<std::size_t>(s.chosenDay - 1));
  // The day table counts the hands played; a saved game of a day that shows
  // none (the player file was lost or replaced) has nothing to resume.
  if (day.HandsPlayed() <= 0) return;
  // The day goes on after its last settled hand, whether or not its saved
  // game is still there: a day once dealt is never dealt again.
  s.currentDeck = day.deckNumber;
  s.currentWon = day.handsWon;
  s.currentLost = day.handsLost;
  s.credits = day.dayCredits;
  const int hand = HandAfter(day.HandsPlayed());
  s.handNumber = static_cast<std::int16_t>(hand);
  s.cardSeen = SeenBeforeHand(hand);
  // Marks of a deck finished since (saved after its last hand) are not this
  // hand's: the hand decides.
  const std::optional<CardMarks> seen = store.LoadSavedMarks(s.playerNumber, s.chosenDay);
  if (seen && SeenFitsHand(*seen, hand)) s.cardSeen = *seen;
}

void SaveDayInPlay(GameStore& store, GameState& s, MonthDays& days) {
  days.at(static_cast<std::size_t>(s.chosenDay - 1)) = {s.currentDeck, s.currentWon, s.currentLost,
                                                        s.credits};
  s.monthTotal = MonthTotal(days);
  store.SaveDay({s.playerNumber, s.chosenDay, s.handNumber, s.cardSeen, DayGoesOn(s)}, days);
}

}  // namespace zandor
