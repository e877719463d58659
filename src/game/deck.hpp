// The deck: card codes and names, the shuffle, the deck files every player of
// a day and deck shares, and the card faces on the caller's screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/random.hpp"

namespace zandor {

class Game;

inline constexpr int kDeckSize = 52;
inline constexpr int kHandsPerDeck = 14;
inline constexpr int kLastHandPosition = 40;  // first card of hand 14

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

struct DeckTables {
  DeckTables();
  // Indexed by deck position - 1 (position 1..52 is the order of dealing).
  std::array<std::int16_t, kDeckSize> deckCard{};
  std::array<std::int16_t, kDeckSize> cardSuit{};
  std::array<std::string, kDeckSize> cardName{};
  bool deckFromFile = false;
  CardFaceGrid cardFace{};
  RandomState random;
};

// The double-line frame of cardFace with a blank inside.
void FillCardFrame(Game& game);

// Makes the deck of chosenDay and currentDeck ready (from its deck file, or a
// new shuffle), restores a saved game of the day and returns the deck
// position of the first hand to play (1, 4, ..., 40). For the start of a
// day's game.
int PrepareDeck(Game& game);
// The same for the next deck of the day in play, which has no saved game.
int PrepareNextDeck(Game& game);
// Marks of the deck positions dealt before the given hand (1..14): seen.
std::array<std::int16_t, kDeckSize> SeenBeforeHand(int hand);
// Shuffles from the time of day, names the cards and writes the deck file.
// When another node wrote the deck file meanwhile, that deck is loaded
// instead, so every player of the day and deck meets the same cards.
void ShuffleDeck(Game& game);
// Reads the deck file of chosenDay and currentDeck into the deck arrays.
void LoadDeck(Game& game);
// The deck file's 156 lines for the deck arrays as they stand.
std::string DeckFileText(const DeckTables& deck);

// Draws the card at deck position p (1..52) at screen position 1..3.
void DrawCard(Game& game, int screenPosition, int p);
// The 11 lines DrawCard shows for a card name, inline colour codes included.
std::array<std::string, kFaceRows> CardFaceLines(CardFaceGrid& face, std::string_view name);
// Blanks screen position 2 in the play screen's magenta.
void ClearMiddleCard(Game& game);

}  // namespace zandor
