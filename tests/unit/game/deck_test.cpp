/*
 * Checks how a deck is shuffled from the clock, written to and read back from its deck file,
 * resumed part way and drawn as card faces. The rig builds one door on fake devices over a given
 * directory; preparing a deck fills the game's deck tables, and loading puts the file's cards over
 * them. Tests mostly prepare first, because that call writes the file which later loads or a
 * second door read. Doors that share a directory share these files, while each has its own clock.
 */
#include "game/screens/hand_play.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::ScratchDir;
using support::TempDir;

// One door on fakes, ready to play day 7.
struct DeckRig {
  explicit DeckRig(const std::string& directory,
                   LocalTime now = LocalTime{1994, 7, 7, 14, 5, 9, 370})
      : door(fake.platform, "door.cfg", directory) {
    fake.clock.Set(now);
    support::MakeRemoteAnsiCaller(door.caller);
    door.game.state.chosenDay = 7;
    door.game.state.currentDeck = 1;
  }
  Game& game() { return door.game; }
  int Prepare() {
    DayTable table = door.game.Table();
    return PrepareDeck(table);
  }
  // Goes straight to the shuffle without first looking for a deck file, which puts a door in the
  // state of one that found none a moment ago.
  void Shuffle() {
    DayTable table = door.game.Table();
    ShuffleDeck(table);
  }
  // The deck file of the day and deck in play into the deck.
  void Load() {
    const GameState& s = door.game.state;
    const std::optional<DeckCards> cards = door.game.store.LoadDeck(s.chosenDay, s.currentDeck);
    // A fatal failure leaves only this helper, not the calling test, but it does keep the empty
    // optional from being read below.
    ASSERT_TRUE(cards.has_value());
    // Only the DeckCards part is replaced; whatever else the deck tables hold stays as it was.
    static_cast<DeckCards&>(door.game.deck) = *cards;
  }
  // Must stay declared before the door, which is built on its platform and has to be destroyed
  // first.
  FakePlatform fake;
  Door door;
};

// The order worked out by hand from the generator's definition for the timer
// value of 14:05:09.37 (50709.37 in single precision).
const std::vector<int> kDeckAt140509_37 = {15, 13, 46, 20, 8,  33, 31, 24, 28, 34, 7,  12, 27,
                                           38, 5,  4,  41, 37, 10, 45, 42, 30, 1,  6,  50, 47,
                                           9,  44, 21, 32, 19, 35, 23, 22, 52, 40, 39, 26, 48,
                                           16, 29, 14, 36, 25, 11, 18, 51, 17, 43, 2,  3,  49};

TEST(Deck, ShuffleFollowsTheTimeOfDayAndWritesTheDeckFile) {
  ScratchDir dir;
  DeckRig rig(dir.path());
  EXPECT_EQ(rig.Prepare(), 1);
  EXPECT_FALSE(rig.game().deck.deckFromFile);
  const DeckTables& deck = rig.game().deck;
  for (int i = 0; i < kDeckSize; ++i) {
    EXPECT_EQ(deck.deckCard[i], kDeckAt140509_37[i]) << "position " << i + 1;
    EXPECT_EQ(deck.cardSuit[i], CardSuit(kDeckAt140509_37[i]));
    EXPECT_EQ(deck.cardName[i], CardName(kDeckAt140509_37[i]));
  }
  const std::string text = dir.Read("deck7.1");
  // Position 1 is the five of hearts, position 3 the king of diamonds.
  EXPECT_EQ(text.substr(0, 34), " 15 \r\n  5\x03\r\n 3 \r\n 13 \r\n  5\x05\r\n 1 \r\n");
  EXPECT_EQ(text.substr(34, 16), " 46 \r\n K\x04\r\n 2 \r\n");
  // Three lines a card, code, name and suit: 52 * 3 = 156.
  EXPECT_EQ(files::SplitLines(text).size(), 156u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(Deck, ReadBackDropsTheBlanksOfNumberedCardsOnly) {
  ScratchDir dir;
  DeckRig rig(dir.path());
  rig.Prepare();
  // A copy, because the load overwrites the game's deck in place; the reference taken after it
  // follows every later load as well.
  const DeckTables shuffled = rig.game().deck;
  rig.Load();
  const DeckTables& read = rig.game().deck;
  for (int i = 0; i < kDeckSize; ++i) {
    const int code = shuffled.deckCard[i];
    EXPECT_EQ(read.deckCard[i], code);
    EXPECT_EQ(read.cardSuit[i], CardSuit(code));
    std::string expected = CardName(code);
    expected.erase(0, expected.find_first_not_of(' '));
    // Stripping took the blank of the court cards and aces too, but those keep theirs: "  5" comes
    // back as "5", while " K" stays " K".
    if (CardValue(code) > 10) expected.insert(0, " ");
    EXPECT_EQ(read.cardName[i], expected) << code;
  }
  // The ten of hearts and the jack of spades, as the file gives them back.
  dir.Write("deck7.1", [] {
    std::string text;
    for (int code = 1; code <= 52; ++code) {
      // Swaps 1 with 35 and 2 with 40, so the wanted cards come first and each code still occurs
      // once; a deck with a card twice would be refused.
      const int shown = code == 1 ? 35 : code == 35 ? 1 : code == 2 ? 40 : code == 40 ? 2 : code;
      text += files::PrintNumber(shown) + "\r\n" + CardName(shown) + "\r\n" +
              files::PrintNumber(CardSuit(shown)) + "\r\n";
    }
    return text;
  }());
  rig.Load();
  EXPECT_EQ(read.cardName[0], "10\x03");
  EXPECT_EQ(read.cardName[1], " J\x06");
}

TEST(Deck, OneLostCardCodeIsRestoredMoreDamageEndsInTheErrorTrap) {
  TempDir dir;
  // Works in the current directory, so the bare names used below reach both the deck file and the
  // error log.
  DeckRig rig(".");
  rig.Prepare();
  std::vector<std::string> lines = files::ReadLines("deck7.1");
  const std::vector<std::string> good = lines;

  // The last card loses its suit line, leaving 155 lines: the read runs out of input instead of
  // meeting a bad value.
  lines.pop_back();
  files::WriteLinesAtomic("deck7.1", lines);
  try {
    rig.Load();
    ADD_FAILURE() << "short deck file accepted";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, err::kInputPastEnd);
  }

  files::WriteLinesAtomic("deck7.1", good);
  rig.Load();
  // Taken after a load, not from the shuffle, since reading back changes the blanks in the names.
  const DeckTables dealt = rig.game().deck;
  // Just below and just above the codes 1 to 52, no number at all, an empty line, too big for 16
  // bits, and a fraction.
  for (const std::string bad : {" 0 ", " 53 ", "x", "", " 70000 ", " 5.5 "}) {
    lines = good;
    lines[3] = bad;  // the code of position 2: the one card the others lack
    files::WriteLinesAtomic("deck7.1", lines);
    // Removed each round, so the single line expected below belongs to this damage alone.
    std::filesystem::remove("TESSLY.ERR");
    // Emptied so that cards left from the round before cannot pass for restored ones.
    rig.game().deck = DeckTables();
    rig.Load();
    EXPECT_EQ(rig.game().deck.deckCard, dealt.deckCard) << bad;
    EXPECT_EQ(rig.game().deck.cardName, dealt.cardName) << bad;
    EXPECT_EQ(files::ReadLines("deck7.1"), good) << bad << ": written back whole";
    const std::vector<std::string> log = files::ReadLines("TESSLY.ERR");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Tessaly: WARNING deck7.1 damaged, card at position 2 "))
        << log[0];
  }
  lines = good;
  lines[3] = " 0 ";
  lines[6] = " 0 ";  // two codes lost
  files::WriteLinesAtomic("deck7.1", lines);
  EXPECT_THROW(rig.Load(), DoorError);
  lines = good;
  // Both codes are in range here, so the damage shows only in the repeat.
  lines[3] = lines[0];  // one card twice
  files::WriteLinesAtomic("deck7.1", lines);
  EXPECT_THROW(rig.Load(), DoorError);
}

TEST(Deck, TwoDoorsOnTheSameDayAndDeckDealTheSameCards) {
  ScratchDir dir;
  DeckRig first(dir.path());
  DeckRig second(dir.path(), LocalTime{1994, 7, 9, 22, 41, 3, 120});
  EXPECT_EQ(first.Prepare(), 1);
  EXPECT_EQ(second.Prepare(), 1);
  EXPECT_TRUE(second.game().deck.deckFromFile);
  // Codes are compared, not names: the second door read its names from the file, where numbered
  // cards lose their blanks.
  EXPECT_EQ(second.game().deck.deckCard, first.game().deck.deckCard);

  // A door that found the deck missing and shuffles after another wrote it
  // plays the deck that was written.
  first.game().state.currentDeck = 2;
  second.game().state.currentDeck = 2;
  first.Shuffle();
  second.Shuffle();
  EXPECT_TRUE(second.game().deck.deckFromFile);
  EXPECT_EQ(second.game().deck.deckCard, first.game().deck.deckCard);
  // The file still holds the first door's cards, so the later shuffle did not write over it.
  EXPECT_EQ(dir.Read("deck7.2"), DeckFileText(first.game().deck));

  // Alone, the second door's clock would have dealt another order.
  ScratchDir elsewhere;
  DeckRig alone(elsewhere.path(), LocalTime{1994, 7, 9, 22, 41, 3, 120});
  alone.Prepare();
  EXPECT_NE(alone.game().deck.deckCard, first.game().deck.deckCard);
}

TEST(Deck, ResumesAtTheHandAfterTheLastOnePlayed) {
  ScratchDir dir;
  DeckRig rig(dir.path());
  rig.Prepare();
  struct Case {
    int won;
    int lost;
    int position;
  };
  // A deck gives 14 hands of three cards, so the position is 3 * ((won + lost) mod 14) + 1. For 10
  // + 3 that is 3 * 13 + 1 = 40, the last hand; 9 + 5 starts over at 1; 12 + 8 leaves 6 and gives
  // 19.
  const Case cases[] = {{0, 0, 1}, {3, 1, 13}, {10, 3, 40}, {9, 5, 1}, {12, 8, 19}, {20, 22, 1}};
  for (const Case& c : cases) {
    rig.game().state.currentWon = static_cast<std::int16_t>(c.won);
    rig.game().state.currentLost = static_cast<std::int16_t>(c.lost);
    EXPECT_EQ(rig.Prepare(), c.position) << c.won << "+" << c.lost;
    EXPECT_TRUE(rig.game().deck.deckFromFile);
  }
}

TEST(CardFace, DrawnInItsSlotBlackOnWhiteWithRedPips) {
  ScratchDir dir;
  DeckRig rig(dir.path());
  Game& game = rig.game();
  // Index 4 is position 5, as the drawing call counts from 1. No deck is prepared: the names are
  // all these faces get.
  game.deck.cardName[4] = "  9\x03";
  game.deck.cardName[5] = " K\x06";
  DrawCard(rig.door.term, game.deck, 3, 5);
  DrawCard(rig.door.term, game.deck, 1, 6);
  const ScreenCells& s = rig.fake.console.Cells();
  // Slots are 13 columns wide and start 16 apart, at columns 1, 17 and 33; a face fills rows 2 to
  // 12.
  EXPECT_EQ(s.Text(2, 33, 13), "\xC9" + std::string(11, '\xCD') + "\xBB");
  EXPECT_EQ(s.Text(12, 33, 13), "\xC8" + std::string(11, '\xCD') + "\xBC");
  EXPECT_EQ(s.Text(4, 33, 13), "\xBA   \x03   \x03   \xBA");  // row 3 of the face
  EXPECT_EQ(s.Foreground(4, 37), 4);
  EXPECT_EQ(s.Background(4, 37), 7);
  EXPECT_EQ(s.Foreground(3, 35), 4);  // the corner 9
  EXPECT_EQ(s.Foreground(4, 33), 0);  // the frame stays black
  EXPECT_EQ(s.Background(4, 34), 7);
  EXPECT_EQ(s.Text(3, 1, 13), "\xBA \x06         \xBA");
  EXPECT_EQ(s.Foreground(4, 5), 0);  // the king's blocks in black
  EXPECT_EQ(s.At(4, 5).ch, 0xDB);

  // Cleared once while empty and once after a card was drawn there; both must end in the plain
  // magenta of the table.
  ClearMiddleCard(rig.door.term);
  DrawCard(rig.door.term, game.deck, 2, 5);
  ClearMiddleCard(rig.door.term);
  for (int row = 2; row <= 12; ++row) {
    EXPECT_EQ(s.Text(row, 17, 13), std::string(13, ' '));
    EXPECT_EQ(s.Background(row, 17), 5);
    EXPECT_EQ(s.Background(row, 29), 5);
  }
  EXPECT_EQ(s.Text(2, 33, 1), "\xC9");  // the other slots untouched
}

}  // namespace
}  // namespace zandor
