// A whole call on a league member's board: the hub's packets taken in at the
// start, the day dealt from the league seed, the score packet out at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/rules/cards.hpp"
#include "game/screens/game.hpp"
#include "league/deal.hpp"
#include "league/packet.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::FakePlatform;
using support::TempDir;

constexpr std::string_view kKey = "the league's own secret";

// Builds the packets the hub would send, and the test takes the seed for its expected deal from
// here too, so both sides agree. Standings carry members, played days and players on top of the
// common fields; a month packet leaves those at their defaults.
league::Packet FromHub(league::Kind kind) {
  league::Packet p;
  p.kind = kind;
  p.league = "Test League";
  p.month = 199403;
  p.board = "central";
  p.boardName = "Central";
  p.serial = 5;
  p.seed[0] = 42;
  if (kind == league::Kind::kStandings) {
    p.members = {{"harbour", "Harbour"}};
    p.days.set(12);
    p.players = {{"harbour", 900, "Bo"}};
  }
  return p;
}

TEST(LeagueCall, AMemberTakesInPlaysTheLeagueDealAndSendsItsScores) {
  TempDir dir;
  fs::copy(ZANDOR_ASSETS_DIR, ".", fs::copy_options::recursive);
  files::WriteLinesAtomic("zandor.cfg", {"DOOR.SYS", "Test BBS", "Sysop", "Name", "", "", "1", "100"});
  fs::create_directories("in");
  fs::create_directories("out");
  // The hub named here must match the board in FromHub, and the key must be the one the packets
  // are encoded with.
  TempDir::Write("league.cfg",
                 "league = Test League\nboard = anchor\nname = The Anchor\nrole = member\n"
                 "hub = central\ninbound = in\noutbound = out\nkey = " + std::string(kKey) + "\n");
  TempDir::Write("in/zl199403.mon", league::Encode(FromHub(league::Kind::kMonth), kKey));
  TempDir::Write("in/zl199403.std", league::Encode(FromHub(league::Kind::kStandings), kKey));

  FakePlatform fake;  // 03-12-1994
  // The last Enter leaves the league's page, which follows the top ten.
  for (const char* key :
       {"\r", "\r", "1", "0", "\r", "\r", "q", "\r", "n", "\r", "\r", "\r"}) {
    // The keys 1, 0 and Enter arrive as separate presses and make one wager of 10; q and Enter at
    // the next wager end the play, so a single hand is settled.
    fake.console.PressKeyAfter(500, key);
  }
  Door door(fake.platform, "zandor.cfg LOCAL");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_FALSE(fs::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");

  // Both packets have left the inbound folder, and their contents are kept under the month's name
  // in the door's own directory.
  EXPECT_TRUE(fs::is_empty("in"));
  EXPECT_TRUE(fs::exists("zlmonth.199403"));
  EXPECT_TRUE(fs::exists("zlstand.199403"));
  // The expected deck is worked out independently of the call, from the packet's seed for 12 March
  // 1994, deck 1, which is the deck stored as deck12.1.
  const auto codes = league::LeagueDeal(FromHub(league::Kind::kMonth).seed, 1994, 3, 12, 1);
  std::array<std::int16_t, kDeckSize> deal{};
  std::copy(codes.begin(), codes.end(), deal.begin());
  EXPECT_EQ(TempDir::Read("deck12.1"), DeckFileText(DeckOfCodes(deal)));
  EXPECT_EQ(TempDir::Read("zldays.199403"), "12 league\r\n");

  // Judges the packet as the hub would: same key and league, a scores packet, and anchor as the
  // one accepted sender.
  const league::Expect expect{kKey, "Test League", league::Kind::kScores, {"anchor"}, std::nullopt};
  const league::Judged sent = league::Judge(TempDir::Read("out/zs199403-anchor.zls"), expect);
  // Stops here on a refusal, because the packet is dereferenced below; the message gives the
  // reason.
  ASSERT_TRUE(sent.packet) << league::RefusalLine("zs199403-anchor.zls", sent);
  ASSERT_EQ(sent.packet->players.size(), 1u);
  EXPECT_EQ(sent.packet->players[0].total, door.game.state.monthTotal);
  // Play starts at 100 credits, so a total still at 100 would let the comparison above pass
  // without any hand having counted.
  EXPECT_NE(door.game.state.monthTotal, 100) << "one hand was settled";
  // Days are indexed by their own number, so day 12 is bit 12, not bit 11.
  EXPECT_EQ(sent.packet->days, league::DaySet().set(12));
}

}  // namespace
}  // namespace zandor
