/*
 * Follows one signed score packet through the hub's merge into the league bulletins, then merges
 * again to see that they are left alone. The configuration, the bulletin list and the packet have
 * to be in place before the first run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "admin/league_merge.hpp"
#include "league/packet.hpp"
#include "platform/clock.hpp"
#include "support/temp_dir.hpp"

namespace zandor::admin {
namespace {

namespace fs = std::filesystem;
using support::TempDir;

constexpr std::string_view kKey = "0123456789abcdef";

TEST(LeagueMergeOption, TheHubsLeagueBulletinsShowWhatItMerged) {
  const TempDir temp;
  fs::create_directories("hub/in");
  fs::create_directories("hub/web");
  TempDir::Write("hub/league.cfg",
                 "league = L\nboard = central\nname = Central\nrole = hub\nmember = anchor\n"
                 "inbound = in\noutbound = out\nkey = " + std::string(kKey) + "\n");
  // The first line names the bulletin's path and ten empty entries follow. The league bulletins
  // are then expected in that same web folder.
  std::string data = "web/TOP.BLT\r\n";
  for (int i = 0; i < 10; ++i) data += " 0 ,NO NAME\r\n";
  TempDir::Write("hub/ZDR.BUL", data);
  const LocalTime now = SystemClock().Now();
  league::Packet scores;
  scores.kind = league::Kind::kScores;
  scores.league = "L";
  // The month goes into both the packet and its file name, taken from one clock reading so that
  // they agree.
  scores.month = league::MonthOf(now.year, now.month);
  scores.board = "anchor";
  scores.boardName = "The Anchor";
  scores.serial = 5;
  scores.days.set(1);
  scores.players = {{"anchor", 500, "ANNA"}};
  // Encoded with the key that league.cfg holds.
  TempDir::Write("hub/in/" + league::ScorePacketName(scores.month, "anchor"),
                 league::Encode(scores, kKey));

  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(RunLeagueMergeOption("hub", out, err), 0) << err.str();
  EXPECT_TRUE(err.str().empty()) << err.str();
  const std::string plain = TempDir::Read("hub/web/LEAGUE.BUL");
  EXPECT_NE(plain.find(" 1. Anna"), std::string::npos) << plain;
  EXPECT_NE(plain.find("The Anchor"), std::string::npos) << plain;
  EXPECT_TRUE(fs::exists("hub/web/LEAGUE.ANS"));
  EXPECT_TRUE(fs::exists("hub/web/LEAGUE.HTM"));

  // Nothing new: the bulletins stay as they were written.
  const auto written = fs::last_write_time("hub/web/LEAGUE.ANS");
  ASSERT_EQ(RunLeagueMergeOption("hub", out, err), 0) << err.str();
  EXPECT_EQ(TempDir::Read("hub/web/LEAGUE.BUL"), plain);
  // The time shows a rewrite even if the bytes were the same.
  EXPECT_EQ(fs::last_write_time("hub/web/LEAGUE.ANS"), written);
}

}  // namespace
}  // namespace zandor::admin
