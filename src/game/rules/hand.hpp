// One hand's arithmetic: the odds of the two outer cards and the settlement
// of the wager on the third.
#pragma once

#include <cstdint>

#include "game/rules/cards.hpp"

namespace zandor {

// Highest value the 16-bit credit fields hold; a win stops there.
inline constexpr std::int32_t kMaxCredits = 32767;

struct HandOdds {
  int winningCards = 0;
  int unseenCards = 0;
  int payoff = 0;
};

// Odds of the hand whose outer cards are at positions p and p + 1 (p holding
// the lower one), from the cards not yet seen in the deck.
HandOdds OddsOfHand(const DeckCards& deck, const CardMarks& seen, int p);

// How a wager went: the third card strictly between the outer ones wins
// payoff times the wager (up to the top of the credit field), anything else
// loses the wager.
struct Settlement {
  bool won = false;
  bool belowLow = false;  // lost under the lower card, not over the higher
  std::int64_t winnings = 0;
  std::int16_t credits = 0;  // after the hand
};
Settlement SettleWager(int low, int high, int third, int payoff, std::int16_t wager,
                       std::int16_t credits);

}  // namespace zandor
