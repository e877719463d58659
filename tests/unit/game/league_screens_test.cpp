// What the caller and the BBS see of the league: the league page after the
// top ten, the league bulletins, the league days on the calendar; and on a
// board that holds no standings, the screens of a board alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/rules/league_top_ten.hpp"
#include "game/screens/game.hpp"
#include "game/screens/top_ten_screen.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/league_rig.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::TempDir;
using namespace league_rig;

// The month agrees with kMonth, 199403, so the rig's packets count as this month's. The bulletin
// test advances the clock from here in milliseconds: 3600 * 1000 makes it 15:05:09.
const LocalTime kCallTime{1994, 3, 12, 14, 5, 9, 0};

// The fakes are a base class, so they exist before door is built on their platform, and game is
// declared after the door it refers to. The door is given no directory and works on the files of
// the current one, so a test makes its TempDir before it makes a rig.
struct GameRig : support::FakePlatform {
  GameRig() {
    clock.Set(kCallTime);
    support::MakeRemoteAnsiCaller(door.caller);
    door.caller.fullName = "ANNA";
    door.caller.minutesLeft = 60;
    door.caller.timeLeft = 3000;
    game.settings = {.deckLimit = 1, .startCredits = 100};
    game.state.playerNumber = 1;
    game.state.monthName = "March";
    game.ComputeDateValues();
  }
  // The top ten offered and looked at, Enter at every pause.
  void LookAtTheTopTen() {
    // ShowTopTen does not return until the caller has answered, so the keys are queued before it
    // is called. Three are enough for the longest path: the offer, the pause after the board's own
    // list and the pause after the league page.
    for (int i = 0; i < 3; ++i) link.TypeAfter(100, "\r");
    ShowTopTen(door.term, game.store, game.topTen.bulletinName, TopTenOffer::kAsk);
  }
  Door door{platform, ""};
  Game& game = door.game;
};

// The copies land in the current directory, so a TempDir must already be in place. copy_file
// throws when the target exists, which allows one call per directory.
void CopyTopTenFixtures() {
  for (const char* name : {"ZDR.BUL", "ZDR.BLT"}) {
    fs::copy_file(std::string(ZANDOR_FIXTURES_DIR) + "/game/top_ten/" + name, name);
  }
}

std::vector<std::string> LeagueFiles() {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // The comparison minds case, so the league.cfg that MakeMemberBoard writes is not counted,
    // while LEAGUE.BUL, LEAGUE.ANS and LEAGUE.HTM are.
    if (name.starts_with("LEAGUE.")) found.push_back(entry.path().string());
  }
  return found;
}

TEST(LeaguePage, FollowsTheBoardsOwnListWithTheStandingsTakenInForIt) {
  TempDir dir;
  CopyTopTenFixtures();
  MakeMemberBoard();
  SendStandings({{"harbour", 900, "CY DEE"}, {"anchor", 500, "ANNA"}}, 1);
  GameRig rig;
  // PrepareScoreFiles is left out on purpose of this path: with nothing else importing, an empty
  // inbound folder afterwards shows that the top ten itself took the standings in.
  rig.LookAtTheTopTen();

  EXPECT_TRUE(fs::is_empty("in")) << "taken in when the top ten is shown";
  const std::string sent = rig.link.SentText();
  const std::size_t own = sent.find("Zandor Cards Top Ten Scores");
  // The search starts at the board's own title, so an earlier ENTER, such as one in the offer,
  // cannot pass for this pause. If there is no pause, npos is the largest value and the comparison
  // with league fails.
  const std::size_t pause = sent.find("ENTER", own);
  const std::size_t league = sent.find("Test League Top Ten Scores");
  ASSERT_NE(own, std::string::npos);
  ASSERT_NE(league, std::string::npos);
  EXPECT_LT(pause, league) << "the board's own list first, with its pause";
  EXPECT_NE(sent.find("ENTER", league), std::string::npos) << "the league page pauses too";

  const ScreenCells& cells = rig.console.Cells();
  // Centred lines start at column (80 - length) / 2 + 1. The title has 38 characters, so (80 - 38)
  // / 2 + 1 = 22; the stamp below it has 35 and starts at column 23.
  EXPECT_EQ(cells.Text(1, 22, 38), "Test League Top Ten Scores, March 1994");
  EXPECT_EQ(cells.Foreground(1, 22), 15);
  EXPECT_EQ(cells.Text(2, 23, 35), "Last updated on 03-12-1994 at 14:05");
  EXPECT_EQ(cells.Foreground(2, 23), 10);
  EXPECT_EQ(cells.Foreground(3, 1), 14);
  EXPECT_EQ(cells.Text(4, 11, 10), " 1. Cy Dee");
  EXPECT_EQ(cells.Text(4, 37, 7), "Harbour");
  EXPECT_EQ(cells.Text(4, 67, 10), "       900");
  EXPECT_EQ(cells.Foreground(4, 12), 12);
  EXPECT_EQ(cells.Text(5, 11, 8), " 2. Anna");
  EXPECT_EQ(cells.Text(5, 37, 10), "The Anchor");
  EXPECT_EQ(cells.Foreground(5, 12), 11);
  EXPECT_EQ(cells.Foreground(6, 1), 14);
  // RowText offsets count from 0 and cell columns from 1, so offset 18 is column 19, where the
  // colour is checked next. The 3 is the number of boards in the packet's member list: central
  // counts although it has no player in the standings.
  EXPECT_EQ(cells.RowText(7).find("The Anchor is 2nd of 3 boards in the league."), 18u);
  EXPECT_EQ(cells.Foreground(7, 19), 10);
}

// The same caller's calendar and top ten, sent byte for byte, in a
// directory made ready by prepare.
std::string CallerBytes(void (*prepare)()) {
  // A fresh directory for each run, so that what differs between two runs comes from prepare
  // alone. The directory has to be ready before the rig is made.
  TempDir dir;
  CopyTopTenFixtures();
  prepare();
  GameRig rig;
  rig.game.PrepareScoreFiles();
  rig.game.ShowCalendar();
  rig.LookAtTheTopTen();
  // This function returns a value, and the ASSERT macros of GoogleTest compile only in functions
  // returning void, hence EXPECT.
  EXPECT_TRUE(LeagueFiles().empty());
  return rig.link.SentText();
}

TEST(LeagueScreens, WithoutTheHubsPacketsEveryScreenIsABoardAlonesByteForByte) {
  const std::string alone = CallerBytes([] {});
  // Without these two checks the comparisons below would also pass if the calendar or the top ten
  // had sent nothing in either run.
  ASSERT_NE(alone.find("Daily Champions for:March"), std::string::npos);
  ASSERT_NE(alone.find("Zandor Cards Top Ten Scores"), std::string::npos);
  EXPECT_EQ(CallerBytes(MakeMemberBoard), alone) << "league.cfg, nothing from the hub yet";
  // Standings of another month are no standings of this one.
  EXPECT_EQ(CallerBytes([] {
              MakeMemberBoard();
              // FromHub fills in March, so the month is set back to February here, and the file
              // name says 199402 as well: packet and name agree with each other and differ only
              // from the clock.
              league::Packet p = FromHub(league::Kind::kStandings, 1);
              p.month = 199402;
              p.members = {{"anchor", "The Anchor"}};
              p.players = {{"anchor", 10, "ANNA"}};
              TempDir::Write("in/zl199402.std", league::Encode(p, kKey));
            }),
            alone);
}

TEST(LeagueBulletins, WrittenBesideTheBulletinWhenTheStandingsChange) {
  TempDir dir;
  fs::create_directories("pcb/gen");
  // The first line of ZDR.BUL names the plain bulletin, here in DOS spelling with backslashes and
  // capitals, while the folder on disk is pcb/gen. The ten lines after it are empty places. The
  // league bulletins must be found in that folder.
  std::vector<std::string> data{"PCB\\GEN\\BLT5"};
  for (int i = 0; i < 10; ++i) data.push_back(" 0 ,NO NAME");
  files::WriteLinesAtomic("ZDR.BUL", data);
  MakeMemberBoard();
  SendMonth();
  SendStandings({{"harbour", 900, "CY DEE"}, {"anchor", 500, "ANNA"}}, 1);
  GameRig rig;
  GameStore& store = rig.game.store;
  rig.game.PrepareScoreFiles();  // the door's start takes in what came

  // After the places come the caller's board, its rank and the number of boards: anchor's 500 is
  // behind harbour's 900, so 2 of 3.
  LeagueTopTen expected{"Test League", kMonth, {{"CY DEE", "Harbour", 900}, {"ANNA", "The Anchor", 500}},
                        "The Anchor", 2, 3};
  // expected is captured by reference, so the changes made to it further down hold for the later
  // calls. The texts come from the game's own formatters: what is tested here is which figures are
  // written, where and with which stamp, not the layout.
  const auto expectOnDisk = [&](const LocalTime& stamp, const char* when) {
    EXPECT_EQ(TempDir::Read("pcb/gen/LEAGUE.BUL"), LeaguePlainText(expected, stamp)) << when;
    EXPECT_EQ(TempDir::Read("pcb/gen/LEAGUE.ANS"), LeagueAnsiText(expected, stamp)) << when;
    EXPECT_EQ(TempDir::Read("pcb/gen/LEAGUE.HTM"), LeagueHtmlText(expected, stamp)) << when;
  };
  expectOnDisk(kCallTime, "taken in at the start");
  EXPECT_FALSE(files::Exists("LEAGUE.BUL")) << "only beside the plain bulletin";

  // Nothing new, and the same packet again: the bulletins keep their stamp.
  rig.clock.Advance(3600 * 1000);
  store.ImportLeague();
  // Serial 1 again with the same figures. The clock now says 15:05, so a needless rewrite would
  // show as a new stamp.
  SendStandings({{"harbour", 900, "CY DEE"}, {"anchor", 500, "ANNA"}}, 1);
  store.ImportLeague();
  expectOnDisk(kCallTime, "nothing changed");

  // Newer standings from the hub.
  const LocalTime later{1994, 3, 12, 15, 5, 9, 0};
  // Serial 2 marks these as newer than the standings taken in. ANNA's 1500 passes CY DEE's 900,
  // which puts the anchor first.
  SendStandings({{"harbour", 900, "CY DEE"}, {"anchor", 1500, "ANNA"}}, 2);
  store.ImportLeague();
  expected.places = {{"ANNA", "The Anchor", 1500}, {"CY DEE", "Harbour", 900}};
  expected.ownRank = 1;
  expectOnDisk(later, "newer standings");

  // A call on this board: its own newest figures show before the hub's
  // next merge comes back.
  rig.clock.Advance(60 * 1000);
  const LocalTime afterTheCall{1994, 3, 12, 15, 6, 9, 0};
  store.CreateRegisterIfMissing();
  ASSERT_TRUE(store.LoadDayDeck(12, 1)) << "day 12 dealt from the league seed";
  const PlayerClaim claim = store.ClaimPlayer("BO");
  // Days are indexed from 0, so entry 11 is day 12, the day just dealt from the league seed. It
  // holds deck 1, 9 hands won, 5 lost and 2000 credits.
  MonthDays days{};
  days[11] = {1, 9, 5, 2000};
  store.SavePlayerFile(claim.playerNumber, days);
  store.UpdateTopTen("BO", 2000, "Zandor Cards");
  // ANNA drops out: for its own board the list goes by the player files found here, and she has
  // none, so the hub's 1500 for her gives way to BO's 2000. The board stays first, and ownRank
  // keeps its 1.
  expected.places = {{"BO", "The Anchor", 2000}, {"CY DEE", "Harbour", 900}};
  expectOnDisk(afterTheCall, "the board's own call");
}

TEST(LeagueBulletins, AFolderThatIsNotThereIsWarnedOfAndTheCallGoesOn) {
  TempDir dir;
  std::vector<std::string> data{"gone/TOP.BLT"};
  for (int i = 0; i < 10; ++i) data.push_back(" 0 ,NO NAME");
  files::WriteLinesAtomic("ZDR.BUL", data);
  MakeMemberBoard();
  SendStandings({{"harbour", 900, "CY DEE"}}, 1);
  GameRig rig;
  rig.game.PrepareScoreFiles();
  rig.game.store.ImportLeague();  // the top ten's look: once a call is enough
  const std::string log = TempDir::Read("TESSLY.ERR");
  EXPECT_NE(log.find("WARNING league bulletins not written: "), std::string::npos) << log;
  // The first line end is also the last character, so two imports in one call left a single
  // warning.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line";
  EXPECT_TRUE(fs::is_empty("in")) << "the standings were taken in all the same";
  EXPECT_TRUE(LeagueFiles().empty());
}

TEST(LeagueCalendar, MarksTheDaysTheLeagueDeals) {
  struct Case {
    bool monthPacket;
    std::vector<int> marked;
  };
  // Day 3 was dealt by the board itself, day 12 from the league seed, and
  // day 5 before the board joined the league; with the month packet every
  // day not dealt yet will be the league's.
  const Case cases[] = {
      {false, {12}},
      {true, {1, 2, 4, 6, 12, 30, 31}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeMemberBoard();
    if (c.monthPacket) SendMonth();
    // The file records who dealt a day. Day 5 gets a deck file below but no line here, which is
    // how a day dealt before joining looks.
    TempDir::Write("zldays.199403", "3 own\r\n12 league\r\n");
    fs::copy_file(std::string(ZANDOR_FIXTURES_DIR) + "/game/call/deck12.1", "deck5.1");
    GameRig rig;
    rig.game.PrepareScoreFiles();
    rig.game.ShowCalendar();
    const ScreenCells& cells = rig.console.Cells();
    for (int d = 1; d <= 31; ++d) {
      // Two days share a row, odd ones at column 1 and even ones at column 40. Day 12 is at row 13
      // / 2 + 3 = 9, column 40; its mark follows the three characters "12:" at column 43.
      const int row = (d + 1) / 2 + 3;
      const int col = d % 2 == 1 ? 1 : 40;
      const bool marked = std::find(c.marked.begin(), c.marked.end(), d) != c.marked.end();
      // With the month packet the list of marked days is a sample, so other days are skipped
      // rather than expected to be unmarked. Without the packet all 31 are checked.
      if (!marked && d != 3 && d != 5 && c.monthPacket) continue;  // the rest as day 1
      EXPECT_EQ(cells.Text(row, col + 3, 3), marked ? ".\xfe " : ".  ") << "day " << d;
      if (marked) {
        EXPECT_EQ(cells.Foreground(row, col + 4), 14) << "day " << d;
      }
      EXPECT_EQ(cells.Text(row, col + 6, 4), "None") << "day " << d;
    }
    const std::string legend = "- \xfe League day: Test League -";
    const std::string row20 = rig.console.Cells().RowText(20);
    const std::size_t at = row20.find(legend);
    ASSERT_NE(at, std::string::npos) << row20;
    // The legend has 29 characters, 27 without its two dashes, which belong to the rule of 78.
    // That gives (78 - 27) / 2 = 25 dashes on the left, the legend's first dash among them.
    EXPECT_EQ(at + 1, (78 - (legend.size() - 2)) / 2) << "centred in the rule";
    EXPECT_EQ(row20.substr(0, at + 1), std::string(at + 1, '-'));
    EXPECT_EQ(cells.Foreground(20, static_cast<int>(at) + 3), 14);
    EXPECT_EQ(cells.RowText(21).find(". Denotes days you have not played"), 2u);
  }
}

}  // namespace
}  // namespace zandor
