// A whole remote call through the door on every drop-file format the BBSes
// leave: the caller plays a hand for real over several minutes, and the
// BBS's files must come back byte for byte, except for the places the door
// owns, while the game keeps the caller under the name the drop file gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/rules/names.hpp"
#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "platform/screen_cells.hpp"
#include "record/number_text.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_shell.hpp"
#include "support/temp_dir.hpp"
#include "unit/bbs/drop_rig.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::FakePlatform;
using support::TempDir;
using testing_drop::FixturePath;
using testing_drop::WithLines;
using testing_drop::Word;

using FileMap = std::map<std::string, std::string>;  // path in the door dir -> bytes

// The BBS's node directory. PCBOARD.DAT names the users file relative to
// the directory the door runs in, so a fixture's sub-directories (the users
// file's MAIN) go there, and its top-level files into the node directory.
constexpr const char* kNodeDir = "node3";

std::vector<std::string> CopyFixture(const std::string& fixture, const std::string& nodeDir,
                                     const std::map<std::string, std::string>& renames = {}) {
  std::vector<std::string> dirs = {nodeDir};
  fs::create_directory(nodeDir);
  const fs::path from = FixturePath(fixture);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const std::string rel = LowerCase(fs::relative(entry.path(), from).string());
    const bool topLevel = rel.find('/') == std::string::npos;
    if (entry.is_directory()) {
      fs::create_directories(rel);
      if (topLevel) dirs.push_back(rel);
      continue;
    }
    if (!topLevel) {
      fs::copy_file(entry.path(), rel);
      continue;
    }
    const auto renamed = renames.find(rel);
    const std::string name = renamed == renames.end() ? rel : renamed->second;
    fs::copy_file(entry.path(), fs::path(nodeDir) / name);
  }
  return dirs;
}

// Every file under the given directories of the door directory.
FileMap FilesUnder(const std::vector<std::string>& dirs) {
  FileMap files;
  for (const std::string& dir : dirs) {
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.is_regular_file()) files[e.path().string()] = TempDir::Read(e.path().string());
    }
  }
  return files;
}

struct FileChange {
  std::string file;                   // as the BBS file lies in the door directory
  std::map<int, std::string> lines;   // text files: line number -> new line
  std::map<long, std::string> bytes;  // binary files: offset -> new bytes
};

FileMap Changed(FileMap files, const std::vector<FileChange>& changes) {
  for (const FileChange& change : changes) {
    std::string& bytes = files.at(change.file);
    if (!change.lines.empty()) bytes = WithLines(bytes, change.lines);
    for (const auto& [offset, part] : change.bytes) {
      bytes.replace(static_cast<std::size_t>(offset), part.size(), part);
    }
  }
  return files;
}

void ExpectSameFiles(const FileMap& after, const FileMap& expected) {
  // The same names (each file replaced under its own name, no temporary
  // file left beside it) and the same bytes.
  for (const auto& [name, bytes] : after) EXPECT_TRUE(expected.count(name)) << "new " << name;
  for (const auto& [name, bytes] : expected) {
    ASSERT_TRUE(after.count(name)) << "gone " << name;
    EXPECT_EQ(after.at(name), bytes) << name;
  }
}

// The door directory as shipped, with the first deck of day 12 already
// dealt, so the hand of the call is known: 5 of clubs and 6 of clubs, and
// the 5 of diamonds between them by card code.
void PrepareDoorDirectory() {
  fs::copy(ZANDOR_ASSETS_DIR, ".", fs::copy_options::recursive);
  fs::copy_file(std::string(ZANDOR_FIXTURES_DIR) + "/game/call/deck12.1", "deck12.1");
}

// The door's configuration: the drop file as a DOS sysop types its path,
// GTUSER.BBS's port and node where it needs them, one deck a day, 100 credits.
void WriteDoorConfig(const std::string& dropPath, const std::vector<std::string>& portAndNode) {
  std::vector<std::string> lines = {dropPath, "The Test BBS", "Sam", "Sysop"};
  lines.insert(lines.end(), portAndNode.begin(), portAndNode.end());
  for (const char* line : {"", "", "1", "100"}) lines.push_back(line);
  TempDir::Write("door.cfg", files::JoinLines(lines));
}

// The door's start, 14:05:09 on the fake clock, to its end about seven
// minutes later: no instructions, day 12 from the calendar, a wager of 5
// won (+80), Enter at the result, Q at the next wager, no other day, no
// look at the top ten. The status refresh at 14:12:00 is the last one, so
// the drop file gets seven minutes in the door.
void PlayOneHand(FakeLink& link) {
  link.TypeAfter(50'000, "n");    // 14:05:59
  link.TypeAfter(70'000, "12");   // 14:07:09
  link.TypeAfter(80'000, "5\r");  // 14:08:29
  link.TypeAfter(60'000, "\r");   // 14:09:29
  link.TypeAfter(60'000, "q\r");  // 14:10:29
  link.TypeAfter(60'000, "n");    // 14:11:29
  link.TypeAfter(40'000, "n");    // 14:12:09
}

// No environment: a sysop's PCBDAT or PCBNODE must not change a test.
void NoEnvironment(Door& door) {
  door.bbs.SetEnvironment([](const char*) { return std::string(); });
}

// What the caller's terminal showed when the first wager was asked for.
ScreenCells CallerScreenAtFirstWager(const FakeLink& link) {
  const std::string sent = link.SentText();
  const std::size_t wager = sent.find("Enter Wager (0-");
  ScreenCells screen;
  screen.Feed(std::string_view(sent).substr(0, wager));
  return screen;
}

struct FormatCall {
  const char* name;
  const char* fixture;
  const char* dropName;  // in the node directory, as the configuration spells it
  std::int16_t type;
  const char* callerName;
  std::vector<std::string> portAndNode;
  std::vector<FileChange> changes;  // every other BBS file comes back unchanged
};

// Seven minutes in the door from a time left of 59 leave 52; the call began
// at 14:02, so ten minutes were used by 14:12.
const std::string kNodeFile = std::string(kNodeDir) + "/";
const std::vector<FileChange> kPcboardSysChange = {
    {kNodeFile + "pcboard.sys", {}, {{8, "X"}, {54, Word(10)}, {109, Word(52)}}}};

std::vector<FileChange> UsersSysChanges(bool withAlias) {
  std::map<long, std::string> usersSys = {
      {39, "\x01"}, {134, "14:12 "}, {220, Word(75)}, {222, Word(34698)}};
  if (withAlias) usersSys[259] = "JQP" + std::string(23, ' ');
  return {kPcboardSysChange[0],
          {"main/users", {}, {{2 * 400 + 98, "Y"}}},  // expert mode from USERS.SYS
          {kNodeFile + "users.sys", {}, usersSys}};
}

// clang-format off
const FormatCall kCalls[] = {
    {"DoorSys52", "door52", "DOOR.SYS", kDropDoorSys, "JOHN Q PUBLIC", {},
     {{kNodeFile + "door.sys", {{18, "3120"}, {19, "52"}}, {}}}},
    {"DoorSys31", "door31", "DOOR.SYS", kDropDoorSys, "JOHN Q PUBLIC", {},
     {{kNodeFile + "door.sys", {{17, "01-02-94"}, {18, "3120"}, {19, "52"}, {32, ""}}, {}}}},
    {"Callinfo", "callinfo", "CALLINFO.BBS", kDropCallinfoBbs, "JOHN Q PUBLIC", {},
     {{kNodeFile + "callinfo.bbs", {{5, "52"}, {9, "10"}}, {}}}},
    {"Dorinfo", "dorinfo", "DORINFO1.DEF", kDropDorinfoDef, "JOHN PUBLIC", {},
     {{kNodeFile + "dorinfo1.def", {{12, " 52"}}, {}}}},
    {"Sfdoors", "sfdoors", "SFDOORS.DAT", kDropSfdoorsDat, "JOHN Q PUBLIC", {},
     {{kNodeFile + "sfdoors.dat", {{7, "52"}}, {}}}},
    {"Tribbs", "tribbs", "TRIBBS.SYS", kDropTribbsSys, "JOHN Q PUBLIC", {},
     {{kNodeFile + "tribbs.sys", {{7, "52"}}, {}}}},
    // The DOOR.SYS beside it is read, never written.
    {"Userinfo", "userinfo", "USERINFO.DAT", kDropUserinfoDat, "JOHN Q PUBLIC", {},
     {{kNodeFile + "userinfo.dat", {{8, "52"}}, {}}}},
    {"Gtuser", "gtuser", "GTUSER.BBS", kDropGtuserBbs, "JOHN Q PUBLIC", {"2", "5"}, {}},
    // Nothing is written back; the call runs on the socket it names.
    {"Door32", "door32", "DOOR32.SYS", kDropDoor32Sys, "JOHN Q PUBLIC", {}, {}},
    {"PcboardSys", "pcboard", "PCBOARD.SYS", kDropPcboardSys, "JOHN Q PUBLIC", {},
     kPcboardSysChange},
    {"UsersSys1500", "users-sys-1500", "USERS.SYS", kDropUsersSys, "JOHN Q PUBLIC", {},
     UsersSysChanges(true)},
    {"UsersSys1400", "users-sys-1400", "USERS.SYS", kDropUsersSys, "JOHN Q PUBLIC", {},
     UsersSysChanges(false)},
};
// clang-format on

void PrintTo(const FormatCall& t, std::ostream* os) { *os << t.name; }

class EveryFormat : public ::testing::TestWithParam<FormatCall> {};

TEST_P(EveryFormat, CallerPlaysAHandAndTheBbsGetsItsFilesBack) {
  const FormatCall& t = GetParam();
  TempDir dir;
  PrepareDoorDirectory();
  const std::vector<std::string> bbsDirs = CopyFixture(t.fixture, kNodeDir);
  const FileMap before = FilesUnder(bbsDirs);
  WriteDoorConfig(UpperCase(kNodeFile + t.dropName), t.portAndNode);

  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  // The telnet socket the DOOR32.SYS fixture names; no other format asks.
  fake.link.OfferHandle(HandleKind::kTelnet, 7);
  PlayOneHand(fake.link);
  Door door(fake.platform, "door.cfg");
  NoEnvironment(door);
  EXPECT_EQ(door.Run(), 0);

  EXPECT_EQ(door.caller.dropFileType, t.type);
  EXPECT_FALSE(door.caller.localMode);
  EXPECT_EQ(fake.link.Adopted(), t.type == kDropDoor32Sys);
  EXPECT_GE(fake.link.Opens(), 1);
  EXPECT_FALSE(fake.link.IsOpen());
  EXPECT_EQ(door.caller.fullName, t.callerName);
  EXPECT_FALSE(fs::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  ExpectSameFiles(FilesUnder(bbsDirs), Changed(before, t.changes));

  // The hand was played and the goodbye said, to the caller.
  const std::string sent = fake.link.SentText();
  EXPECT_NE(sent.find("Thank you for using "), std::string::npos);
  EXPECT_NE(sent.find("Enter Wager (0- 100):"), std::string::npos);
  EXPECT_EQ(door.game.state.monthTotal, 180);
  const ScreenCells atWager = CallerScreenAtFirstWager(fake.link);
  EXPECT_EQ(atWager.Text(2, 57, static_cast<int>(std::string(t.callerName).size())),
            ShownName(t.callerName));
  const std::string local = fake.console.Cells().RowText(20);
  EXPECT_EQ(local.find("Error writing System File!!"), std::string::npos) << local;

  // The game keeps the caller as the drop file names them: the register
  // as given, the top ten in the game's capitalisation.
  const std::string user = TempDir::Read("user.zdr");
  ASSERT_EQ(user.size(), 1500u);
  std::string name = t.callerName;
  EXPECT_EQ(user.substr(0, 30), name + std::string(20 - name.size(), ' ') + "03-12-1994");
  EXPECT_TRUE(files::Exists("player1.dat"));
  NameCase(name);
  const std::vector<std::string> topTen = files::ReadLines("ZDR.BUL");
  ASSERT_GE(topTen.size(), 2u);
  EXPECT_EQ(topTen[1], " 180 ," + name);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// Caller keys for a call of a little over a minute: no instructions, Q at
// the calendar, no top ten. The refresh at 14:06:00 gives one minute in
// the door.
void LeaveAfterAMinute(FakeLink& link) {
  link.TypeAfter(50'000, "n");    // 14:05:59
  link.TypeAfter(20'000, "q\r");  // 14:06:19
  link.TypeAfter(1'000, "n");     // 14:06:20
}

TEST(EveryFormatCall, DorinfoTenIsNodeTenAndGoesBackUnderItsOwnName) {
  TempDir dir;
  PrepareDoorDirectory();
  const std::vector<std::string> bbsDirs =
      CopyFixture("dorinfo", "node10", {{"dorinfo1.def", "dorinfo10.def"}});
  const FileMap before = FilesUnder(bbsDirs);
  WriteDoorConfig("NODE10\\DORINFO10.DEF", {});
  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  LeaveAfterAMinute(fake.link);
  Door door(fake.platform, "door.cfg");
  NoEnvironment(door);
  EXPECT_EQ(door.Run(), 0);

  EXPECT_EQ(door.caller.dropFileType, kDropDorinfoDef);
  EXPECT_EQ(door.caller.nodeNumber, 10);
  EXPECT_FALSE(fs::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  ExpectSameFiles(FilesUnder(bbsDirs),
                  Changed(before, {{"node10/dorinfo10.def", {{12, " 58"}}, {}}}));
}

TEST(EveryFormatCall, CallAcrossMidnightGivesBackTheMinutesInTheDoor) {
  TempDir dir;
  PrepareDoorDirectory();
  const std::vector<std::string> bbsDirs = CopyFixture("door52", kNodeDir);
  const FileMap before = FilesUnder(bbsDirs);
  WriteDoorConfig("NODE3/DOOR.SYS", {});
  FakePlatform fake;
  fake.clock.Set(LocalTime{1994, 3, 12, 23, 58, 30, 0});
  fake.link.AnswerCursorRequests(true);
  fake.link.TypeAfter(50'000, "n");    // 23:59:20
  fake.link.TypeAfter(60'000, "q\r");  // 00:00:20
  fake.link.TypeAfter(50'000, "n");    // 00:01:10
  Door door(fake.platform, "door.cfg");
  NoEnvironment(door);
  EXPECT_EQ(door.Run(), 0);

  // 23:58 to 00:01 are three minutes, not a day gone.
  EXPECT_FALSE(fs::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  ExpectSameFiles(FilesUnder(bbsDirs), Changed(before, {{"node3/door.sys", {{18, "3360"}, {19, "56"}}, {}}}));
}

// The sysop goes to the shell during the call and removes a file of the
// BBS's; the caller then leaves the calendar with Q.
struct VanishingRig {
  FakePlatform fake;
  FakeShell shell{fake.clock, 5'000};
  Platform platform{fake.clock, fake.console, fake.link, nullptr, &shell};

  explicit VanishingRig(const std::string& file) {
    shell.duringRun = [file] { fs::remove(file); };
    fake.link.AnswerCursorRequests(true);
    fake.link.TypeAfter(10'000, "n");                           // 14:05:19, no instructions
    fake.console.PressKeyAfter(30'000, keys::Scan(keys::kF5));  // 14:05:39, at the calendar
    fake.link.TypeAfter(40'000, "\r");                          // 14:05:59, after "I'm back"
    fake.link.TypeAfter(20'000, "q\r");                         // 14:06:19
    fake.link.TypeAfter(1'000, "n");                            // 14:06:20
  }
};

TEST(EveryFormatCall, TextDropFileGoneDuringTheCallIsWrittenAgainWhole) {
  TempDir dir;
  PrepareDoorDirectory();
  const std::vector<std::string> bbsDirs = CopyFixture("door52", kNodeDir);
  const FileMap before = FilesUnder(bbsDirs);
  WriteDoorConfig("NODE3\\DOOR.SYS", {});
  VanishingRig rig("node3/door.sys");
  Door door(rig.platform, "door.cfg");
  NoEnvironment(door);
  EXPECT_EQ(door.Run(), 0);
  EXPECT_EQ(rig.shell.Runs(), 1);

  // Nothing was left to keep: the door writes the whole file it read, and
  // says nothing is wrong.
  const FileMap after = FilesUnder(bbsDirs);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(LowerCase(after.begin()->first), "node3/door.sys");
  EXPECT_EQ(after.begin()->second, WithLines(before.at("node3/door.sys"), {{18, "3480"}, {19, "58"}}));
  EXPECT_FALSE(fs::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += rig.fake.console.Cells().RowText(row) + "\n";
  EXPECT_EQ(screen.find("Error writing System File!!"), std::string::npos) << screen;
  EXPECT_NE(rig.fake.link.SentText().find("Thank you for using "), std::string::npos);
}

// Written back under the configured spelling, a drop file that vanished
// would sit as DOOR.SYS beside the BBS's next door.sys and, being the exact
// spelling, be what the next call reads.
TEST(EveryFormatCall, NextCallAfterAVanishedDropFileReadsTheBbsNewOne) {
  TempDir dir;
  PrepareDoorDirectory();
  CopyFixture("door52", kNodeDir);
  WriteDoorConfig("NODE3\\DOOR.SYS", {});
  {
    VanishingRig rig("node3/door.sys");
    Door door(rig.platform, "door.cfg");
    NoEnvironment(door);
    EXPECT_EQ(door.Run(), 0);
  }
  const std::string fixture = TempDir::Read(FixturePath("door52/DOOR.SYS"));
  TempDir::Write("node3/door.sys", WithLines(fixture, {{10, "MARY SMITH"}}));
  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  LeaveAfterAMinute(fake.link);
  Door door(fake.platform, "door.cfg");
  NoEnvironment(door);
  EXPECT_EQ(door.Run(), 0);
  EXPECT_EQ(door.caller.fullName, "MARY SMITH");
}

TEST(EveryFormatCall, UsersFileGoneDuringTheCallIsLoggedAndNothingIsWritten) {
  TempDir dir;
  PrepareDoorDirectory();
  const std::vector<std::string> bbsDirs = CopyFixture("pcboard", kNodeDir);
  FileMap expected = FilesUnder(bbsDirs);
  expected.erase("main/users");
  WriteDoorConfig("NODE3\\PCBOARD.SYS", {});
  VanishingRig rig("main/users");
  Door door(rig.platform, "door.cfg");
  NoEnvironment(door);
  EXPECT_EQ(door.Run(), 0);
  EXPECT_EQ(rig.shell.Runs(), 1);

  // A users file of one record would be a new user base for the BBS: the
  // failure is logged instead, and PCBOARD.SYS stays as the BBS left it.
  ExpectSameFiles(FilesUnder(bbsDirs), expected);
  EXPECT_NE(rig.fake.console.Cells().RowText(20).find("File not found"), std::string::npos);
  const std::string log = TempDir::Read("TESSLY.ERR");
  EXPECT_EQ(log.rfind("Tessaly: ERROR #  53  in Line " +
                          std::to_string(kPlaceWriteBase + kDropPcboardSys) + "  ON 03-12-1994 AT ",
                      0),
            0u)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

}  // namespace
}  // namespace zandor
