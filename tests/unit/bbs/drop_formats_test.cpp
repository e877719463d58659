// Every format read from a fixture shaped as its BBS writes it, then written
// back after a call: the files must come back byte for byte, except for the
// places the door owns.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "unit/bbs/drop_rig.hpp"

namespace zandor {
namespace {

using testing_drop::DropRig;
using testing_drop::WithLines;
using testing_drop::Word;

struct FileChange {
  std::string file;
  std::map<int, std::string> lines;   // text files: line number -> new line
  std::map<long, std::string> bytes;  // binary files: offset -> new bytes
};

struct RoundTrip {
  const char* name;
  const char* fixture;
  const char* dropName;
  std::int16_t type;
  std::function<void(const CallerInfo&, const DropRig&)> check;
  std::vector<FileChange> changes;  // every other file comes back unchanged
};

std::string Blanked(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

const RoundTrip kRoundTrips[] = {
    {"DoorSys52",
     "door52",
     "DOOR.SYS",
     kDropDoorSys,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(d.KeptLine(1), "COM2:");
       EXPECT_EQ(c.comPort, 2);
       EXPECT_EQ(c.baudRate.Text(), "38400");
       EXPECT_FALSE(c.localMode);
       EXPECT_EQ(c.nodeNumber, 3);
       EXPECT_TRUE(c.localDisplay);
       EXPECT_FALSE(c.printerOn);
       EXPECT_TRUE(c.callerAlarm);
       EXPECT_EQ(c.fullName, "JOHN Q PUBLIC");
       EXPECT_EQ(c.securityLevel, 110);
       EXPECT_EQ(c.timesOn, 42);
       EXPECT_EQ(c.lastCallDate, "12-24-93");
       EXPECT_EQ(c.timeLeft, 59);
       EXPECT_TRUE(c.colour);
       EXPECT_EQ(c.userRecord, 17);
       EXPECT_EQ(d.KeptLine(33), "C:\\BBS\\MAIN\\");
       EXPECT_EQ(d.KeptLine(36), "JQP");
       EXPECT_TRUE(c.errorCorrected);
       EXPECT_EQ(c.logonTime, "14:02");
       EXPECT_EQ(c.logonMinute, 14 * 60 + 2);
       EXPECT_EQ(d.KeptLine(48), "300");
       EXPECT_EQ(d.KeptLine(52), "12");
     },
     {{"DOOR.SYS", {{18, "2700"}, {19, "45"}}, {}}}},
    // Every line the BBS wrote comes back, however the directory lines are
    // filled, and so do lines of its own after line 52.
    {"DoorSysWithoutGenDir",
     "door52-no-gen-dir",
     "DOOR.SYS",
     kDropDoorSys,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(c.timeLeft, 256);
       EXPECT_EQ(d.KeptLine(34), "");
       EXPECT_EQ(d.KeptLine(35), "Jane Sysop");
     },
     {{"DOOR.SYS", {{18, "2700"}, {19, "45"}}, {}}}},
    {"DoorSysWithoutMainDir",
     "door34-no-main-dir",
     "DOOR.SYS",
     kDropDoorSys,
     [](const CallerInfo&, const DropRig& d) {
       EXPECT_EQ(d.KeptLine(33), "");
       EXPECT_EQ(d.KeptLine(34), "C:\\BBS\\GEN\\");
     },
     {{"DOOR.SYS", {{18, "2700"}, {19, "45"}}, {}}}},
    {"DoorSysLongerThan52",
     "door-longer",
     "DOOR.SYS",
     kDropDoorSys,
     [](const CallerInfo&, const DropRig& d) { EXPECT_EQ(d.KeptLine(52), "12"); },
     {{"DOOR.SYS", {{18, "2700"}, {19, "45"}}, {}}}},
    // The old short form goes back with the birth-date line it never had.
    {"DoorSys31",
     "door31",
     "DOOR.SYS",
     kDropDoorSys,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(c.comPort, 1);
       EXPECT_EQ(c.baudRate.Text(), "2400");
       EXPECT_EQ(c.lastCallDate, "01-02-94");
       EXPECT_EQ(d.KeptLine(31), "2048");
       EXPECT_EQ(d.KeptLine(33), "");
       EXPECT_EQ(c.logonTime, "14:05");
       EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
     },
     {{"DOOR.SYS", {{17, "01-02-94"}, {18, "2700"}, {19, "45"}, {32, ""}}, {}}}},
    {"Callinfo",
     "callinfo",
     "CALLINFO.BBS",
     kDropCallinfoBbs,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(c.baudRate.Text(), "9600");
       EXPECT_TRUE(c.colour);
       EXPECT_EQ(c.logonTime, "14:02");
       EXPECT_EQ(c.logonMinute, 14 * 60 + 2);
       EXPECT_EQ(c.lastCallDate, "12-24-93");
       EXPECT_EQ(c.comPort, 1);
       EXPECT_FALSE(c.localMode);
       EXPECT_EQ(c.lockedRate.Text(), "19200");
       EXPECT_TRUE(c.errorCorrected);
       EXPECT_EQ(c.nodeNumber, 2);
       EXPECT_TRUE(c.localDisplay);
       EXPECT_EQ(d.KeptLine(16), "2048");
       EXPECT_EQ(c.timesOn, 42);
     },
     {{"CALLINFO.BBS", {{5, "45"}, {9, "33"}}, {}}}},
    {"Dorinfo",
     "dorinfo",
     "DORINFO1.DEF",
     kDropDorinfoDef,
     [](const CallerInfo& c, const DropRig&) {
       EXPECT_EQ(c.comPort, 2);
       EXPECT_FALSE(c.localMode);
       EXPECT_EQ(c.baudRate.Text(), "2400");
       EXPECT_EQ(c.lockedRate.Text(), "2400");
       EXPECT_EQ(c.fullName, "JOHN PUBLIC");
       EXPECT_TRUE(c.colour);
       EXPECT_EQ(c.securityLevel, 110);
       EXPECT_EQ(c.timeLeft, 59);
       EXPECT_EQ(c.nodeNumber, 1);
       EXPECT_EQ(c.timesOn, 1);
       EXPECT_EQ(c.lastCallDate, "01-01-80");
       EXPECT_EQ(c.logonTime, "14:05");
       EXPECT_TRUE(c.localDisplay);
     },
     {{"DORINFO1.DEF", {{12, " 45"}}, {}}}},
    {"DorinfoOfThirteenLines",
     "dorinfo13",
     "DORINFO1.DEF",
     kDropDorinfoDef,
     [](const CallerInfo&, const DropRig& d) { EXPECT_EQ(d.KeptLine(13), ""); },
     {{"DORINFO1.DEF", {{12, " 45"}}, {}}}},
    {"Sfdoors",
     "sfdoors",
     "SFDOORS.DAT",
     kDropSfdoorsDat,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(c.fullName, "JOHN Q PUBLIC");
       EXPECT_EQ(c.baudRate.Text(), "9600");
       EXPECT_EQ(c.comPort, 2);
       EXPECT_TRUE(c.ansi);
       EXPECT_TRUE(c.colour);
       EXPECT_TRUE(c.errorCorrected);
       EXPECT_EQ(c.logonTime, "14:2");  // the seconds of the line, no leading zeros
       EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
       EXPECT_EQ(c.lastCallDate, "03-12-94");
       EXPECT_EQ(d.KeptLine(14), "60");
       EXPECT_EQ(c.nodeNumber, 1);
       EXPECT_EQ(d.KeptLine(33), "");  // Spitfire writes 32 lines, and gets 32 back
     },
     {{"SFDOORS.DAT", {{7, "45"}}, {}}}},
    {"Tribbs",
     "tribbs",
     "TRIBBS.SYS",
     kDropTribbsSys,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(c.firstName, "JOHN");
       EXPECT_TRUE(c.ansi);
       EXPECT_EQ(c.baudRate.Text(), "9600");
       EXPECT_EQ(c.lockedRate.Text(), "38400");
       EXPECT_TRUE(c.errorCorrected);
       EXPECT_EQ(c.sysopName, "JANE SYSOP");
       EXPECT_EQ(c.sysopFirstName, "JANE");
       EXPECT_EQ(c.sysopLastName, "SYSOP");
       EXPECT_EQ(d.KeptLine(17), "THE TEST BBS");
     },
     {{"TRIBBS.SYS", {{7, "45"}}, {}}}},
    // USERINFO.DAT is read over the DOOR.SYS beside it; only it is written.
    {"Userinfo",
     "userinfo",
     "USERINFO.DAT",
     kDropUserinfoDat,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(c.dropFileType, kDropUserinfoDat);
       EXPECT_TRUE(c.dropFilePath.ends_with("USERINFO.DAT"));
       EXPECT_EQ(c.baudRate.Text(), "9600");  // USERINFO.DAT
       EXPECT_EQ(c.comPort, 2);        // DOOR.SYS
       EXPECT_EQ(c.securityLevel, 110);  // DOOR.SYS
       EXPECT_EQ(d.KeptLine(10), "3");   // USERINFO.DAT's lines are the ones kept
       EXPECT_EQ(c.logonTime, "14:02");
       EXPECT_EQ(d.KeptLine(19), "12/20/93");
     },
     {{"USERINFO.DAT", {{8, "45"}}, {}}}},
    {"Gtuser",
     "gtuser",
     "GTUSER.BBS",
     kDropGtuserBbs,
     [](const CallerInfo& c, const DropRig&) {
       EXPECT_EQ(c.securityLevel, 52);
       EXPECT_EQ(c.firstName, "JOHN");
       EXPECT_EQ(c.lastName, "Q PUBLIC");
       EXPECT_EQ(c.fullName, "JOHN Q PUBLIC");
       EXPECT_EQ(c.lockedRate.Text(), "19200");
       EXPECT_EQ(c.baudRate.Text(), "9600");
       EXPECT_TRUE(c.colour);
       EXPECT_EQ(c.lastCallDate, "12/24/93");
       EXPECT_EQ(c.timeLeft, 56);  // 59 allowed, 3 minutes since the 14:02 logon
     },
     {}},
    // Nothing goes back: the BBS keeps its own account of the call.
    {"Door32",
     "door32",
     "DOOR32.SYS",
     kDropDoor32Sys,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(c.commType, kCommTelnet);
       EXPECT_EQ(c.commHandle, 7);
       EXPECT_EQ(c.baudRate.Text(), "38400");
       EXPECT_EQ(c.bbsSoftware, "Example BBS v2.10");
       EXPECT_EQ(c.userRecord, 17);
       EXPECT_EQ(c.fullName, "JOHN Q PUBLIC");
       EXPECT_EQ(c.firstName, "JOHN");
       EXPECT_EQ(c.lastName, "Q PUBLIC");
       EXPECT_EQ(d.KeptLine(7), "JQP");
       EXPECT_EQ(c.securityLevel, 110);
       EXPECT_EQ(c.timeLeft, 59);
       EXPECT_TRUE(c.ansi);
       EXPECT_TRUE(c.colour);
       EXPECT_EQ(c.nodeNumber, 3);
       EXPECT_TRUE(c.localDisplay);
       EXPECT_EQ(c.logonTime, "14:05");  // the door's start
       EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
       EXPECT_EQ(c.timesOn, 1);
       EXPECT_EQ(c.lastCallDate, "01-01-80");
     },
     {}},
    {"PcboardSys",
     "pcboard",
     "PCBOARD.SYS",
     kDropPcboardSys,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_TRUE(c.localDisplay);
       EXPECT_FALSE(c.printerOn);
       EXPECT_TRUE(c.pageBell);
       EXPECT_TRUE(c.errorCorrected);
       EXPECT_TRUE(c.colour);
       EXPECT_EQ(c.baudRate.Text(), "9600");
       EXPECT_EQ(c.lockedRate.Text(), "38400");
       EXPECT_EQ(c.userRecord, 3);
       EXPECT_EQ(c.firstName, "JOHN");
       EXPECT_EQ(c.fullName, "JOHN Q PUBLIC");
       EXPECT_TRUE(d.drop.pcboardSys().GetText(40, 12).starts_with("SECRET"));  // kept, not read
       EXPECT_EQ(c.logonMinute, 14 * 60 + 2);
       EXPECT_EQ(c.downloadBytesAllowed, 1536000);
       EXPECT_EQ(c.languageExt, "ENG ");
       EXPECT_EQ(c.nodeNumber, 3);
       EXPECT_EQ(c.comPort, 2);
       EXPECT_EQ(c.sysopFlag, "X");  // blank byte, PCBOARD.DAT line 78 -1
       EXPECT_EQ(c.usersFilePath, "MAIN\\USERS");
       EXPECT_EQ(c.city, "SPRINGFIELD, IL");
       EXPECT_EQ(c.lastCallDate, "12-24-93");
       EXPECT_EQ(c.securityLevel, 110);
       EXPECT_EQ(c.timesOn, 42);
       EXPECT_EQ(c.elapsedMinutes, 75);
       EXPECT_EQ(c.expirationDate, "941231");
     },
     {{"PCBOARD.SYS", {}, {{8, "X"}, {54, Word(33)}, {109, Word(45)}}}}},
    {"UsersSys1500",
     "users-sys-1500",
     "USERS.SYS",
     kDropUsersSys,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(d.drop.usersSys().size(), 285u);  // version 1500: the long form
       EXPECT_EQ(c.fullName, "JOHN Q PUBLIC");
       EXPECT_TRUE(d.drop.usersSys().GetText(91, 13).starts_with("SECRET"));
       EXPECT_EQ(c.alias, "JQP");
       EXPECT_EQ(c.expertMode, "Y");
       EXPECT_EQ(d.drop.usersSys().GetInt32(154), 204800);
       EXPECT_EQ(d.drop.usersSys().GetInt32(250), 321);
       EXPECT_EQ(d.drop.usersSys().GetInt16(226), 4);
       EXPECT_EQ(c.lastCallDate, "12-24-93");
       EXPECT_EQ(c.baudRate.Text(), "9600");
     },
     {{"PCBOARD.SYS", {}, {{8, "X"}, {54, Word(33)}, {109, Word(45)}}},
      {"main/users", {}, {{2 * 400 + 98, "Y"}}},  // expert mode from USERS.SYS
      {"USERS.SYS",
       {},
       {{39, "\x01"},
        {134, "14:05 "},
        {220, Word(70)},     // 75 elapsed, 5 minutes given back by the sysop
        {222, Word(34698)},  // 941231
        {259, Blanked("JQP", 26)}}}}},
    {"UsersSys1400",
     "users-sys-1400",
     "USERS.SYS",
     kDropUsersSys,
     [](const CallerInfo& c, const DropRig& d) {
       EXPECT_EQ(d.drop.usersSys().size(), 258u);  // version 1400: the short form
       EXPECT_EQ(c.alias, "");
       EXPECT_EQ(c.comment, "Likes cards");
     },
     {{"PCBOARD.SYS", {}, {{8, "X"}, {54, Word(33)}, {109, Word(45)}}},
      {"main/users", {}, {{2 * 400 + 98, "Y"}}},
      {"USERS.SYS", {}, {{39, "\x01"}, {134, "14:05 "}, {220, Word(70)}, {222, Word(34698)}}}}},
};

void PrintTo(const RoundTrip& t, std::ostream* os) { *os << t.name; }

class DropRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(DropRoundTrip, ReadsKeyFieldsAndWritesBackOnlyWhatTheDoorOwns) {
  const RoundTrip& t = GetParam();
  DropRig rig;
  rig.CopyFixture(t.fixture);
  std::map<std::string, std::string> before;
  for (const auto& e : std::filesystem::recursive_directory_iterator(rig.dir.path())) {
    if (e.is_regular_file()) {
      before[std::filesystem::relative(e.path(), rig.dir.path()).string()] =
          support::TempDir::Read(e.path().string());
    }
  }

  rig.Read(t.dropName);
  EXPECT_EQ(rig.caller.dropFileType, t.type);
  t.check(rig.caller, rig);

  // What a call changes: the status refresh's time fields and the sysop's
  // five minutes.
  rig.caller.minutesLeft = 45;
  rig.caller.minutesUsed = 33;
  rig.caller.timeAdjust = -5;
  rig.Write();

  std::map<std::string, std::string> expected = before;
  for (const FileChange& change : t.changes) {
    std::string& bytes = expected.at(LowerCase(change.file));
    if (!change.lines.empty()) bytes = WithLines(bytes, change.lines);
    for (const auto& [offset, part] : change.bytes) {
      bytes.replace(static_cast<std::size_t>(offset), part.size(), part);
    }
  }
  std::map<std::string, std::string> after;
  for (const auto& e : std::filesystem::recursive_directory_iterator(rig.dir.path())) {
    if (e.is_regular_file()) {
      after[std::filesystem::relative(e.path(), rig.dir.path()).string()] =
          support::TempDir::Read(e.path().string());
    }
  }
  // Same names (the file is replaced under its own lower-case name, and no
  // temporary file is left) and the same bytes.
  ASSERT_EQ(after.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after[name], bytes) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DropRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zandor
