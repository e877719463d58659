#include "game/screens/top_ten_screen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/top_ten_places.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::ScratchDir;
using support::TempDir;
using top_ten_places::PageRows;
using top_ten_places::Place;
using top_ten_places::Places;

struct GameRig {
  explicit GameRig(const std::string& directory, std::string fullName = "JOHN Q PUBLIC")
      : door(fake.platform, "", directory) {
    support::MakeRemoteAnsiCaller(door.caller);
    door.caller.fullName = std::move(fullName);
    door.caller.minutesLeft = 60;
    door.caller.timeLeft = 3000;
  }
  FakePlatform fake;
  Door door;
  Game& game = door.game;
};

std::string Fixture(const std::string& name) {
  return TempDir::Read(std::string(ZANDOR_FIXTURES_DIR) + "/game/top_ten/" + name);
}

// A data file from its places, as the door writes it.
void WriteDataFile(const ScratchDir& dir, const std::vector<Place>& places) {
  std::vector<std::string> lines{"ZDR.BLT"};
  for (const Place& p : places) lines.push_back(files::PrintNumber(p.score) + "," + p.name);
  while (lines.size() < 11) lines.push_back(" 0 ,NO NAME");
  dir.Write("ZDR.BUL", files::JoinLines(lines));
}

std::vector<Place> PlacesOnDisk(const ScratchDir& dir) {
  return Places(ParseTopTen(files::ReadLines(dir.Path("ZDR.BUL"))));
}

TEST(TopTenFiles, BulletinsAndDataFileByteForByte) {
  ScratchDir dir;
  dir.Write("ZDR.BUL", Fixture("ZDR.BUL"));
  GameRig rig(dir.path(), "ANNA LEE");  // listed with more than she brings: nothing moves
  rig.game.EnterTopTen(100);
  EXPECT_EQ(dir.Read("ZDR.BUL"), Fixture("ZDR.BUL"));
  EXPECT_EQ(dir.Read("ZDR.BLT"), Fixture("ZDR.BLT"));
  EXPECT_EQ(dir.Read("ZDRG.BLT"), Fixture("ZDRG.BLT"));
}

TEST(TopTenFiles, MissingDataFileIsCreatedAndTheFirstCallerLeads) {
  ScratchDir dir;
  GameRig rig(dir.path(), "mary ann");
  rig.game.EnterTopTen(250);
  std::string expected = "ZDR.BLT\r\n 250 ,Mary Ann\r\n";
  for (int i = 0; i < 9; ++i) expected += " 0 ,NO NAME\r\n";
  EXPECT_EQ(dir.Read("ZDR.BUL"), expected);
  EXPECT_TRUE(dir.Has("ZDR.BLT"));
  EXPECT_TRUE(dir.Has("ZDRG.BLT"));
}

TEST(TopTenFiles, DamagedDataFileIsMadeAgain) {
  ScratchDir dir;
  dir.Write("zdr.bul", "ZDR\r\n");
  GameRig rig(dir.path());
  rig.game.EnterTopTen(0);
  const std::vector<std::string> lines = files::ReadLines(dir.Path("ZDR.BUL"));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "ZDR.BLT");
  EXPECT_EQ(lines[10], " 0 ,NO NAME");
}

// ---- The web page ----

TEST(HtmlBulletin, WrittenWithTheBulletinsForAFreshAndAFullTable) {
  using Row = std::array<std::string, 3>;
  ScratchDir dir;
  GameRig rig(dir.path(), "ANNA LEE");
  rig.game.EnterTopTen(0);  // no data file yet: ten empty places
  std::vector<Row> rows = PageRows(dir.Read("ZDR.HTM"));
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t p = 0; p < 10; ++p) {
    EXPECT_EQ(rows[p], (Row{std::to_string(p + 1) + ".", "NO NAME", "0"}));
  }
  dir.Write("ZDR.BUL", Fixture("ZDR.BUL"));
  rig.game.EnterTopTen(100);  // listed above 100: the table stays
  rows = PageRows(dir.Read("ZDR.HTM"));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], (Row{"1.", "Anna Lee", "4120"}));
  EXPECT_EQ(rows[1], (Row{"2.", "Fred Jones III", "3000"}));
  EXPECT_EQ(rows[2], (Row{"3.", "O&#39;Hara-Lee", "250"}));
  for (std::size_t p = 3; p < 9; ++p) {
    EXPECT_EQ(rows[p], (Row{std::to_string(p + 1) + ".", "NO NAME", "0"}));
  }
  EXPECT_EQ(rows[9], (Row{"10.", "Last One", "-5"}));
}

TEST(UpdateTopTen, UnchangedTableStillGetsANewStamp) {
  ScratchDir dir;
  WriteDataFile(dir, {{300, "John Q Public"}});
  GameRig rig(dir.path());
  rig.fake.clock.Set(LocalTime{1994, 7, 4, 9, 30, 0, 0});
  rig.game.EnterTopTen(250);
  EXPECT_EQ(files::ReadLines(dir.Path("ZDR.BLT"))[1],
            "                      Last updated on 07-04-1994 at 09:30");
  rig.fake.clock.Set(LocalTime{1994, 7, 4, 21, 7, 0, 0});
  rig.game.EnterTopTen(250);
  EXPECT_EQ(files::ReadLines(dir.Path("ZDR.BLT"))[1],
            "                      Last updated on 07-04-1994 at 21:07");
  EXPECT_NE(dir.Read("ZDRG.BLT").find("at 21:07\r\n"), std::string::npos);
}

TEST(UpdateTopTen, BulletinGoesWhereTheDataFileSays) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.Path("pcb/gen"));
  std::vector<std::string> lines{"PCB\\GEN\\BLT5"};
  for (int i = 0; i < 10; ++i) lines.push_back(" 0 ,NO NAME");
  dir.Write("ZDR.BUL", files::JoinLines(lines));
  GameRig rig(dir.path());
  rig.game.EnterTopTen(40);
  EXPECT_TRUE(dir.Has("pcb/gen/BLT5"));
  EXPECT_TRUE(dir.Has("pcb/gen/BLT5G"));
  EXPECT_TRUE(dir.Has("pcb/gen/BLT5.HTM"));
  EXPECT_EQ(files::ReadLines(dir.Path("ZDR.BUL"))[0], "PCB\\GEN\\BLT5");
}

// ---- The caller's look at the list ----

std::string ScreenText(const ScreenCells& cells) {
  std::string text;
  for (int row = 1; row <= 23; ++row) text += cells.RowText(row) + "\n";
  return text;
}

TEST(ShowTopTen, EnterShowsTheBulletinInItsColours) {
  ScratchDir dir;
  dir.Write("ZDR.BUL", Fixture("ZDR.BUL"));
  dir.Write("ZDR.BLT", Fixture("ZDR.BLT"));
  GameRig rig(dir.path());
  rig.fake.link.TypeAfter(100, "\r");
  rig.fake.link.TypeAfter(100, "\r");
  ShowTopTen(rig.game.term(), rig.game.store, rig.game.topTen.bulletinName, TopTenOffer::kAsk);
  const ScreenCells& cells = rig.fake.console.Cells();
  EXPECT_EQ(cells.Text(1, 27, 27), "Zandor Cards Top Ten Scores");
  EXPECT_EQ(cells.Foreground(1, 27), 15);
  EXPECT_EQ(cells.Foreground(2, 23), 10);
  EXPECT_EQ(cells.Foreground(3, 1), 14);
  EXPECT_EQ(cells.Text(4, 12, 11), "1. Anna Lee");
  EXPECT_EQ(cells.Foreground(4, 12), 12);
  EXPECT_EQ(cells.Foreground(5, 12), 11);
  EXPECT_EQ(cells.Text(13, 11, 12), "10. Last One");
  EXPECT_EQ(cells.Foreground(13, 11), 11);
  EXPECT_EQ(cells.Foreground(14, 1), 14);
  EXPECT_NE(rig.fake.link.SentText().find("Would you like to see the Top Ten List? [Y/n] > "),
            std::string::npos);
}

TEST(TopTenFiles, DamagedNamesReachBulletinsAndScreensAsText) {
  // Written by a damaged disk or another program: the data file carries a
  // clear-screen and a window title, the plain bulletin a cursor request.
  ScratchDir dir;
  WriteDataFile(dir, {{900, "Anna\x1b[2J Lee"}, {800, "Bo\x1b]0;X\x07"}});
  GameRig rig(dir.path(), "CY DEE");
  rig.game.EnterTopTen(100);
  EXPECT_EQ(PlacesOnDisk(dir)[0], (Place{900, "Anna [2J Lee"}));
  EXPECT_EQ(PlacesOnDisk(dir)[1], (Place{800, "Bo ]0;X "}));
  for (const char* file : {"ZDR.BLT", "ZDR.BUL"}) {
    const std::string text = dir.Read(file);
    EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << file;
  }
  EXPECT_EQ(dir.Read("ZDRG.BLT").find("\x1b[2J"), std::string::npos);

  std::vector<std::string> bulletin = files::ReadLines(dir.Path("ZDR.BLT"));
  bulletin[4] += "\x1b[6n\x1b[2J";
  files::WriteLinesAtomic(dir.Path("ZDR.BLT"), bulletin);
  rig.fake.link.ClearSent();
  rig.fake.link.TypeAfter(100, "\r");
  rig.fake.link.TypeAfter(100, "\r");
  ShowTopTen(rig.game.term(), rig.game.store, rig.game.topTen.bulletinName, TopTenOffer::kAsk);
  const std::string sent = rig.fake.link.SentText();
  EXPECT_EQ(sent.find("\x1b[6n"), std::string::npos);
  EXPECT_NE(sent.find(" [6n [2J"), std::string::npos);
}

TEST(ShowTopTen, NoShowsNothingAndAskNoSkipsTheQuestion) {
  ScratchDir dir;
  dir.Write("ZDR.BUL", Fixture("ZDR.BUL"));
  dir.Write("ZDR.BLT", Fixture("ZDR.BLT"));
  {
    GameRig rig(dir.path());
    rig.fake.link.TypeAfter(100, "n");
    ShowTopTen(rig.game.term(), rig.game.store, rig.game.topTen.bulletinName, TopTenOffer::kAsk);
    const ScreenCells& cells = rig.fake.console.Cells();
    EXPECT_EQ(cells.Text(11, 17, 47), "Would you like to see the Top Ten List? [Y/n] >");
    EXPECT_EQ(cells.Foreground(11, 17), 14);
    EXPECT_EQ(cells.Text(11, 65, 1), "n");
    EXPECT_EQ(cells.Foreground(11, 65), 10);
    EXPECT_EQ(ScreenText(cells).find("Anna Lee"), std::string::npos);
  }
  {
    GameRig rig(dir.path());
    rig.fake.link.TypeAfter(100, "\r");
    ShowTopTen(rig.game.term(), rig.game.store, rig.game.topTen.bulletinName,
               TopTenOffer::kShowAtOnce);
    EXPECT_EQ(rig.fake.link.SentText().find("Would you like"), std::string::npos);
    EXPECT_NE(ScreenText(rig.fake.console.Cells()).find("Anna Lee"), std::string::npos);
  }
}

TEST(ShowTopTen, DamagedDataFileIsDeletedWithAnApology) {
  ScratchDir dir;
  dir.Write("ZDR.BUL", "x\r\n");
  GameRig rig(dir.path());
  rig.fake.link.TypeAfter(100, "\r");
  ShowTopTen(rig.game.term(), rig.game.store, rig.game.topTen.bulletinName,
             TopTenOffer::kShowAtOnce);
  EXPECT_FALSE(dir.Has("ZDR.BUL"));
  const ScreenCells& cells = rig.fake.console.Cells();
  EXPECT_EQ(cells.Text(3, 21, 38), "Sorry, couldn't find the Top Ten List!");
  EXPECT_EQ(cells.Foreground(3, 21), 12);
  const std::string sent = rig.fake.link.SentText();
  EXPECT_NE(sent.find("Sorry, couldn't find the Top Ten List!\x1b[0m\x07"), std::string::npos);
}

TEST(ShowTopTen, ShortBulletinIsAnError) {
  ScratchDir dir;
  dir.Write("ZDR.BUL", Fixture("ZDR.BUL"));
  dir.Write("ZDR.BLT", "only\r\nthree\r\nlines\r\n");
  GameRig rig(dir.path());
  try {
    ShowTopTen(rig.game.term(), rig.game.store, rig.game.topTen.bulletinName,
               TopTenOffer::kShowAtOnce);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, err::kInputPastEnd);
  }
}

}  // namespace
}  // namespace zandor
