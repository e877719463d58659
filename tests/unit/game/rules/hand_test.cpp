#include "game/rules/hand.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zandor {
namespace {

// Card codes by name, for readable decks.
constexpr int kTwoClubs = 1, kFiveClubs = 13, kFiveSpades = 16, kSixClubs = 17, kNineDiamonds = 30,
              kNineHearts = 31, kAceSpades = 52;

TEST(Odds, CountsTheUnseenCardsBetweenTheOuterOnes) {
  struct Case {
    std::vector<int> deck;
    int position;
    std::vector<int> seenPositions;
    int winning, unseen, payoff;
  };
  const Case cases[] = {
      {{kFiveClubs, kSixClubs}, 1, {}, 3, 50, 16},
      {{kFiveSpades, kSixClubs}, 1, {}, 0, 50, 0},
      {{kFiveClubs, kNineHearts}, 1, {}, 17, 50, 2},
      // Hand 3 after hands that showed six of the cards between 5C and 9D.
      {{15, 18, 16, 19, 20, 21, kFiveClubs, kNineDiamonds}, 7, {1, 2, 3, 4, 5, 6}, 10, 44, 4},
      // Hand 14: eleven cards unseen.
      {{kTwoClubs, kAceSpades}, 40, {}, 50, 11, 0},
  };
  for (const Case& c : cases) {
    DeckCards deck;
    CardMarks seen{};
    for (std::size_t i = 0; i < c.deck.size(); ++i) {
      const int at = c.position == 40 ? 39 + static_cast<int>(i) : static_cast<int>(i);
      deck.deckCard[at] = static_cast<std::int16_t>(c.deck[i]);
    }
    for (int p : c.seenPositions) seen[p - 1] = 1;
    seen[c.position - 1] = 1;
    seen[c.position] = 1;
    const HandOdds odds = OddsOfHand(deck, seen, c.position);
    EXPECT_EQ(odds.winningCards, c.winning) << c.position << " " << c.deck[0];
    EXPECT_EQ(odds.unseenCards, c.unseen);
    EXPECT_EQ(odds.payoff, c.payoff);
  }
}

TEST(Settlement, OnlyAThirdCardBetweenTheOuterOnesWins) {
  struct Case {
    const char* what;
    int low, high, third, payoff;
    std::int16_t wager, credits;
    bool won, belowLow;
    std::int64_t winnings;
    std::int16_t after;
  };
  const Case cases[] = {
      {"between", 13, 31, 23, 2, 3, 100, true, false, 6, 106},
      {"just above the low card", 13, 31, 14, 4, 3, 100, true, false, 12, 112},
      {"below", 14, 31, 13, 2, 7, 100, false, true, 0, 93},
      {"above", 13, 30, 31, 2, 7, 100, false, false, 0, 93},
      {"a zero wager", 16, 17, 14, 0, 0, 100, false, true, 0, 100},
      {"all credits lost", 13, 17, 52, 16, 10, 10, false, false, 0, 0},
      {"a win stops at the top of the field", 13, 17, 14, 16, 30000, 30000, true, false, 2767,
       32767},
      {"a win at the top adds nothing", 13, 17, 14, 16, 1, 32767, true, false, 0, 32767},
  };
  for (const Case& c : cases) {
    const Settlement s = SettleWager(c.low, c.high, c.third, c.payoff, c.wager, c.credits);
    EXPECT_EQ(s.won, c.won) << c.what;
    EXPECT_EQ(s.belowLow, c.belowLow) << c.what;
    EXPECT_EQ(s.winnings, c.winnings) << c.what;
    EXPECT_EQ(s.credits, c.after) << c.what;
  }
}

}  // namespace
}  // namespace zandor
