#include "game/rules/cards.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace zandor {
namespace {

TEST(Cards, CodesValuesSuitsAndNames) {
  struct Case {
    int code;
    int value;
    int suit;
    std::string name;
  };
  const Case cases[] = {{1, 2, 1, "  2\x05"},  {2, 2, 2, "  2\x04"},  {3, 2, 3, "  2\x03"},
                        {4, 2, 4, "  2\x06"},  {5, 3, 1, "  3\x05"},  {35, 10, 3, " 10\x03"},
                        {40, 11, 4, " J\x06"}, {46, 13, 2, " K\x04"}, {47, 13, 3, " K\x03"},
                        {50, 14, 2, " A\x04"}, {52, 14, 4, " A\x06"}};
  for (const Case& c : cases) {
    EXPECT_EQ(CardValue(c.code), c.value) << c.code;
    EXPECT_EQ(CardSuit(c.code), c.suit) << c.code;
    EXPECT_EQ(CardName(c.code), c.name) << c.code;
  }
  EXPECT_EQ(DeckFileName(7, 2), "deck7.2");
  EXPECT_EQ(DeckFileName(31, 10), "deck31.10");
}

// The order worked out by hand from the generator's definition for the timer
// value of 14:05:09.37 (50709.37 in single precision).
const std::vector<int> kDeckAt140509_37 = {15, 13, 46, 20, 8,  33, 31, 24, 28, 34, 7,  12, 27,
                                           38, 5,  4,  41, 37, 10, 45, 42, 30, 1,  6,  50, 47,
                                           9,  44, 21, 32, 19, 35, 23, 22, 52, 40, 39, 26, 48,
                                           16, 29, 14, 36, 25, 11, 18, 51, 17, 43, 2,  3,  49};

TEST(Shuffle, FollowsTheTimerFromTheGeneratorsState) {
  EXPECT_EQ(TimerSeconds(LocalTime{1994, 7, 7, 14, 5, 9, 370}), static_cast<double>(50709.37f));
  EXPECT_EQ(TimerSeconds(LocalTime{1994, 7, 7, 14, 5, 9, 379}), static_cast<double>(50709.37f))
      << "hundredths, not milliseconds";
  RandomState random;
  const auto codes = ShuffledCodes(random, TimerSeconds(LocalTime{1994, 7, 7, 14, 5, 9, 370}));
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), kDeckAt140509_37);
  // The seed keeps the low byte of the state: a second shuffle at the same
  // time of day deals another order.
  const auto again = ShuffledCodes(random, TimerSeconds(LocalTime{1994, 7, 7, 14, 5, 9, 370}));
  EXPECT_NE(again, codes);
}

TEST(DeckFile, ReadBackRestoresOneLostCodeAndRefusesWorse) {
  std::array<std::int16_t, kDeckSize> codes{};
  for (int i = 0; i < kDeckSize; ++i) codes[i] = static_cast<std::int16_t>(kDeckAt140509_37[i]);
  const DeckCards dealt = DeckOfCodes(codes);
  const std::vector<std::string> good = files::SplitLines(DeckFileText(dealt));
  ASSERT_EQ(good.size(), 156u);

  const DeckRead sound = ReadDeckLines(good, "deck7.1");
  EXPECT_EQ(sound.restoredAt, -1);
  EXPECT_EQ(sound.cards.deckCard, dealt.deckCard);
  EXPECT_EQ(sound.cards.cardSuit, dealt.cardSuit);
  EXPECT_EQ(sound.cards.cardName[0], "5\x03") << "a numbered card loses its blanks";
  EXPECT_EQ(sound.cards.cardName[2], " K\x04") << "a court card keeps one";

  for (const std::string bad : {" 0 ", " 53 ", "x", "", " 70000 ", " 5.5 "}) {
    std::vector<std::string> lines = good;
    lines[3] = bad;  // the code of position 2: the one card the others lack
    const DeckRead read = ReadDeckLines(lines, "deck7.1");
    EXPECT_EQ(read.restoredAt, 1) << bad;
    EXPECT_EQ(read.cards.deckCard, dealt.deckCard) << bad;
    EXPECT_EQ(read.cards.cardName, sound.cards.cardName) << bad;
  }

  struct Damage {
    const char* what;
    std::vector<std::string> lines;
    int code;
  };
  std::vector<std::string> twoLost = good, twice = good, shortFile = good;
  twoLost[3] = twoLost[6] = " 0 ";
  twice[3] = twice[0];
  shortFile.pop_back();
  const Damage damages[] = {{"two codes lost", twoLost, err::kIllegalFunctionCall},
                            {"one card twice", twice, err::kIllegalFunctionCall},
                            {"a line short", shortFile, err::kInputPastEnd}};
  for (const Damage& d : damages) {
    try {
      ReadDeckLines(d.lines, "deck7.1");
      ADD_FAILURE() << d.what << " accepted";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code, d.code) << d.what;
      EXPECT_TRUE(e.detail.starts_with("deck7.1")) << d.what << ": " << e.detail;
    }
  }
}

TEST(SeenMarks, BeforeAHandAndFittingIt) {
  const CardMarks before5 = SeenBeforeHand(5);
  for (int j = 0; j < kDeckSize; ++j) EXPECT_EQ(before5[j], j < 12 ? 1 : 0) << j;
  EXPECT_EQ(SeenBeforeHand(1), CardMarks{});
  CardMarks outerShown = before5;
  outerShown[12] = outerShown[13] = 1;
  CardMarks thirdShown = outerShown;
  thirdShown[14] = 1;
  CardMarks earlierMissing = before5;
  earlierMissing[3] = 0;
  struct Case {
    const char* what;
    CardMarks seen;
    bool fits;
  };
  const Case cases[] = {{"the hands before", before5, true},
                        {"and the outer cards", outerShown, true},
                        {"and the third card", thirdShown, false},
                        {"an earlier card unseen", earlierMissing, false},
                        {"nothing seen", CardMarks{}, false}};
  for (const Case& c : cases) EXPECT_EQ(SeenFitsHand(c.seen, 5), c.fits) << c.what;
}

std::string FaceCells(std::string_view line) {
  std::string cells;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.substr(i, 2) == "*^") {
      cells += line[i + 2];
      i += 3;
    } else {
      cells += line[i];
    }
  }
  return cells;
}

TEST(CardFace, FrameCornersAndPips) {
  CardFaceGrid face = DeckTables().cardFace;
  const auto five = CardFaceLines(face, "  5\x05");
  EXPECT_EQ(five[0], "\xC9" + std::string(11, '\xCD') + "\xBB");
  EXPECT_EQ(five[10], "\xC8" + std::string(11, '\xCD') + "\xBC");
  EXPECT_EQ(five[1], "\xBA 5         \xBA");
  EXPECT_EQ(five[3], "\xBA   \x05   \x05   \xBA");
  EXPECT_EQ(five[5], "\xBA     \x05     \xBA");  // the five's centre pip
  EXPECT_EQ(five[9], "\xBA         5 \xBA");

  const auto six = CardFaceLines(face, "  6\x05");
  EXPECT_EQ(six[5], "\xBA   \x05   \x05   \xBA");  // sides of the middle row, no centre
  EXPECT_EQ(six[4], "\xBA           \xBA");        // nothing left over from the five

  const auto ten = CardFaceLines(face, "10\x06");
  EXPECT_EQ(ten[1], "\xBA 10        \xBA");
  EXPECT_EQ(ten[9], "\xBA        10 \xBA");
  EXPECT_EQ(ten[2], "\xBA   \x06   \x06   \xBA");
  EXPECT_EQ(ten[3], "\xBA     \x06     \xBA");
}

TEST(CardFace, RedSuitsAreColouredCellByCell) {
  CardFaceGrid face = DeckTables().cardFace;
  const auto queenOfHearts = CardFaceLines(face, " Q\x03");
  std::string redBlocks;
  for (int i = 0; i < 5; ++i) redBlocks += "*^\xDB^";
  EXPECT_EQ(queenOfHearts[1], "\xBA *^\x03^         \xBA");
  EXPECT_EQ(queenOfHearts[2], "\xBA   " + redBlocks + "   \xBA");
  EXPECT_EQ(queenOfHearts[9], "\xBA         *^\x03^ \xBA");
  const auto queenOfSpades = CardFaceLines(face, " Q\x06");
  EXPECT_EQ(queenOfSpades[1], "\xBA \x06         \xBA");
  EXPECT_EQ(queenOfSpades[2], "\xBA   \xDB\xDB\xDB\xDB\xDB   \xBA");
  for (int row = 0; row < kFaceRows; ++row) {
    std::string cells = FaceCells(queenOfHearts[row]);
    for (char& c : cells) c = c == '\x03' ? '\x06' : c;
    EXPECT_EQ(cells, queenOfSpades[row]) << "row " << row + 1;
  }
  const auto tenOfDiamonds = CardFaceLines(face, "10\x04");
  EXPECT_EQ(tenOfDiamonds[1], "\xBA *^1^*^0^        \xBA");
  const auto aceOfDiamonds = CardFaceLines(face, " A\x04");
  EXPECT_EQ(FaceCells(aceOfDiamonds[2]), "\xBA    \xDC\xDB\xDC    \xBA");
}

}  // namespace
}  // namespace zandor
