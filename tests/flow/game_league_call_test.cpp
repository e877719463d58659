// Whole calls on a league board: what the caller sees of the league, and a
// board that has nothing from its hub yet playing as a board alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/league_rig.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::FakePlatform;
using support::TempDir;
using namespace league_rig;

const std::string kFixtures = std::string(ZANDOR_FIXTURES_DIR) + "/game/call/";

// The door directory as shipped, a caller's DOOR.SYS, and the first deck of
// day 12 dealt already, so every card of a call on a board alone is known.
void PrepareDoorDirectory() {
  fs::copy(ZANDOR_ASSETS_DIR, ".", fs::copy_options::recursive);
  files::WriteLinesAtomic("door.cfg", {"DOOR.SYS", "Test BBS", "Sam", "Sysop", "", "", "1", "100"});
  fs::copy_file(std::string(ZANDOR_FIXTURES_DIR) + "/drop/door52/DOOR.SYS", "DOOR.SYS");
  fs::copy_file(kFixtures + "deck12.1", "deck12.1");
}

struct Call {
  std::string sent;
  std::string screen;
  std::map<std::string, std::string> files;  // the door directory's, but the league's own
};

// A call that plays a hand of day 12 and leaves, looking at the top ten.
Call PlayAHand(const std::vector<std::string>& keys) {
  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  support::TypeAsACaller(fake.link, keys);
  Door door(fake.platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  Call call;
  call.sent = fake.link.SentText();
  for (int row = 1; row <= 25; ++row) call.screen += fake.console.Cells().RowText(row) + "\n";
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "league.cfg" || name.starts_with("zl")) continue;
    call.files[name] = TempDir::Read(name);
  }
  return call;
}

const std::vector<std::string> kHandAndLeave = {"\r", "\r", "5", "\r", "\r", "q", "\r", "n", "\r", "\r"};

TEST(GameLeagueCall, ABoardWithNothingFromItsHubPlaysAsABoardAlone) {
  Call alone;
  {
    TempDir dir;
    PrepareDoorDirectory();
    alone = PlayAHand(kHandAndLeave);
  }
  TempDir dir;
  PrepareDoorDirectory();
  MakeMemberBoard();
  const Call member = PlayAHand(kHandAndLeave);
  EXPECT_NE(alone.screen.find("Thank you for using Zandor Cards"), std::string::npos) << alone.screen;
  ASSERT_NE(alone.sent.find("Zandor Cards Top Ten Scores"), std::string::npos);
  EXPECT_EQ(member.sent, alone.sent);
  EXPECT_EQ(member.files, alone.files);
  EXPECT_TRUE(fs::is_empty("out")) << "no league day played: no score packet";
}

TEST(GameLeagueCall, TheCallerMeetsTheLeagueOnTheCalendarAndAfterTheTopTen) {
  TempDir dir;
  PrepareDoorDirectory();
  MakeMemberBoard();
  SendMonth();
  SendStandings({{"harbour", 900, "CY DEE"}}, 1);
  fs::remove("deck12.1");  // day 12 not dealt yet: its deal is the league's
  std::vector<std::string> keys = kHandAndLeave;
  keys.push_back("\r");  // after the league's page
  const Call call = PlayAHand(keys);

  EXPECT_TRUE(fs::is_empty("in"));
  const std::size_t calendar = call.sent.find("Daily Champions for:March");
  ASSERT_NE(calendar, std::string::npos);
  EXPECT_NE(call.sent.find(" League day: Test League ", calendar), std::string::npos);
  // The hand was the league's deal of day 12, and the caller's figures went
  // into this board's score packet and straight onto the league's page.
  EXPECT_TRUE(fs::exists("out/zs199403-anchor.zls"));
  const std::size_t own = call.sent.find("Zandor Cards Top Ten Scores");
  const std::size_t league = call.sent.find("Test League Top Ten Scores", own);
  ASSERT_NE(league, std::string::npos);
  EXPECT_NE(call.sent.find(" 1. Cy Dee", league), std::string::npos);
  EXPECT_NE(call.sent.find(" 2. John Q Public", league), std::string::npos);
  EXPECT_NE(call.sent.find("The Anchor is 2nd of 3 boards in the league.", league),
            std::string::npos);
  EXPECT_NE(call.screen.find("Thank you for using Zandor Cards"), std::string::npos) << call.screen;
  const std::string bulletin = TempDir::Read("LEAGUE.BUL");
  EXPECT_NE(bulletin.find(" 2. John Q Public"), std::string::npos) << bulletin;
}

}  // namespace
}  // namespace zandor
