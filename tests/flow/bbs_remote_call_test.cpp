#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::TempDir;

void CopyAssets() {
  std::filesystem::copy(
      ZANDOR_ASSETS_DIR, ".",
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

std::string Crlf(const std::vector<std::string>& lines) { return files::JoinLines(lines); }

// A full DOOR.SYS as a BBS of the 52-line kind leaves it, in the form the
// door writes back, so that only what the call changed may differ.
std::vector<std::string> DoorSysLines() {
  // clang-format off
  return {"COM1:", "38400", "8", "2", "115200", "Y", "N", "N", "N", "JOHN Q PUBLIC",
          "SPRINGFIELD", "217-555-1212", "217-555-1313", "SECRET", "100", "42", "03-11-94",
          "2700", "45", "GR", "23", "N", "1,2,3", "1", "12-31-99", "7", "Z", "3", "11", "120",
          "9999", "01-01-70", "C:\\BBS\\", "C:\\BBS\\GEN\\", "SAM SYSOP", "JQP", "00:00",
          "Y", "Y", "Y", "7", "0", "03-10-94", "13:55", "21:30", "999", "0", "100", "200",
          "A comment", "4", "12"};
  // clang-format on
}

// A caller's files for the 12th: the DOOR.SYS, a configuration of one deck a
// day, and the day's first deck as another caller dealt it (hand 1 pays 16
// to 1).
void PrepareTheTwelfth(const std::vector<std::string>& doorSys) {
  CopyAssets();
  TempDir::Write("DOOR.SYS", Crlf(doorSys));
  TempDir::Write("door.cfg",
                 Crlf({"DOOR.SYS", "The Test BBS", "Sam", "Sysop", "", "", "1", "100"}));
  std::filesystem::copy_file(std::string(ZANDOR_FIXTURES_DIR) + "/game/call/deck12.1",
                             "deck12.1");
}

// What the caller saw, without the door's own colour and cursor sequences.
std::string WithoutSequences(const std::string& sent) {
  std::string shown;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] != '\x1b' || i + 1 == sent.size() || sent[i + 1] != '[') {
      shown += sent[i];
      continue;
    }
    for (i += 2; i < sent.size() && (sent[i] < 0x40 || sent[i] > 0x7e); ++i) {
    }
  }
  return shown;
}

void WriteDoorConfig(const std::string& dropPath) {
  TempDir::Write("door.cfg",
                 Crlf({dropPath, " The Test BBS ", "Sam", "Sysop", "", "", "4", "250"}));
}

// The shortest call through the game: no instructions, Q at the calendar,
// and no look at the top ten. The first key comes after firstKeyMs.
void LeaveAtOnce(FakeLink& link, std::int64_t firstKeyMs) {
  link.TypeAfter(firstKeyMs, "n");
  link.TypeAfter(500, "q\r");
  link.TypeAfter(500, "n");
}

std::string Screen(const ScreenCells& s) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += s.RowText(row) + "\n";
  return text;
}

TEST(RemoteCall, DoorSysCallerPlaysAndGetsTheTimeLeftBack) {
  TempDir dir;
  CopyAssets();
  std::filesystem::create_directory("node2");
  TempDir::Write("node2/door.sys", Crlf(DoorSysLines()));
  WriteDoorConfig("node%PCBNODE%/DOOR.SYS");
  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  LeaveAtOnce(fake.link, 180'000);  // three minutes on the opening screen
  Door door(fake.platform, "door.cfg");
  door.bbs.SetEnvironment([](const char* name) {
    return std::string(name) == "PCBNODE" ? std::string("2") : std::string();
  });
  EXPECT_EQ(door.Run(), 0);

  const CallerInfo& c = door.caller;
  EXPECT_EQ(c.dropFilePath, "node2/DOOR.SYS");
  EXPECT_EQ(c.dropFileType, 3);
  EXPECT_EQ(c.bbsName, "The Test BBS");
  EXPECT_EQ(c.sysopName, "Sam Sysop");
  EXPECT_EQ(c.firstName, "JOHN");
  EXPECT_FALSE(c.localMode);
  EXPECT_TRUE(c.ansi);
  EXPECT_EQ(door.game.settings.deckLimit, 4);
  EXPECT_EQ(door.game.settings.startCredits, 250);

  // The line was opened on the port DOOR.SYS named, the way the BBS left it
  // (and again by the idle re-opens), and closed on the way out.
  EXPECT_GE(fake.link.Opens(), 1);
  EXPECT_EQ(fake.link.lastPort, 1);
  EXPECT_FALSE(fake.link.lastFossil);
  EXPECT_EQ(fake.link.lastFlowControl, 3);
  EXPECT_EQ(fake.link.Closes(), fake.link.Opens());
  EXPECT_FALSE(fake.link.IsOpen());

  const std::string sent = fake.link.SentText();
  // The ANSI check was answered the first time: the next request is the
  // character-set probe's.
  EXPECT_EQ(sent.find("\x1b[6n", sent.find("\x1b[6n") + 1), sent.find("\x1b" "7\x1b[6n") + 2);
  EXPECT_NE(sent.find("Select the day you wish to play"), std::string::npos);
  EXPECT_NE(sent.find("Thank you for using "), std::string::npos);
  EXPECT_NE(sent.find("The Test BBS"), std::string::npos);

  // Started at 14:05, left at 14:08: 45 minutes less the three in the door,
  // in minutes and in seconds.
  std::vector<std::string> expected = DoorSysLines();
  expected[17] = "2520";
  expected[18] = "42";
  EXPECT_EQ(TempDir::Read("node2/door.sys"), Crlf(expected));
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR"));
}

// A caller types as callers do: the day and Enter, though two digits are the
// whole answer; and a terminal's late answer to the ANSI check comes in while
// the wager is asked. Neither may play a hand the caller did not ask for.
TEST(RemoteCall, TheDayWithEnterAndALateCursorReportPlayOnlyTheCallersWager) {
  TempDir dir;
  PrepareTheTwelfth(DoorSysLines());
  FakePlatform fake;  // the 12th
  fake.link.ReadAsTerminal();
  fake.link.AnswerCursorRequests(true);
  fake.link.TypeAfter(5000, "n");            // no instructions
  fake.link.TypeAfter(2000, "12\r");         // today, with Enter
  fake.link.TypeAfter(3000, "\x1b[12;40R");  // at the wager
  fake.link.TypeAfter(500, "5\r");           // hand 1: +80
  fake.link.TypeAfter(1000, "\r");           // the pause
  fake.link.TypeAfter(1000, "q\r");          // quit at hand 2
  fake.link.TypeAfter(1000, "n");            // no other day
  fake.link.TypeAfter(1000, "n");            // no top ten
  Door door(fake.platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);

  EXPECT_TRUE(door.caller.ansi);  // the report the check asked for still counts
  EXPECT_EQ(door.game.state.monthTotal, 180);
  const std::string shown = WithoutSequences(fake.link.SentText());
  EXPECT_EQ(shown.find("12;40R"), std::string::npos);
  EXPECT_NE(shown.find("Thank you for using "), std::string::npos);
}

// A BBS that lets a caller be called anything: 200 bytes of letters, UTF-8
// and control bytes. Every screen, bulletin, web page and the sysop's status
// row shows the name cut to its field, and every layout keeps its width.
TEST(RemoteCall, AVeryLongNameFitsEveryField) {
  TempDir dir;
  std::string name = "ANNA\x1b[2J LEE Zo\xc3\xab\x07\x7f";
  while (name.size() < 200) name += "VERYLONGNAME ";
  std::vector<std::string> lines = DoorSysLines();
  lines[9] = name.substr(0, 200);
  PrepareTheTwelfth(lines);
  FakePlatform fake;  // the 12th
  fake.link.ReadAsTerminal();
  fake.link.AnswerCursorRequests(true);
  fake.link.TypeAfter(5000, "n");     // no instructions
  fake.link.TypeAfter(2000, "12\r");  // today
  fake.link.TypeAfter(2000, "5\r");   // hand 1: +80
  fake.link.TypeAfter(1000, "\r");    // the pause
  fake.link.TypeAfter(1000, "q\r");   // quit at hand 2
  fake.link.TypeAfter(1000, "n");     // no other day
  fake.link.TypeAfter(1000, "y");     // the top ten
  fake.link.TypeAfter(1000, "\r");
  Door door(fake.platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR"));

  const std::string fitted = "Anna [2J Lee Zo\xc3\xab  V";  // 20 columns, as the register keeps it
  for (const char* file : {"ZDR.BLT", "ZDR.BUL", "ZDR.HTM", "score.fil"}) {
    EXPECT_NE(UpperCase(TempDir::Read(file)).find("ANNA [2J LEE"), std::string::npos) << file;
    EXPECT_EQ(TempDir::Read(file).find("VERYLONG"), std::string::npos) << file;
  }
  const std::vector<std::string> bulletin = files::ReadLines("ZDR.BLT");
  ASSERT_EQ(bulletin.size(), 14u);
  for (const std::string& line : bulletin) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(bulletin[3].substr(10, 24), " 1. " + fitted);
  EXPECT_EQ(bulletin[3].substr(56), "       180");  // the score where the layout has it
  // ZDRG.BLT: the same columns once its cursor moves are counted.
  const std::vector<std::string> ansi = files::ReadLines("ZDRG.BLT");
  ASSERT_EQ(ansi.size(), 14u);
  EXPECT_NE(ansi[3].find(fitted + "\x1b[1;31;40m\x1b[25C       180"), std::string::npos) << ansi[3];

  // The caller's top ten: one row a place, the score in its columns.
  const std::string shown = WithoutSequences(fake.link.SentText());
  const std::size_t first = shown.find(" 1. Anna");
  ASSERT_NE(first, std::string::npos);
  const std::size_t from = shown.rfind("\r\n", first) + 2;
  const std::string place = shown.substr(from, shown.find("\r\n", first) - from);
  EXPECT_EQ(place, std::string(10, ' ') + " 1. " + fitted + std::string(22, ' ') + "       180");

  // The sysop's status row: the name cut, the title whole at its place,
  // the minutes and the clock where they belong.
  const std::string status = fake.console.Cells().RowText(24);
  EXPECT_NE(status.find(") ANNA [2J LEE Zo"), std::string::npos) << status;
  EXPECT_EQ(status.find("VERYLONG"), std::string::npos) << status;
  const std::string title = door.caller.doorTitle + door.caller.doorVersion;
  const std::size_t titleAt = status.find(title);
  ASSERT_NE(titleAt, std::string::npos) << status;
  EXPECT_LT(titleAt + title.size(), 70u) << status;
  const std::string clock = status.substr(74, 5);  // columns 75 to 79: hh:mm
  EXPECT_TRUE(clock.size() == 5 && std::isdigit(static_cast<unsigned char>(clock[0])) &&
              clock[2] == ':' && std::isdigit(static_cast<unsigned char>(clock[4])))
      << status;
}

TEST(RemoteCall, LinuxPathsAreOnlyPathsAndFoundWhateverTheirCase) {
  TempDir dir;
  CopyAssets();
  const std::filesystem::path doorDir = dir.path() / "usr/local/fdoors";
  std::filesystem::create_directories(doorDir);
  TempDir::Write((doorDir / "door.sys").string(), Crlf(DoorSysLines()));
  const std::string dropPath = (doorDir / "door.sys").string();
  TempDir::Write((doorDir / "zandor.cfg").string(),
                 Crlf({dropPath, "BBS", "Sam", "Sysop", "", "", "3", "100"}));
  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  LeaveAtOnce(fake.link, 10'000);
  Door door(fake.platform, (doorDir / "zandor.cfg").string() + " /5");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_FALSE(door.caller.localMode);
  EXPECT_FALSE(door.caller.useFossil);
  EXPECT_EQ(door.caller.irq, 5);
  EXPECT_GE(fake.link.Opens(), 1);
  std::vector<std::string> expected = DoorSysLines();
  expected[18] = "45";
  EXPECT_EQ(TempDir::Read((doorDir / "door.sys").string()), Crlf(expected));
}

TEST(RemoteCall, CallerWithoutAnsiDeclinesAndTheDropFileStillGoesBack) {
  TempDir dir;
  CopyAssets();
  TempDir::Write("DOOR.SYS", Crlf(DoorSysLines()));
  WriteDoorConfig("door.sys");
  FakePlatform fake;
  fake.link.TypeAfter(6000, "n");  // after both cursor requests went unanswered
  Door door(fake.platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);

  const std::string sent = fake.link.SentText();
  EXPECT_NE(sent.find("\x1b[6n"), sent.rfind("\x1b[6n"));  // two requests
  EXPECT_NE(sent.find("This Door requires ANSI.SYS compatibility!"), std::string::npos);
  EXPECT_NE(sent.find("Returning you to the BBS"), std::string::npos);
  // Plain goodbye for a terminal that never answered.
  EXPECT_NE(sent.find(std::string(24, ' ') + "Thank you for using Zandor Cards"),
            std::string::npos);
  std::vector<std::string> expected = DoorSysLines();
  expected[18] = "45";
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), Crlf(expected));
}

TEST(RemoteCall, HangUpDuringTheCallStillGivesTheDropFileBack) {
  TempDir dir;
  CopyAssets();
  TempDir::Write("DOOR.SYS", Crlf(DoorSysLines()));
  WriteDoorConfig("DOOR.SYS");
  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  fake.link.DropCarrierAfterSends(3);  // gone while the opening screen is sent
  Door door(fake.platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_NE(Screen(fake.console.Cells()).find("Carrier lost"), std::string::npos);
  EXPECT_EQ(fake.link.SentText().find("Thank you"), std::string::npos);
  std::vector<std::string> expected = DoorSysLines();
  expected[18] = "45";
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), Crlf(expected));
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR"));
}

TEST(RemoteCall, DropFileSayingCom0RunsLocallyWithoutOpeningALine) {
  TempDir dir;
  CopyAssets();
  std::vector<std::string> lines = DoorSysLines();
  lines[0] = "COM0:";
  TempDir::Write("DOOR.SYS", Crlf(lines));
  WriteDoorConfig("DOOR.SYS");
  FakePlatform fake;
  for (const char* key : {"n", "q", "\r", "n"}) fake.console.PressKeyAfter(500, key);
  Door door(fake.platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_TRUE(door.caller.localMode);
  EXPECT_EQ(fake.link.Opens(), 0);
  EXPECT_TRUE(fake.link.Sends().empty());
  // Not started with LOCAL: the BBS still gets its file back.
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), Crlf(lines));
  EXPECT_EQ(Screen(fake.console.Cells()).find("Returning you to DOS"), std::string::npos);
}

// With "/FD" the caller is on standard input/output whatever port the drop
// file names: one that says local logon (port 0, or a local speed) still
// plays there, keys read from that line, and goes back as the BBS wrote it.
TEST(RemoteCall, DropFileSayingLocalPlaysOnStandardInputOutputUnderFd) {
  struct Case {
    const char* fixture;  // under tests/fixtures/drop
    const char* file;
    int line;  // 1-based line made to say local logon
    const char* local;
    const char* back;  // that line as written back
  };
  const Case cases[] = {
      {"door52", "DOOR.SYS", 1, "COM0:", "COM0:"},
      {"door52", "DOOR.SYS", 1, "LOCAL", "COM0:"},  // read as COM0:, and so written
      {"dorinfo", "DORINFO1.DEF", 4, "COM0", "COM0"},
      {"sfdoors", "SFDOORS.DAT", 5, "0", "0"},
      {"tribbs", "TRIBBS.SYS", 13, "0", "0"},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.file) + " line " + std::to_string(c.line) + " " +
                             c.local;
    TempDir dir;
    CopyAssets();
    std::vector<std::string> lines = files::SplitLines(
        TempDir::Read(std::string(ZANDOR_FIXTURES_DIR) + "/drop/" + c.fixture + "/" + c.file));
    lines[static_cast<std::size_t>(c.line - 1)] = c.local;
    TempDir::Write(c.file, Crlf(lines));
    WriteDoorConfig(c.file);
    FakePlatform fake;
    fake.link.AnswerCursorRequests(true);
    LeaveAtOnce(fake.link, 10'000);
    Door door(fake.platform, "door.cfg /FD");
    EXPECT_EQ(door.Run(), 0) << name;
    EXPECT_FALSE(door.caller.localMode) << name;
    // The status line says what the BBS said.
    EXPECT_EQ(door.caller.baudRate.Text(), "LOCAL") << name;
    EXPECT_TRUE(fake.link.lastFossil) << name;
    const std::string sent = fake.link.SentText();
    EXPECT_NE(sent.find("Select the day you wish to play:"), std::string::npos) << name;
    EXPECT_NE(sent.find("Thank you for using"), std::string::npos) << name;  // Q was read
    EXPECT_LT(fake.clock.WaitedMs(), 60'000) << name;  // no idle limit ended it
    const std::vector<std::string> back = files::SplitLines(TempDir::Read(c.file));
    ASSERT_GE(back.size(), static_cast<std::size_t>(c.line)) << name;
    EXPECT_EQ(back[static_cast<std::size_t>(c.line - 1)], c.back) << name;
    EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR")) << name;
  }
}

// The same local logon with nothing on standard input/output (a sysop who
// starts the door by hand): the call stays on the local screen.
TEST(RemoteCall, DropFileSayingLocalWithoutAConnectionStaysLocalUnderFd) {
  TempDir dir;
  CopyAssets();
  std::vector<std::string> lines = DoorSysLines();
  lines[0] = "COM0:";
  TempDir::Write("DOOR.SYS", Crlf(lines));
  WriteDoorConfig("DOOR.SYS");
  FakePlatform fake;
  fake.link.SetOpenStatus(0);  // standard input/output is no connection
  for (const char* key : {"n", "q", "\r", "n"}) fake.console.PressKeyAfter(500, key);
  Door door(fake.platform, "door.cfg /FD");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_TRUE(door.caller.localMode);
  EXPECT_NE(Screen(fake.console.Cells()).find("Please wait while The Test BBS reloads."),
            std::string::npos);
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), Crlf(lines));
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR"));
}

TEST(RemoteCall, GtuserTakesPortAndNodeFromTheConfigurationAndWritesNothingBack) {
  TempDir dir;
  CopyAssets();
  const std::string gtuser = "A JOHN PUBLIC X 2400 ANSI 03-11-94 60 90 14:00\r\n";
  TempDir::Write("GTUSER.BBS", gtuser);
  TempDir::Write("door.cfg",
                 Crlf({"GTUSER.BBS", "GT BBS", "Sam", "Sysop", "2", "5", "", "", "6", "300"}));
  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  LeaveAtOnce(fake.link, 10'000);
  Door door(fake.platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_EQ(door.caller.dropFileType, 9);
  EXPECT_EQ(door.caller.comPort, 2);
  EXPECT_EQ(door.caller.nodeNumber, 5);
  EXPECT_EQ(fake.link.lastPort, 2);
  EXPECT_EQ(door.game.settings.deckLimit, 6);
  EXPECT_EQ(door.game.settings.startCredits, 300);
  EXPECT_EQ(TempDir::Read("GTUSER.BBS"), gtuser);
  const std::string screen = Screen(fake.console.Cells());
  EXPECT_EQ(screen.find("Error writing System File!!"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zandor
