/*
 * Checks how the last two of four settings lines become 16-bit numbers, and which line an error
 * names when a number does not fit.
 */
#include "game/rules/settings.hpp"

#include <gtest/gtest.h>

#include "platform/errors.hpp"

namespace zandor {
namespace {

TEST(Settings, TheLastTwoLinesAreReadByTheNumberRule) {
  struct Case {
    SettingsLines lines;
    std::int16_t deckLimit, startCredits;
  };
  // Text after the number is ignored, no number gives 0, and halves go to the even neighbour: 2.5
  // and 1.5 both become 2.
  const Case cases[] = {
      {{"", "", "4", "250"}, 4, 250},
      {{"x", "y", " 2.5 decks", "1.5"}, 2, 2},
      {{"9", "9", "", "credits"}, 0, 0},
  };
  for (const Case& c : cases) {
    const Settings s = SettingsOfLines(c.lines, "door.cfg", 5);
    EXPECT_EQ(s.deckLimit, c.deckLimit) << c.lines[2];
    EXPECT_EQ(s.startCredits, c.startCredits) << c.lines[3];
  }
}

TEST(Settings, NumberTooLargeNamesItsLine) {
  struct Case {
    SettingsLines lines;
    int firstLine;
    const char* shown;
  };
  // The line shown is firstLine plus the index, so 5 + 3 = 8. With both too large, the deck limit
  // is reported first.
  const Case cases[] = {
      {{"", "", "3", "  40000  "}, 5, "door.cfg line 8 (start credits) is too large: 40000"},
      {{"", "", "99999", "40000"}, 7, "door.cfg line 9 (decks a day) is too large: 99999"},
  };
  for (const Case& c : cases) {
    try {
      SettingsOfLines(c.lines, "door.cfg", c.firstLine);
      ADD_FAILURE() << c.shown << ": no error";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code, err::kOverflow);
      EXPECT_EQ(e.shown, c.shown);
    }
  }
}

}  // namespace
}  // namespace zandor
