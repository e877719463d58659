// A call that began on the last evening of the month while another node
// makes the first call of the next: the late call writes nothing into the
// new month's files, however it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "support/cue_link.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/store/store_rig.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::CueLink;
using support::FakePlatform;
using support::StoreRig;
using support::TempDir;

constexpr LocalTime kLastEvening{2027, 1, 31, 23, 59, 40, 0};
constexpr LocalTime kNewMonth{2027, 2, 1, 0, 0, 10, 0};
constexpr std::string_view kMonthOver = "The month has ended while you played";

void PrepareDoorDirectory() {
  fs::copy(ZANDOR_ASSETS_DIR, ".", fs::copy_options::recursive);
  files::WriteLinesAtomic("door.cfg", {"DOOR.SYS", "Test BBS", "Sam", "Sysop", "", "", "1", "100"});
  std::vector<std::string> drop =
      files::ReadLines(std::string(ZANDOR_FIXTURES_DIR) + "/drop/door52/DOOR.SYS");
  drop[43] = "23:59";  // logged on a moment ago
  files::WriteLinesAtomic("DOOR.SYS", drop);
}

// The first call of February on another node: the roll-over with the
// shipped reset script, a new caller on record 1 and a day played.
MonthDays PlayTheFirstOfFebruary() {
  StoreRig node{".", kNewMonth};
  node.PrepareScoreFiles();
  node.store.CreateRegisterIfMissing();
  EXPECT_EQ(node.store.ClaimPlayer("BERT FEBRUARY").playerNumber, 1);
  MonthDays days{};
  days[0] = {1, 2, 1, 108};
  node.store.SaveDay({1, 1, 4, {}, true}, days);
  node.store.RecordDailyHigh(1, "BERT FEBRUARY", 108);
  node.store.UpdateTopTen("BERT FEBRUARY", 108, "Zandor Cards");
  return days;
}

TEST(MonthEnd, TheLateCallKeepsOffTheNewMonthsFilesHoweverItEnds) {
  struct Ending {
    const char* name;
    bool hangsUp;  // at the roll-over; else the caller plays the next hand
  };
  for (const Ending& e : {Ending{"plays on", false}, Ending{"hangs up", true}}) {
    SCOPED_TRACE(e.name);
    TempDir dir;
    PrepareDoorDirectory();
    FakePlatform fake;
    fake.clock.Set(kLastEvening);
    CueLink link(fake.link);
    Platform platform{fake.clock, fake.console, link, nullptr};
    fake.link.AnswerCursorRequests(true);
    std::int64_t gap = 5000;
    for (const char* key : {"n", "31", "0\r", "\r", "0\r", "\r", "q\r", "n", "n"}) {
      fake.link.TypeAfter(gap, key);
      gap = 500;
    }
    MonthDays february{};
    // Hand 1 is settled and saved in January; the roll-over comes before
    // hand 2 is.
    link.At("Enter Wager", 2, [&] {
      february = PlayTheFirstOfFebruary();
      if (e.hangsUp) fake.link.DropCarrier();
    });
    Door door(platform, "door.cfg");
    EXPECT_EQ(door.Run(), 0);
    ASSERT_TRUE(link.Fired());

    const std::string sent = fake.link.SentText();
    EXPECT_EQ(sent.find(kMonthOver) != std::string::npos, !e.hangsUp) << sent;
    EXPECT_EQ(sent.find("Top Ten"), std::string::npos) << "no top ten after the month";
    EXPECT_EQ(TempDir::Read("user.zdr").substr(0, 20), "BERT FEBRUARY       ");
    EXPECT_EQ(files::ReadLines("player1.dat"), PlayerFileLines(february));
    EXPECT_FALSE(files::Exists("SAVE1.31"));
    const TopTenTable table = ParseTopTen(files::ReadLines("ZDR.BUL"));
    EXPECT_EQ(table.name[0], "Bert February");
    EXPECT_EQ(table.score[1], 0);
    EXPECT_FALSE(fs::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  }
}

}  // namespace
}  // namespace zandor
