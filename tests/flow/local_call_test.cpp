/*
 * Runs whole calls in local mode, where the console stands in for the caller's line, and checks
 * the screen, the opening counter and the error log afterwards. Each test first makes a TempDir,
 * because the files are then written and read by bare names in the current directory. It puts in
 * place just the files its case needs, queues any keys on the fake console, and then runs the
 * door. Leaving a file out is how the error cases are made.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game/screens/game.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::TempDir;

// Copies into the current directory, so a TempDir must already exist when this is called.
void CopyAssets() {
  std::filesystem::copy(ZANDOR_ASSETS_DIR, ".", std::filesystem::copy_options::recursive);
}

TEST(LocalCall, RunsFromTheOpeningScreenToTheExit) {
  TempDir dir;
  CopyAssets();
  FakePlatform fake;
  fake.console.PressKeyAfter(5000, "\r");
  Door door(fake.platform, "zandor.cfg LOCAL");
  EXPECT_EQ(door.Run(), 0);

  EXPECT_EQ(door.caller.fullName, "SysOp");
  EXPECT_TRUE(door.caller.localMode);
  EXPECT_EQ(door.game.settings.deckLimit, 3);
  EXPECT_EQ(door.game.settings.startCredits, 100);
  EXPECT_EQ(TempDir::Read("open.fil"), " 4 \r\n");
  EXPECT_TRUE(fake.link.Sends().empty());
  const ScreenCells& s = fake.console.Cells();
  std::string screen;
  // Takes in rows 24 and 25 as well, since the version text is on the status row.
  for (int row = 1; row <= 25; ++row) screen += s.RowText(row) + "\n";
  EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Zandor Cards 1.11"), std::string::npos) << screen;  // status row
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR"));
}

TEST(LocalCall, OpeningCounterPicksTheScreenAndMovesOn) {
  struct Case {
    const char* stored;
    const char* shown;
    const char* next;
  };
  // The counter's last digit picks the screen: 10 shows open0.ans and moves on to 11. 32767 is the
  // largest 16-bit value, so it shows open7.ans and goes on from that digit, storing 8.
  const Case cases[] = {{" 0 ", "open0.ans", " 1 "},   {" 1 ", "open1.ans", " 1 "},
                        {" 9 ", "open9.ans", " 10 "},  {" 10 ", "open0.ans", " 11 "},
                        {" 32767 ", "open7.ans", " 8 "}};
  for (const auto& c : cases) {
    TempDir dir;
    TempDir::Write("open.fil", std::string(c.stored) + "\r\n");
    for (int d = 0; d <= 9; ++d) {
      // Each screen prints its own digit, so the text found later tells which file was shown.
      TempDir::Write("open" + std::to_string(d) + ".ans",
                     "\x1b[10;1HSCREEN " + std::to_string(d) + "\r\n");
    }
    FakePlatform fake;
    // No key: the screen stays up under the instructions question until the
    // idle limit ends the call.
    Door door(fake.platform, "LOCAL");
    door.Run();
    std::string screen;
    for (int row = 1; row <= 23; ++row) screen += fake.console.Cells().RowText(row);
    // Index 4 of a name such as open7.ans is its digit.
    EXPECT_NE(screen.find(std::string("SCREEN ") + c.shown[4]), std::string::npos) << c.stored;
    EXPECT_EQ(TempDir::Read("open.fil"), std::string(c.next) + "\r\n") << c.stored;
  }
}

// The directory is left empty, so reading the counter fails; the call still returns 0, and the
// error goes to the log and the screen.
TEST(LocalCall, MissingCounterFileIsLoggedAndEndsTheCall) {
  TempDir dir;
  FakePlatform fake;
  Door door(fake.platform, "LOCAL");
  EXPECT_EQ(door.Run(), 0);
  const std::string where =
      "open.fil not found in " + dir.path().string() + " (the current directory)";
  EXPECT_EQ(TempDir::Read("TESSLY.ERR"),
            "Tessaly: ERROR #  53  in Line 20  ON 03-12-1994 AT 14:05:11  " + where + "\r\n");
  EXPECT_NE(fake.console.Cells().RowText(20).find("File not found  Aborting"), std::string::npos);
  // A search from position 0 that returns 0 means the row begins with this text. It is cut to 80
  // characters, the width of a row, as the directory's path may make it longer.
  EXPECT_EQ(fake.console.Cells().RowText(22).rfind(where.substr(0, 80), 0), 0u);
}

// Only the counter exists here, with no open4.ans to show; the counter still moves from 4 to 5 and
// nothing is logged.
TEST(LocalCall, MissingOpeningScreenDoesNotStopTheCall) {
  TempDir dir;
  TempDir::Write("open.fil", " 4 \r\n");
  FakePlatform fake;
  fake.console.PressKeyAfter(3000, "\r");
  Door door(fake.platform, "LOCAL");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_EQ(TempDir::Read("open.fil"), " 5 \r\n");
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR"));
  EXPECT_NE(fake.console.Cells().RowText(22).find("Returning you to DOS"), std::string::npos);
}

}  // namespace
}  // namespace zandor
