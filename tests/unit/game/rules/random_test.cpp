#include "game/rules/random.hpp"

#include <gtest/gtest.h>

namespace zandor {
namespace {

// Expected states worked out from s = (s * 16598013 + 12820163) mod 2^24.
TEST(Random, StepsFromStateZero) {
  RandomState random{0};
  EXPECT_EQ(RandomNext(random), 12820163.0f / 16777216.0f);
  EXPECT_EQ(random.s, 12820163u);
  EXPECT_NEAR(12820163.0 / 16777216.0, 0.764, 0.001);
  RandomNext(random);
  EXPECT_EQ(random.s, 6000250u);
  EXPECT_EQ(RandomNext(random), 1792853.0f / 16777216.0f);
}

TEST(Random, StartsAtHex050000) { EXPECT_EQ(RandomState{}.s, 0x050000u); }

TEST(Random, SeedTakesTheUpperWordsOfTheDouble) {
  struct Case {
    std::uint32_t before;
    double t;
    std::uint32_t after;
  };
  // 1.0 is 00 00 00 00 00 00 F0 3F: words 0000 and 3FF0.
  // 50709.37109375 is 00 00 00 E0 AB C2 E8 40: C2AB xor 40E8 = 8243.
  const Case cases[] = {{0x050000, 1.0, 0x3FF000},
                        {0x0000AB, 1.0, 0x3FF0AB},
                        {0x050000, 50709.37109375, 0x824300},
                        {0xFFFFFF, 0.0, 0x0000FF}};
  for (const Case& c : cases) {
    RandomState random{c.before};
    RandomSeed(random, c.t);
    EXPECT_EQ(random.s, c.after) << c.t;
  }
}

}  // namespace
}  // namespace zandor
