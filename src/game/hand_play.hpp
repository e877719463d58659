// The hands: two outer cards, the odds and payoff, the wager, the third card,
// the side panel; deck after deck of the chosen day.
#pragma once

#include <cstdint>
#include <string>

namespace zandor {

class Game;

struct HandPlayTables {
  // The play screen is up; only its deck line needs redrawing.
  bool keepPlayScreen = false;
};

// Highest value the 16-bit credit fields hold; a win stops there.
inline constexpr std::int32_t kMaxCredits = 32767;

struct HandOdds {
  int winningCards = 0;
  int unseenCards = 0;
  int payoff = 0;
};

// Odds of the hand whose outer cards are at positions p and p + 1 (p holding
// the lower one), from the cards not yet seen in the deck.
HandOdds OddsOfHand(const Game& game, int p);

// Plays from deck position firstPosition through the decks the day allows.
// Returns when credits reach 0, the day's last deck is played, or on Q.
void PlayDeck(Game& game, int firstPosition);
void ShowPlayScreen(Game& game);
// Rows 11 and 12 of the side panel; true when the caller holds a new high.
bool ShowDayHigh(Game& game);

}  // namespace zandor
