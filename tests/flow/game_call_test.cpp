// Whole calls of the game in-process: the sysop's keys in, screens and the
// door directory's files out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/store/store_rig.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::TempDir;

const std::string kFixtures = std::string(ZANDOR_FIXTURES_DIR) + "/game/call/";

std::string Fixture(const std::string& name) { return TempDir::Read(kFixtures + name); }

// The door directory as shipped, a configuration with one deck a day and 100
// credits, and the first deck of day 12 already dealt by another caller, so
// every card of the call is known.
void PrepareDoorDirectory() {
  std::filesystem::copy(ZANDOR_ASSETS_DIR, ".", std::filesystem::copy_options::recursive);
  files::WriteLinesAtomic("zandor.cfg",
                          {"DOOR.SYS", "Test BBS", "Sysop", "Name", "", "", "1", "100"});
  std::filesystem::copy_file(kFixtures + "deck12.1", "deck12.1");
}

// One key after another, half a second apart, as a quick sysop types them.
void Type(FakePlatform& fake, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) fake.console.PressKeyAfter(500, key);
}

std::string ScreenText(const FakePlatform& fake) {
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += fake.console.Cells().RowText(row) + "\n";
  return screen;
}

TEST(GameCall, PlaysADayQuitsResumesAndLeavesItsFiles) {
  TempDir dir;
  PrepareDoorDirectory();
  FakePlatform fake;                   // 03-12-1994, 14:05:09
  Type(fake, {"\r",                    // no instructions
              "\r",                    // today, the 12th
              "5",  "\r", "\r",        // hand 1: 5 of clubs, 6 of clubs, 5 of diamonds: +80
              "2",  "0",  "\r", "\r",  // hand 2: 2 of clubs, ace of spades, king of hearts: +20
              "5",  "0",  "\r", "\r",  // hand 3: 9 of hearts, 10 of clubs, 3 of spades: -50
              "1",  "0",  "\r", "\r",  // hand 4: 7 of clubs, jack of diamonds, 8 of diamonds: +20
              "q",  "\r",              // quit at hand 5 with 170 credits
              "y",                     // another day
              "1",  "2",               // the 12th again: hand 5 once more
              "7",  "0",  "\r", "\r",  // hand 5: 4 of hearts, queen of spades, 10 of hearts: +70
              "q",  "\r",              // quit at hand 6 with 240
              "n",                     // leave
              "\r",                    // see the top ten
              "\r"});                  // after the list
  Door door(fake.platform, "zandor.cfg LOCAL");
  EXPECT_EQ(door.Run(), 0);

  const std::string screen = ScreenText(fake);
  EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos) << screen;
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  EXPECT_EQ(door.game.state.monthTotal, 240);

  for (const char* name : {"user.zdr", "player1.dat", "SAVE1.12", "score.fil", "daily.fil",
                           "tscore.fil", "top.fil", "ZDR.BUL", "open.fil", "deck12.1"}) {
    ASSERT_TRUE(files::Exists(name)) << name;
    EXPECT_EQ(TempDir::Read(files::Resolve(name)), Fixture(std::string("after/") + name)) << name;
  }
  EXPECT_FALSE(files::Exists("winners.fil"));
  const std::vector<std::string> bulletin = files::ReadLines("ZDR.BLT");
  ASSERT_EQ(bulletin.size(), 14u);
  EXPECT_EQ(bulletin[1], "                      Last updated on 03-12-1994 at 14:05");
  EXPECT_EQ(bulletin[3].substr(0, 20), "           1. Sysop ");
  EXPECT_EQ(bulletin[3].substr(56), "       240");
}

TEST(GameCall, ACallThatPassesMidnightAtTheMonthsEndKeepsTheMonthItBeganIn) {
  TempDir dir;
  PrepareDoorDirectory();
  FakePlatform fake;
  fake.clock.Set(LocalTime{1994, 1, 31, 23, 59, 50, 0});
  // The caller takes a minute over the instructions question.
  fake.console.PressKeyAfter(60000, "n");
  Type(fake, {"q", "\r", "n"});
  Door door(fake.platform, "zandor.cfg LOCAL");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_EQ(door.game.state.monthName, "January");
  EXPECT_EQ(door.game.state.today, 31);
  EXPECT_EQ(door.game.state.daysInMonth, 31);
}

TEST(GameCall, QAtTheFirstCalendarLeavesWithAMonthTotalOfZero) {
  TempDir dir;
  PrepareDoorDirectory();
  FakePlatform fake;
  Type(fake, {"n", "q", "\r", "n"});
  Door door(fake.platform, "zandor.cfg LOCAL");
  EXPECT_EQ(door.Run(), 0);

  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  EXPECT_EQ(door.game.state.monthTotal, 0);
  EXPECT_FALSE(files::Exists("player1.dat"));
  EXPECT_EQ(TempDir::Read("user.zdr").substr(0, 30), "SysOp               03-12-1994");
  // The top ten was updated (a total of 0 enters nothing) and offered.
  const std::vector<std::string> data = files::ReadLines("ZDR.BUL");
  ASSERT_EQ(data.size(), 11u);
  EXPECT_EQ(data[1], " 0 ,NO NAME");
  EXPECT_TRUE(files::Exists("ZDR.BLT"));
  const std::string screen = ScreenText(fake);
  EXPECT_NE(screen.find("Would you like to see the Top Ten List? [Y/n] > n"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos) << screen;
}

TEST(GameCall, TheRegisterAndScoreTableAreMadeBeforeTheInstructionsQuestion) {
  // Nobody answers: the call ends at the instructions question by the idle
  // limit, before the caller is looked up.
  for (const bool registerExists : {false, true}) {
    TempDir dir;
    PrepareDoorDirectory();
    const std::string champion = std::string("ANNA LEE") + std::string(12, ' ') + "\x10\x04";
    if (registerExists) {
      TempDir::Write("user.zdr", std::string("ANNA LEE") + std::string(12, ' ') + "01-02-1994");
      TempDir::Write("score.fil", champion);
    }
    FakePlatform fake;
    Door door(fake.platform, "zandor.cfg LOCAL");
    EXPECT_EQ(door.Run(), 0);
    EXPECT_NE(ScreenText(fake).find("Do you wish to read the instructions (y/N)"),
              std::string::npos);
    EXPECT_EQ(door.game.state.playerNumber, 0);
    if (registerExists) {
      EXPECT_EQ(files::FileSize("user.zdr"), 30);
      // The register stays; the tables are completed, the champion kept.
      std::string emptyDays;
      for (int i = 1; i < 50; ++i) {
        emptyDays += std::string("None") + std::string(16, ' ') + '\0' + '\0';
      }
      EXPECT_EQ(TempDir::Read("score.fil"), champion + emptyDays);
      EXPECT_EQ(files::FileSize("top.fil"), 0);
    } else {
      std::string freeRecords;
      for (int i = 0; i < 50; ++i) freeRecords += "None                00/00/00  ";
      EXPECT_EQ(TempDir::Read("user.zdr"), freeRecords);
      EXPECT_EQ(files::FileSize("score.fil"), 1100);
      EXPECT_EQ(files::FileSize("top.fil"), 0);
    }
  }
}

// The sysop's month so far: record 1, day 12 under way with a saved game.
void PrepareAMonthUnderWay() {
  PrepareDoorDirectory();
  TempDir::Write("user.zdr", "SysOp               03-01-1994");
  std::vector<std::string> player(124, " 0 ");
  player[44] = " 1 ";
  player[45] = " 3 ";
  player[47] = " 130 ";
  files::WriteLinesAtomic("player1.dat", player);
  std::vector<std::string> saved(53, " 0 ");
  saved[0] = " 4 ";
  for (int p = 1; p <= 11; ++p) saved[static_cast<std::size_t>(p)] = " 1 ";
  files::WriteLinesAtomic("SAVE1.12", saved);
}

TEST(GameCall, ASecondLineOfTheSamePlayerIsRefusedAndChangesNothingOfTheirs) {
  TempDir dir;
  PrepareAMonthUnderWay();
  const std::string player = TempDir::Read("player1.dat");
  const std::string saved = TempDir::Read("SAVE1.12");
  // The first line, on another node of the same month.
  support::StoreRig firstLine(".");
  firstLine.PrepareScoreFiles();
  const UniqueFd held = firstLine.store.TakePlayerLock(1);
  ASSERT_TRUE(held);
  FakePlatform fake;
  Type(fake, {"n", "1", "2", "q", "\r", "n", "n"});
  Door door(fake.platform, "zandor.cfg LOCAL");
  EXPECT_EQ(door.Run(), 0);

  const std::string screen = ScreenText(fake);
  EXPECT_NE(screen.find("You are already playing Zandor Cards on another line."),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Daily Champions"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos) << screen;
  EXPECT_EQ(TempDir::Read("player1.dat"), player);
  EXPECT_EQ(TempDir::Read("SAVE1.12"), saved);
  EXPECT_FALSE(files::Exists("ZDR.BUL")) << "no top ten entered";
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
}

TEST(GameCall, ALineKilledOutrightLocksThePlayerOutOfNothing) {
  TempDir dir;
  PrepareAMonthUnderWay();
  const pid_t killed = fork();
  if (killed == 0) {
    // A door of this player that the sysop killed with -9 mid-call.
    support::StoreRig line(".");
    line.PrepareScoreFiles();
    const UniqueFd lock = line.store.TakePlayerLock(1);
    if (lock) raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the killed line never held the lock";
  FakePlatform fake;
  Type(fake, {"n", "1", "2", "q", "\r", "n", "n"});
  Door door(fake.platform, "zandor.cfg LOCAL");
  EXPECT_EQ(door.Run(), 0);
  const std::string screen = ScreenText(fake);
  EXPECT_EQ(screen.find("already playing"), std::string::npos) << screen;
  EXPECT_EQ(door.game.state.handNumber, 4) << "day 12 resumed at its hand 4";
  EXPECT_TRUE(files::Exists("ZDR.BUL"));
}

TEST(GameCall, LocalModeTakesTheSettingsAfterTheDropFileLines) {
  struct Case {
    std::string commandTail;
    std::vector<std::string> config;
    std::int16_t deckLimit, startCredits;
  };
  const Case cases[] = {
      {"door.cfg LOCAL", {"DOOR.SYS", "BBS", "Sy", "Op", "a", "b", "2", "250", "x"}, 2, 250},
      {"door.cfg LOCAL",
       {"C:\\BBS\\gtuser.bbs", "BBS", "Sy", "Op", "1", "1", "a", "b", "4", "75"},
       4,
       75},
      {"door.cfg LOCAL", {"DOOR.SYS", "BBS", "Sy", "Op", "a", "b", "5"}, 5, 100},
      {"LOCAL", {}, 3, 100},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::copy(ZANDOR_ASSETS_DIR, ".", std::filesystem::copy_options::recursive);
    if (!c.config.empty()) files::WriteLinesAtomic("door.cfg", c.config);
    FakePlatform fake;  // nobody answers: the idle limit ends the call
    Door door(fake.platform, c.commandTail);
    EXPECT_EQ(door.Run(), 0);
    EXPECT_EQ(door.game.settings.deckLimit, c.deckLimit) << c.commandTail << " " << c.config.size();
    EXPECT_EQ(door.game.settings.startCredits, c.startCredits)
        << c.commandTail << " " << c.config.size();
  }
}

}  // namespace
}  // namespace zandor
