#include "game/rules/hand.hpp"

#include <algorithm>

namespace zandor {

HandOdds OddsOfHand(const DeckCards& deck, const CardMarks& seen, int p) {
  const int low = deck.deckCard[p - 1];
  const int high = deck.deckCard[p];
  HandOdds odds;
  odds.winningCards = high - low - 1;
  for (int j = 0; j < kDeckSize; ++j) {
    const int code = deck.deckCard[j];
    if (seen[j] == 1 && low < code && code < high) --odds.winningCards;
  }
  odds.unseenCards = 53 - 3 * ((p + 2) / 3);
  odds.payoff = odds.winningCards > 0 ? odds.unseenCards / odds.winningCards : 0;
  return odds;
}

Settlement SettleWager(int low, int high, int third, int payoff, std::int16_t wager,
                       std::int16_t credits) {
  Settlement result;
  if (third < low || third > high) {
    result.credits = static_cast<std::int16_t>(credits - wager);
    result.belowLow = third < low;
    return result;
  }
  // The credit fields are 16 bits wide: a win stops at their top.
  result.won = true;
  result.winnings = std::min<std::int64_t>(std::int64_t{payoff} * wager, kMaxCredits - credits);
  result.credits = static_cast<std::int16_t>(credits + result.winnings);
  return result;
}

}  // namespace zandor
