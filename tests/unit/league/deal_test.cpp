#include <gtest/gtest.h>

#include <algorithm>

#include "league/deal.hpp"

namespace zandor::league {
namespace {

Seed SeedOf(unsigned char first) {
  Seed seed{};
  seed[0] = first;
  return seed;
}

TEST(LeagueDeal, EveryCardOnceAndTheSameDealForTheSameSeedDateAndDeck) {
  const auto deal = LeagueDeal(SeedOf(1), 2027, 1, 3, 1);
  auto sorted = deal;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < kDealCards; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i + 1);
  EXPECT_EQ(LeagueDeal(SeedOf(1), 2027, 1, 3, 1), deal);
  // Another seed, day, month or deck: another deal.
  EXPECT_NE(LeagueDeal(SeedOf(2), 2027, 1, 3, 1), deal);
  EXPECT_NE(LeagueDeal(SeedOf(1), 2027, 1, 4, 1), deal);
  EXPECT_NE(LeagueDeal(SeedOf(1), 2027, 2, 3, 1), deal);
  EXPECT_NE(LeagueDeal(SeedOf(1), 2027, 1, 3, 2), deal);
}

// Worked out apart from this code (the method above in Python) and fixed
// here, so that a change of the method, which would split a league
// whose boards run different versions, cannot pass unseen.
TEST(LeagueDeal, TheDealIsFixedByTheDocumentedMethod) {
  const auto deal = LeagueDeal(Seed{}, 2027, 1, 1, 1);
  const std::vector<std::int16_t> first(deal.begin(), deal.begin() + 6);
  EXPECT_EQ(first, (std::vector<std::int16_t>{31, 45, 3, 24, 6, 48}));
}

TEST(LeagueDeal, NewSeedsDiffer) { EXPECT_NE(NewSeed(), NewSeed()); }

}  // namespace
}  // namespace zandor::league
