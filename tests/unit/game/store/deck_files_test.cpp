#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/store/game_store.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/store/store_rig.hpp"

namespace zandor {
namespace {

using support::StoreRig;
using support::ScratchDir;

std::array<std::int16_t, kDeckSize> Codes(int first) {
  std::array<std::int16_t, kDeckSize> codes{};
  for (int i = 0; i < kDeckSize; ++i) codes[i] = static_cast<std::int16_t>((first + i) % 52 + 1);
  return codes;
}

TEST(DealDeck, WritesItsCodesOrPlaysTheDeckAnotherNodeDealt) {
  ScratchDir dir;
  StoreRig first(dir.path()), second(dir.path());
  bool fromFile = true;
  const DeckCards dealt = first.store.DealDeck(7, 1, Codes(0), fromFile);
  EXPECT_FALSE(fromFile);
  EXPECT_EQ(dealt.deckCard, Codes(0));
  EXPECT_EQ(dir.Read("deck7.1"), DeckFileText(DeckOfCodes(Codes(0))));

  const DeckCards other = second.store.DealDeck(7, 1, Codes(9), fromFile);
  EXPECT_TRUE(fromFile);
  EXPECT_EQ(other.deckCard, dealt.deckCard);
  EXPECT_EQ(dir.Read("deck7.1"), DeckFileText(DeckOfCodes(Codes(0)))) << "left as dealt";
  EXPECT_FALSE(second.store.LoadDeck(7, 2).has_value());
}

TEST(DealDeck, ADamagedDeckOfAnotherNodeIsMadeGoodUnderTheLockAlreadyHeld) {
  ScratchDir dir;
  const std::string whole = DeckFileText(DeckOfCodes(Codes(4)));
  std::vector<std::string> lines = files::SplitLines(whole);
  lines[3] = " x ";  // the code of position 2
  files::WriteLinesAtomic(dir.Path("deck7.1"), lines);
  StoreRig rig(dir.path());
  bool fromFile = false;
  const DeckCards cards = rig.store.DealDeck(7, 1, Codes(0), fromFile);
  EXPECT_TRUE(fromFile);
  EXPECT_EQ(cards.deckCard, Codes(4));
  EXPECT_EQ(dir.Read("deck7.1"), whole);
  ASSERT_EQ(rig.warnings.size(), 1u);
  EXPECT_EQ(rig.warnings[0], "deck7.1 damaged, card at position 2 restored");
  EXPECT_EQ(rig.waiter.waitedMs, 0) << "the lock was never waited for";
}

}  // namespace
}  // namespace zandor
