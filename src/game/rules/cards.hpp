// The cards: codes, values, suits and names, the shuffle, the deck file's
// text and its check, and the faces drawn on the caller's screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/random.hpp"
#include "platform/clock.hpp"

namespace zandor {

inline constexpr int kDeckSize = 52;
inline constexpr int kHandsPerDeck = 14;
inline constexpr int kLastHandPosition = 40;  // first card of hand 14

// Where a day goes on after its settled hands: the deck (1, 2, ...) and the
// hand of that deck (1..14).
inline int DeckAfter(std::int32_t handsPlayed) { return handsPlayed / kHandsPerDeck + 1; }
inline int HandAfter(std::int32_t handsPlayed) { return handsPlayed % kHandsPerDeck + 1; }

// Suit numbers 1..4: clubs, diamonds, hearts, spades; their symbols in CP437.
inline constexpr char kClubSymbol = '\x05';
inline constexpr char kDiamondSymbol = '\x04';
inline constexpr char kHeartSymbol = '\x03';
inline constexpr char kSpadeSymbol = '\x06';

int CardValue(int code);  // 2..14, aces high
int CardSuit(int code);   // 1..4
char SuitSymbol(int suit);
// Value text (right-aligned in three for 2..10, " J" ... " A") + the symbol.
std::string CardName(int code);
// True for the red suits' symbols (hearts, diamonds).
bool IsRedSymbol(char symbol);

// "deck" + day + "." + deck number.
std::string DeckFileName(int day, int deck);

// Cell grid of one card face, column 1..13 by row 1..11 (index [col][row];
// index 0 unused).
using CardFaceGrid = std::array<std::array<unsigned char, 12>, 14>;
inline constexpr int kFaceColumns = 13;
inline constexpr int kFaceRows = 11;

// One deck as dealt; index deck position - 1 (position 1..52 is the order of
// dealing).
struct DeckCards {
  std::array<std::int16_t, kDeckSize> deckCard{};
  std::array<std::int16_t, kDeckSize> cardSuit{};
  std::array<std::string, kDeckSize> cardName{};
};

// The deck of the day in play and what drawing and shuffling keep.
struct DeckTables : DeckCards {
  DeckTables();
  bool deckFromFile = false;
  CardFaceGrid cardFace{};
  RandomState random;
};

// Marks of the deck positions: 1 for a card seen.
using CardMarks = std::array<std::int16_t, kDeckSize>;

// The double-line frame of a card face with a blank inside.
CardFaceGrid FramedFace();
// The deck of these codes with the names and suits that go with them.
DeckCards DeckOfCodes(const std::array<std::int16_t, kDeckSize>& codes);
// The time of day in seconds with hundredths, as a single-precision timer
// reads it: the shuffle's seed.
double TimerSeconds(const LocalTime& now);
// The codes 1..52 shuffled by the generator seeded with timerSeconds.
std::array<std::int16_t, kDeckSize> ShuffledCodes(RandomState& random, double timerSeconds);
// Marks of the deck positions dealt before the given hand (1..14): seen.
CardMarks SeenBeforeHand(int hand);
// A saved game's marks fit the hand it resumes: every card of the earlier
// hands seen, at most the hand's two outer cards besides, nothing after.
bool SeenFitsHand(const CardMarks& seen, int hand);

// The deck file's 156 lines for these cards.
std::string DeckFileText(const DeckCards& deck);
// A deck file read back. One lost card code among 51 sound ones is the card
// missing: restoredAt is its index then, and the file should be written
// again. Anything worse is a DoorError naming the file.
struct DeckRead {
  DeckCards cards;
  int restoredAt = -1;
};
DeckRead ReadDeckLines(const std::vector<std::string>& lines, const std::string& fileName);

// The 11 lines a face shows for a card name, inline colour codes included;
// face holds the frame and is left blank inside again.
std::array<std::string, kFaceRows> CardFaceLines(CardFaceGrid& face, std::string_view name);

}  // namespace zandor
