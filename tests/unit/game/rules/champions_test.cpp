#include "game/rules/champions.hpp"

#include <gtest/gtest.h>

namespace zandor {
namespace {

TEST(MonthNames, EveryMonthByNumber) {
  EXPECT_EQ(MonthName(1), "January");
  EXPECT_EQ(MonthName(9), "September");
  EXPECT_EQ(MonthName(12), "December");
  EXPECT_EQ(MonthName(0), "");
  EXPECT_EQ(MonthName(13), "");
}

TEST(DailyHigh, OnlyStrictlyHigherCreditsTakeTheDay) {
  const DailyChampion anna{"ANNA LEE            ", 120};
  struct Case {
    std::int16_t credits;
    const char* name;
    std::int16_t score;
  };
  const Case cases[] = {
      {121, "BOB", 121}, {120, "ANNA LEE            ", 120}, {-5, "ANNA LEE            ", 120}};
  for (const Case& c : cases) {
    const DailyChampion after = WithDailyHigh(anna, "BOB", c.credits);
    EXPECT_EQ(after.name, c.name) << c.credits;
    EXPECT_EQ(after.highScore, c.score) << c.credits;
  }
}

TEST(OpenCounter, PicksTheNextPictureAndWrapsOnTheSameDigit) {
  const std::pair<std::int16_t, std::int16_t> cases[] = {
      {0, 1}, {1, 1}, {2, 3}, {9, 10}, {32766, 32767}, {32767, 8}, {-3, -2}};
  for (const auto& [counter, next] : cases) EXPECT_EQ(NextOpenCounter(counter), next) << counter;
}

}  // namespace
}  // namespace zandor
