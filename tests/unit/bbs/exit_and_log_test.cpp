#include <gtest/gtest.h>

#include <filesystem>

#include "bbs/door.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::TempDir;

struct BbsRig : support::TerminalRig {
  explicit BbsRig(std::string tail = "DOOR.CFG") : bbs(term, std::move(tail)) {}
  BbsLink bbs;
};

TEST(ErrorLog, LineReadsExactlyLikeTheSysopsLogAlwaysHas) {
  const LocalTime when{1994, 3, 12, 14, 5, 9, 0};
  EXPECT_EQ(ErrorLogLine(53, 20, when),
            "Tessaly: ERROR #  53  in Line 20  ON 03-12-1994 AT 14:05:09");
  EXPECT_EQ(ErrorLogLine(6, -3, when), "Tessaly: ERROR #  6  in Line-3  ON 03-12-1994 AT 14:05:09");
  // Words from outside follow the fields, kept to one bounded line of text.
  EXPECT_EQ(ErrorLogLine(53, 20, when, "open.fil not found in /srv/bbs"),
            "Tessaly: ERROR #  53  in Line 20  ON 03-12-1994 AT 14:05:09  "
            "open.fil not found in /srv/bbs");
  EXPECT_EQ(ErrorLogLine(53, 30, when, "not found: /a\r\nb\x1b[2J\x7f"),
            "Tessaly: ERROR #  53  in Line 30  ON 03-12-1994 AT 14:05:09  not found: /a??b?[2J?");
  EXPECT_EQ(ErrorLogLine(1, 1, when, std::string(5000, 'x')).size(),
            ErrorLogLine(1, 1, when).size() + 2 + 240);
  EXPECT_EQ(ErrorText(53), "File not found");
  EXPECT_EQ(ErrorText(62), "Input Past End");
  EXPECT_EQ(ErrorText(99), "Undefined error");
  EXPECT_EQ(ErrorText(8), "Undefined error");
  EXPECT_EQ(AttributeOf(31, 4), 207);
  EXPECT_EQ(AttributeOf(15, 1), 31);
}

TEST(LogError, ShowsTheBannerAppendsOneLineAndEnds) {
  TempDir dir;
  TempDir::Write("TESSLY.ERR", "earlier line\r\n");
  BbsRig rig;
  EXPECT_THROW(rig.bbs.LogError(99, 30), DoorEnd);
  EXPECT_EQ(TempDir::Read("TESSLY.ERR"),
            "earlier line\r\nTessaly: ERROR #  99  in Line 30  ON 03-12-1994 AT 14:05:11\r\n");
  const ScreenCells& s = rig.console.Cells();
  EXPECT_EQ(s.Text(20, 20, 32), "Undefined error  Aborting.......");
  EXPECT_TRUE(s.Blinking(20, 20));
  EXPECT_EQ(s.Foreground(20, 20), 12);
  // "ERROR!" in block letters from row 8, column 20: the E's top bar.
  EXPECT_EQ(s.At(8, 20).ch, '#');
  EXPECT_EQ(s.Background(8, 20), 4);
  EXPECT_TRUE(s.Blinking(8, 20));
  EXPECT_EQ(rig.console.Beeps(), 1);
  EXPECT_TRUE(rig.link.Sends().empty());  // nothing of it reaches the caller
}

TEST(LogError, AKeyCutsTheWaitShort) {
  TempDir dir;
  BbsRig rig;
  rig.console.PressKeyAfter(300, "x");
  EXPECT_THROW(rig.bbs.LogError(53, 1), DoorEnd);
  EXPECT_LT(rig.clock.WaitedMs(), 1000);
}

TEST(LogError, AFailureWhileLoggingStillEndsTheDoor) {
  TempDir dir;
  std::filesystem::create_directory("TESSLY.ERR");  // cannot be appended to
  BbsRig rig;
  EXPECT_THROW(rig.bbs.LogError(61, 5), DoorEnd);
}

TEST(DoorExit, LocalSaysReturningToDosAndWritesNothing) {
  TempDir dir;
  TempDir::Write("DOOR.SYS", "COM1:\r\n");
  BbsRig rig("DOOR.CFG LOCAL");
  EXPECT_THROW(rig.bbs.DoorExit(ExitMode::kGoodbye), DoorEnd);
  EXPECT_NE(rig.console.Cells().RowText(2).find("Returning you to DOS"), std::string::npos);
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), "COM1:\r\n");
}

TEST(DoorExit, GoodbyeForAnsiAndPlainCallersThenNoDropFileToWrite) {
  for (bool ansi : {true, false}) {
    TempDir dir;
    BbsRig rig;
    rig.caller.ansi = ansi;
    EXPECT_THROW(rig.bbs.DoorExit(ExitMode::kGoodbye), DoorEnd);
    const std::string sent = rig.link.SentText();
    if (ansi) {
      // Centred: 32 characters start at column 24, 39 at column 20; yellow
      // and light cyan around the title and the BBS name.
      EXPECT_NE(sent.find(";24f\x1b[1;33;40mThank you for using \x1b[0m\x1b[1;31;40mZandor Cards"),
                std::string::npos);
      EXPECT_NE(sent.find(";20f\x1b[1;36;40mPlease wait while \x1b[0m\x1b[1;35;40mThe Test BBS"),
                std::string::npos);
    } else {
      EXPECT_NE(sent.find(std::string(24, ' ') + "Thank you for using Zandor Cards\r\n"),
                std::string::npos);
      // 39 characters measured: 20.5 blanks round to the even 20.
      EXPECT_NE(sent.find(std::string(20, ' ') + "Please wait while The Test BBS reloads."),
                std::string::npos);
    }
    EXPECT_EQ(rig.link.Closes(), 1);
    EXPECT_NE(rig.console.Cells().RowText(20).find("Error writing System File!!"),
              std::string::npos);
  }
}

TEST(DoorExit, WriterThatFailsIsLoggedWithItsPlaceAndEndsOnce) {
  TempDir dir;
  std::filesystem::create_directory("node1");
  TempDir::Write("node1/DOOR.SYS", files::ReadAll(ZANDOR_FIXTURES_DIR "/drop/door31/DOOR.SYS"));
  TempDir::Write("door.cfg", "NODE1/DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
  support::FakePlatform fake;
  CallerInfo caller;
  Terminal term(fake.platform, caller);
  BbsLink bbs(term, "door.cfg");
  bbs.DoorStart();
  ASSERT_EQ(caller.dropFileType, 3);
  // The node directory goes away while the caller plays.
  std::filesystem::remove_all("node1");
  EXPECT_THROW(bbs.DoorExit(ExitMode::kSilent), DoorEnd);
  const std::string log = TempDir::Read("TESSLY.ERR");
  EXPECT_EQ(log.rfind("Tessaly: ERROR #  ", 0), 0u) << log;
  EXPECT_NE(log.find(" in Line 203  ON "), std::string::npos) << log;
  EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;
  EXPECT_NE(fake.console.Cells().RowText(20).find("  Aborting......."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("node1"));  // nothing recreated half-way
}

TEST(DoorExit, SilentExitSaysNoGoodbye) {
  TempDir dir;
  BbsRig rig;
  EXPECT_THROW(rig.bbs.DoorExit(ExitMode::kSilent), DoorEnd);
  EXPECT_EQ(rig.link.SentText().find("Thank you"), std::string::npos);
}

}  // namespace
}  // namespace zandor
