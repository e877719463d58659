#include "platform/font8x8.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zandor {
namespace {

// Draws text the way the local screen's banners do: one text row per dot row,
// '#' for a lit dot, '.' for a dark one.
std::vector<std::string> Banner(std::string_view text) {
  std::vector<std::string> rows(8);
  for (unsigned char code : text) {
    const auto& glyph = Glyph8x8(code);
    for (int row = 0; row < 8; ++row) {
      for (int bit = 7; bit >= 0; --bit) rows[row] += (glyph[row] >> bit) & 1 ? '#' : '.';
    }
  }
  return rows;
}

bool IsBlank(const std::array<std::uint8_t, 8>& glyph) {
  for (std::uint8_t row : glyph) {
    if (row != 0) return false;
  }
  return true;
}

TEST(Font8x8, DrawsTheErrorBanner) {
  const std::vector<std::string> expected = {
      // E       R       R       O       R       !
      "#######.######..######...#####..######.....##...",
      "##......##...##.##...##.##...##.##...##...####..",
      "##......##...##.##...##.##...##.##...##...####..",
      "######..######..######..##...##.######.....##...",
      "##......##.##...##.##...##...##.##.##......##...",
      "##......##..##..##..##..##...##.##..##..........",
      "#######.##...##.##...##..#####..##...##....##...",
      "................................................",
  };
  EXPECT_EQ(Banner("ERROR!"), expected);
}

TEST(Font8x8, EveryPrintableCharacterIsDrawnAndSpaceIsBlank) {
  EXPECT_TRUE(IsBlank(Glyph8x8(' ')));
  for (unsigned code = '!'; code <= '~'; ++code) {
    EXPECT_FALSE(IsBlank(Glyph8x8(static_cast<unsigned char>(code)))) << "code " << code;
  }
}

TEST(Font8x8, CodesAbove127AreBlank) {
  for (unsigned code = 128; code <= 255; ++code) {
    EXPECT_TRUE(IsBlank(Glyph8x8(static_cast<unsigned char>(code)))) << "code " << code;
  }
}

TEST(Font8x8, CardSuitsAreDrawnAtTheirCodes) {
  for (unsigned char suit : {3, 4, 5, 6}) {
    EXPECT_FALSE(IsBlank(Glyph8x8(suit))) << "code " << int{suit};
  }
}

// Two characters with one shape would make a banner ambiguous.
TEST(Font8x8, DrawnCharactersHaveDistinctShapes) {
  std::map<std::array<std::uint8_t, 8>, unsigned> owner;
  for (unsigned code = 0; code < 128; ++code) {
    const auto& glyph = Glyph8x8(static_cast<unsigned char>(code));
    if (IsBlank(glyph)) continue;
    auto [it, fresh] = owner.emplace(glyph, code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " look the same";
  }
}

// Letters and digits keep their last column dark so neighbours in a banner do
// not run together, and capitals and digits keep the bottom row clear so banner
// lines stay apart.
TEST(Font8x8, LettersAndDigitsLeaveRoomBetweenNeighbours) {
  const std::string_view letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (unsigned char code : letters) {
    const auto& glyph = Glyph8x8(code);
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(glyph[row] & 0x01, 0) << "'" << code << "' row " << row;
    }
    bool tall = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
    if (tall) {
      EXPECT_EQ(glyph[7], 0) << "'" << code << "'";
    }
  }
}

}  // namespace
}  // namespace zandor
