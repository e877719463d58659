// The conversions of single lines and fields: names, ports and local mode,
// speed codes, signed numbers, GTUSER.BBS fields, the PCBoard oddities.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.hpp"
#include "unit/bbs/drop_rig.hpp"

namespace zandor {
namespace {

using testing_drop::DropRig;
using testing_drop::FixturePath;
using testing_drop::WithLines;

TEST(DropFileTypeOfPath, NamesAndDorinfoNodes) {
  struct Case {
    const char* path;
    std::int16_t type;
    std::int16_t node;  // -1: left alone
  };
  const Case cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", kDropPcboardSys, -1},
      {"D:\\BBS\\XUSERS.SYS", kDropUsersSys, -1},  // only the end of the path counts
      {"C:\\WC\\DOOR.SYS", kDropDoorSys, -1},
      {"C:\\WC\\CALLINFO.BBS", kDropCallinfoBbs, -1},
      {"C:\\SF\\SFDOORS.DAT", kDropSfdoorsDat, -1},
      {"C:\\BBS\\USERINFO.DAT", kDropUserinfoDat, -1},
      {"C:\\GT\\GTUSER.BBS", kDropGtuserBbs, -1},
      {"C:\\TRI\\TRIBBS.SYS", kDropTribbsSys, -1},
      {"C:\\BBS\\TEMP1\\DOOR32.SYS", kDropDoor32Sys, -1},
      {"/bbs/temp1/door32.sys", kDropDoor32Sys, -1},
      {"/BBS/DOOR32/DOOR.SYS", kDropDoorSys, -1},  // a directory's name is no file name
      {"/BBS/DOOR.SYS/DOOR32.SYS", kDropDoor32Sys, -1},
      {"/BBS/DORINFO/DOOR32.SYS", kDropDoor32Sys, -1},
      {"/BBS/DOOR32.SYS.BAK", kDropNone, -1},
      {"/BBS/DOOR32.SY", kDropNone, -1},
      {"/bbs/node1/door.sys", kDropDoorSys, -1},
      {"C:\\DOORS\\CARDS.CFG", kDropNone, -1},
      {"", kDropNone, -1},
      {"D:\\BBS\\DORINFO1.DEF", kDropDorinfoDef, 1},
      {"D:\\BBS\\DORINFO3.DEF", kDropDorinfoDef, 3},
      {"D:\\BBS\\DORINFO10.DEF", kDropDorinfoDef, 10},
      {"/home/bbs/dorinfo12.def", kDropDorinfoDef, 12},
      {"D:\\BBS\\DORINFOA.DEF", kDropDorinfoDef, 10},
      {"D:\\BBS\\DORINFOZ.DEF", kDropDorinfoDef, 35},
      {"D:\\BBS\\DORINFO.DEF", kDropDorinfoDef, 1},
      {"DORINFO.DEF", kDropDorinfoDef, 1},
      {"D:\\BBS\\DORINFO0.DEF", kDropDorinfoDef, 1},
      {"D:\\BBS\\DORINFO007.DEF", kDropDorinfoDef, 7},
      // Names only the old rule knew are still DORINFOx.DEF files.
      {"D:\\BBS\\DORINFO2.TXT", kDropDorinfoDef, 2},
      {"D:\\BBS\\XDORINFO.DEF", kDropDorinfoDef, 1},
  };
  for (const Case& c : cases) {
    std::int16_t node = -1;
    EXPECT_EQ(DropFileTypeOfPath(c.path, &node), c.type) << c.path;
    EXPECT_EQ(node, c.node) << c.path;
  }
}

// A text drop file made from a fixture with some lines changed.
struct LineRig : DropRig {
  void Read(const std::string& fixture, const std::string& name,
            const std::map<int, std::string>& lines) {
    Put(name, WithLines(files::ReadAll(FixturePath(fixture + "/" + name)), lines));
    DropRig::Read(name);
  }
  std::vector<std::string> WrittenLines(const std::string& name) {
    caller.minutesLeft = caller.timeLeft;
    Write();
    return files::SplitLines(Bytes(name));
  }
};

TEST(DoorSys, PortTextDecidesLocalMode) {
  struct Case {
    const char* line1;
    const char* portName;
    std::int16_t comPort;
    const char* baudRate;
  };
  const Case cases[] = {
      {"LOCAL", "COM0:", 0, "LOCAL"},  {"local", "COM0:", 0, "LOCAL"},
      {"COM0:", "COM0:", 0, "LOCAL"},  {"COM16", "COM16", 0, "LOCAL"},
      {"COM15", "COM15", 15, "38400"}, {"COM2", "COM2", 2, "38400"},
  };
  for (const Case& t : cases) {
    LineRig rig;
    rig.Read("door52", "DOOR.SYS", {{1, t.line1}});
    EXPECT_EQ(rig.caller.comPort, t.comPort) << t.line1;
    EXPECT_EQ(rig.caller.baudRate.Text(), t.baudRate) << t.line1;
    EXPECT_EQ(rig.caller.localMode, std::string(t.baudRate) == "LOCAL") << t.line1;
    EXPECT_EQ(rig.WrittenLines("DOOR.SYS")[0], t.portName) << t.line1;
  }
}

TEST(DoorSys, LastCallDateAndWrittenLength) {
  for (const char* date : {"12/24/93", "12-24-1993", "12.24.93"}) {
    LineRig rig;
    rig.Read("door52", "DOOR.SYS", {{17, date}});
    EXPECT_EQ(rig.caller.lastCallDate, "12-24-93") << date;
  }
  // The conference goes back without its blanks.
  LineRig rig;
  rig.Read("door52", "DOOR.SYS", {{24, "  2"}});
  EXPECT_EQ(rig.WrittenLines("DOOR.SYS")[23], "2");
}

// A last-call line that is no date (a first-time caller's "Never.") is shown
// and written back as the BBS wrote it, never cut into a date's shape.
TEST(DoorSys, LastCallTextThatIsNoDateGoesBackAsRead) {
  for (const char* text : {"Never.", "", "NEVER", "1/2/93", "12/24", "ab/cd/ef", "12/24/93 x"}) {
    LineRig rig;
    rig.Read("door52", "DOOR.SYS", {{17, text}});
    EXPECT_EQ(rig.caller.lastCallDate, text) << text;
    EXPECT_EQ(rig.WrittenLines("DOOR.SYS")[16], text) << text;
  }
}

// A BBS that writes LF line ends (WWIV, Synchronet) gets them back: every
// line, the tail after the format's own included, and no CR anywhere.
TEST(DropWrite, LineFeedEndsGoBackAsTheyCame) {
  for (const char* name : {"DOOR.SYS", "DORINFO1.DEF"}) {
    const std::string fixture = std::string(name) == "DOOR.SYS" ? "door52" : "dorinfo";
    std::string crlf = files::ReadAll(FixturePath(fixture + "/" + name));
    if (std::string(name) == "DOOR.SYS") crlf = WithLines(crlf, {{53, "A LINE OF ITS OWN"}});
    std::string lf = crlf;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    DropRig crlfRig;
    crlfRig.Put(name, crlf);
    crlfRig.Read(name);
    crlfRig.caller.minutesLeft = 45;
    crlfRig.Write();
    DropRig lfRig;
    lfRig.Put(name, lf);
    lfRig.Read(name);
    lfRig.caller.minutesLeft = 45;
    lfRig.Write();
    std::string expected = crlfRig.Bytes(name);
    ASSERT_NE(expected.find("\r\n"), std::string::npos) << name;
    for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.erase(at, 1);
    EXPECT_EQ(lfRig.Bytes(name), expected) << name;
  }
}

// Each written format: a line only the BBS reads goes back as read (trimmed
// where the format reads its lines trimmed), a number line as its digits, a
// line the door reads for itself as the BBS wrote it, and the time left
// changed, all in one file.
TEST(DropWrite, KeptLinesAndChangedLinesGoBackTogether) {
  struct Case {
    const char* fixture;
    const char* name;
    std::map<int, std::string> given;
    std::map<int, std::string> back;  // lines that differ from given; others come back as given
  };
  const Case cases[] = {
      {"door52", "DOOR.SYS",
       {{2, "19200 "}, {30, "0300"}, {35, "  Jane  Sysop "}},
       {{2, "19200"}, {18, "2700"}, {19, "45"}, {30, "300"}, {35, "Jane  Sysop"}}},
      {"callinfo", "CALLINFO.BBS",
       {{10, " SOME TEXT "}, {16, "02048"}, {34, "x"}},
       {{5, "45"}, {10, "SOME TEXT"}, {16, "2048"}}},
      {"dorinfo", "DORINFO1.DEF",
       {{5, "19200 BAUD,N,8,1"}, {6, " 1 "}},
       {{6, "1"}, {12, " 45"}}},
      {"sfdoors", "SFDOORS.DAT",
       {{8, "007"}, {17, "  X  "}},
       {{7, "45"}, {8, "7"}, {17, "X"}}},
      {"tribbs", "TRIBBS.SYS",
       {{15, " N "}, {17, "  THE TEST BBS  "}},
       {{7, "45"}}},
      {"userinfo", "USERINFO.DAT",
       {{3, "  Z "}, {10, "03"}},
       {{3, "Z"}, {8, "45"}, {10, "3"}}},
  };
  for (const Case& t : cases) {
    LineRig rig;
    rig.CopyFixture(t.fixture);
    rig.Read(t.fixture, t.name, t.given);
    rig.caller.minutesLeft = 45;
    rig.Write();
    std::map<int, std::string> expected = t.given;
    for (const auto& [n, text] : t.back) expected[n] = text;
    const std::string original = files::ReadAll(FixturePath(std::string(t.fixture) + "/" + t.name));
    EXPECT_EQ(rig.Bytes(t.name), WithLines(original, expected)) << t.name;
  }
  // The speed line a reader takes its speed from is still the BBS's text.
  LineRig dorinfo;
  dorinfo.Read("dorinfo", "DORINFO1.DEF", {{5, "19200 BAUD,N,8,1"}});
  EXPECT_EQ(dorinfo.caller.baudRate.Text(), "19200");
}

// A speed line that reads LOCAL, in capitals, is the local line whatever the
// port, and goes back in the format's own spelling of it.
TEST(DropRead, SpeedTextLocalIsTheLocalLine) {
  struct Case {
    const char* fixture;
    const char* name;
    int line;
    const char* text;
    bool local;
    const char* back;
  };
  const Case cases[] = {
      {"door52", "DOOR.SYS", 2, "LOCAL", true, "LOCAL"},
      {"door52", "DOOR.SYS", 2, "local", false, "local"},
      {"userinfo", "USERINFO.DAT", 2, "LOCAL", true, "LOCAL"},
      {"callinfo", "CALLINFO.BBS", 2, "LOCAL", true, "5"},
      {"tribbs", "TRIBBS.SYS", 13, "LOCAL", true, "0"},
  };
  for (const Case& t : cases) {
    const std::string name = std::string(t.name) + " " + t.text;
    LineRig rig;
    rig.CopyFixture(t.fixture);
    rig.Read(t.fixture, t.name, {{t.line, t.text}});
    EXPECT_EQ(rig.caller.baudRate.IsLocal(), t.local) << name;
    EXPECT_NE(rig.caller.comPort, 0) << name;  // the port is still the one given
    EXPECT_EQ(rig.WrittenLines(t.name)[static_cast<std::size_t>(t.line - 1)], t.back) << name;
  }
}

// As many lines come back as the BBS wrote, and the short forms keep their
// directory lines; a form with both directories is the long one.
TEST(DoorSys, WrittenBackWithEveryLineTheBbsWrote) {
  struct Case {
    std::size_t linesGiven;
    const char* mainDir;
    const char* genDir;
    std::size_t linesBack;
  };
  const Case cases[] = {
      {31, "", "", 32},          {33, "C:\\MAIN\\", "", 33},
      {52, "C:\\MAIN\\", "", 52}, {34, "", "C:\\GEN\\", 34},
      {52, "", "", 52},          {34, "C:\\MAIN\\", "C:\\GEN\\", 52},
      {52, "C:\\MAIN\\", "C:\\GEN\\", 52},
  };
  for (const Case& t : cases) {
    const std::string name = std::to_string(t.linesGiven) + " lines, main '" + t.mainDir +
                             "', gen '" + t.genDir + "'";
    std::vector<std::string> given = files::SplitLines(WithLines(
        files::ReadAll(FixturePath("door52/DOOR.SYS")), {{33, t.mainDir}, {34, t.genDir}}));
    given.resize(t.linesGiven);
    std::string bytes;
    for (const std::string& line : given) bytes += line + "\r\n";
    LineRig rig;
    rig.Put("DOOR.SYS", bytes);
    rig.DropRig::Read("DOOR.SYS");
    const auto lines = rig.WrittenLines("DOOR.SYS");
    ASSERT_EQ(lines.size(), t.linesBack) << name;
    for (std::size_t i = 0; i < t.linesGiven; ++i) {
      // The seconds left, line 18, go back from the minutes.
      if (i != 17) {
        EXPECT_EQ(lines[i], given[i]) << name << " line " << i + 1;
      }
    }
    EXPECT_EQ(lines[17], "3540") << name;
  }
}

TEST(Callinfo, SpeedCodesBothWays) {
  struct Case {
    const char* line2;
    const char* baudRate;
    const char* written;
  };
  const Case cases[] = {
      {"0", "2400", "0"},  {"1", "300", "1"},   {"2", "1200", "2"},          {"3", "9600", "3"},
      {"4", "19200", "4"}, {"5", "LOCAL", "5"}, {"38400", "38400", "38400"}, {"2400", "2400", "0"},
  };
  for (const Case& t : cases) {
    LineRig rig;
    rig.Read("callinfo", "CALLINFO.BBS", {{2, t.line2}});
    EXPECT_EQ(rig.caller.baudRate.Text(), t.baudRate) << t.line2;
    EXPECT_EQ(rig.caller.localMode, std::string(t.line2) == "5") << t.line2;
    EXPECT_EQ(rig.WrittenLines("CALLINFO.BBS")[1], t.written) << t.line2;
  }
  LineRig local;
  local.Read("callinfo", "CALLINFO.BBS", {{28, "Local"}});
  EXPECT_EQ(local.caller.baudRate.Text(), "LOCAL");
  EXPECT_TRUE(local.caller.localMode);
}

TEST(Callinfo, OptionalTailLinesKeepEarlierValues) {
  LineRig rig;
  rig.Read("callinfo", "CALLINFO.BBS", {{31, ""}, {33, "CONNECT 2400"}, {35, "0"}});
  EXPECT_EQ(rig.caller.lockedRate.Text(), "");  // nothing earlier set it
  EXPECT_FALSE(rig.caller.errorCorrected);
  EXPECT_EQ(rig.caller.nodeNumber, 1);
  LineRig empty;
  empty.Read("callinfo", "CALLINFO.BBS", {{35, ""}});
  EXPECT_EQ(empty.caller.nodeNumber, 1);  // line 30's default stays
}

// Some packages put the one user name on both name lines; the caller is
// then known by it once. The lines go back as they came.
TEST(Dorinfo, FullNameOfTheTwoNameLines) {
  struct Case {
    const char* first;
    const char* last;
    const char* fullName;
  };
  const Case cases[] = {
      {"JOHN", "PUBLIC", "JOHN PUBLIC"},
      {"Night Owl", "Night Owl", "Night Owl"},
      {"jqp", "JQP", "jqp"},
      {"JOHN", "", "JOHN "},
      {"", "", " "},
  };
  for (const Case& t : cases) {
    LineRig rig;
    rig.Read("dorinfo", "DORINFO1.DEF", {{7, t.first}, {8, t.last}});
    EXPECT_EQ(rig.caller.fullName, t.fullName) << t.first << "/" << t.last;
    const auto lines = rig.WrittenLines("DORINFO1.DEF");
    EXPECT_EQ(lines[6], t.first);
    EXPECT_EQ(lines[7], t.last);
  }
}

TEST(Dorinfo, LocalPortAndSignedNumbers) {
  LineRig rig;
  rig.Read("dorinfo", "DORINFO1.DEF", {{4, "COM0"}, {5, "0 BAUD,N,8,1"}});
  EXPECT_TRUE(rig.caller.localMode);
  EXPECT_EQ(rig.caller.comPort, 0);
  EXPECT_EQ(rig.caller.baudRate.Text(), "LOCAL");
  rig.caller.timeLeft = 0;
  auto lines = rig.WrittenLines("DORINFO1.DEF");
  EXPECT_EQ(lines[3], "COM0");
  EXPECT_EQ(lines[10], " 110");
  EXPECT_EQ(lines[11], " 0");
  rig.caller.minutesLeft = -3;
  rig.Write();
  EXPECT_EQ(files::SplitLines(rig.Bytes("DORINFO1.DEF"))[11], "-3");

  // Node from the name; line 13 only when it was there.
  DropRig node;
  node.Put("dorinfo10.def",
           WithLines(files::ReadAll(FixturePath("dorinfo/DORINFO1.DEF")), {{13, "EXTRA"}}));
  node.Read("DORINFO10.DEF");
  EXPECT_EQ(node.caller.nodeNumber, 10);
  node.Write();
  const std::vector<std::string> written = files::SplitLines(node.Bytes("dorinfo10.def"));
  ASSERT_EQ(written.size(), 13u);
  EXPECT_EQ(written[12], "EXTRA");
}

TEST(Sfdoors, LocalSpeedAndLogonSeconds) {
  LineRig rig;
  rig.Read("sfdoors", "SFDOORS.DAT", {{5, "0"}, {15, "32400"}, {21, "false"}, {33, ""}});
  EXPECT_EQ(rig.caller.baudRate.Text(), "LOCAL");
  EXPECT_EQ(rig.caller.logonTime, "9:0");
  EXPECT_FALSE(rig.caller.errorCorrected);
  const auto lines = rig.WrittenLines("SFDOORS.DAT");
  // The BBS wrote a line 33, empty: it comes back (a 32-line file, the
  // round-trip fixture, gets no line 33).
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[32], "");
  EXPECT_EQ(lines[4], "0");
  EXPECT_EQ(lines[14], "32400");
  EXPECT_EQ(lines[20], "FALSE");

  // A 33rd line, where a BBS gives one, goes back as it came.
  LineRig longer;
  longer.Read("sfdoors", "SFDOORS.DAT", {{33, "C:\\SF\\NODE1\\"}});
  const auto back = longer.WrittenLines("SFDOORS.DAT");
  ASSERT_EQ(back.size(), 33u);
  EXPECT_EQ(back[32], "C:\\SF\\NODE1\\");
}

TEST(Tribbs, LinesKeepTheirBlanksAndZeroMeansLocal) {
  LineRig rig;
  rig.Read("tribbs", "TRIBBS.SYS",
           {{2, "JOHN Q PUBLIC "}, {6, " y "}, {13, "0"}, {14, "0"}, {18, " JANE  "}});
  EXPECT_EQ(rig.caller.fullName, "JOHN Q PUBLIC ");
  EXPECT_FALSE(rig.caller.ansi);  // "y" is not "Y"
  EXPECT_EQ(rig.caller.baudRate.Text(), "LOCAL");
  EXPECT_EQ(rig.caller.lockedRate.Text(), "LOCAL");
  EXPECT_EQ(rig.caller.sysopName, "JANE");
  EXPECT_EQ(rig.caller.sysopFirstName, "");  // one word: the names stay as they were
  const auto lines = rig.WrittenLines("TRIBBS.SYS");
  EXPECT_EQ(lines[1], "JOHN Q PUBLIC ");
  EXPECT_EQ(lines[5], "N");
  EXPECT_EQ(lines[12], "0");
  EXPECT_EQ(lines[13], "0");
}

TEST(Tribbs, FileCutAfterTheLastCarriageReturn) {
  DropRig rig;
  std::string bytes = files::ReadAll(FixturePath("tribbs/TRIBBS.SYS"));
  bytes.pop_back();  // the final LF
  rig.Put("tribbs.sys", bytes);
  rig.Read("TRIBBS.SYS");
  EXPECT_EQ(rig.caller.sysopLastName, "SYSOP");
  rig.caller.minutesLeft = rig.caller.timeLeft;
  rig.Write();
  EXPECT_EQ(rig.Bytes("tribbs.sys"), bytes + "\n");
}

// A configuration written on DOS names the drop file with a drive, "\" and
// capitals; the BBS on Linux wrote lower-case files. Both files beside each
// other are found, and the one written back replaces the BBS's own.
TEST(DropPaths, DosStylePathReachesTheLowerCaseFiles) {
  DropRig rig;
  rig.CopyFixture("userinfo");
  std::string dos = "C:" + rig.UpperPath("USERINFO.DAT");
  std::replace(dos.begin(), dos.end(), '/', '\\');
  rig.caller.dropFilePath = dos;
  rig.caller.dropFileType = DropFileTypeOfPath(dos);
  rig.drop.Read(rig.caller, DropFileContext{testing_drop::kNow, std::nullopt});
  EXPECT_EQ(rig.caller.dropFileType, kDropUserinfoDat);
  EXPECT_EQ(rig.caller.comPort, 2);  // from the DOOR.SYS beside it
  EXPECT_EQ(rig.caller.timeLeft, 59);
  rig.caller.minutesLeft = 7;
  rig.Write();
  EXPECT_EQ(files::SplitLines(rig.Bytes("userinfo.dat"))[7], "7");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(rig.dir.path())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"door.sys", "userinfo.dat"}));
}

TEST(Gtuser, SecurityLettersAndFields) {
  struct Case {
    char letter;
    std::int32_t level;
  };
  const Case cases[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'Z', 27},
                        {'a', 26}, {'z', 1},  {'#', 63}, {'\xe9', 63}};
  for (const Case& t : cases) {
    DropRig rig;
    rig.Put("gtuser.bbs",
            std::string(1, t.letter) + " JOHN Q;PUBLIC X 19200,9600 ANSI 12/24/93 59 60 14:02\r\n");
    rig.Read("GTUSER.BBS");
    EXPECT_EQ(rig.caller.securityLevel, t.level) << t.letter;
  }
  // A local caller who logged on before midnight; blanks around the line.
  DropRig rig;
  rig.Put("gtuser.bbs", "  B JANE DOE X LOCAL ASCII 03/11/94 90 45 23:50  \r\n");
  rig.caller.dropFilePath = rig.UpperPath("GTUSER.BBS");
  rig.caller.dropFileType = kDropGtuserBbs;
  rig.drop.Read(rig.caller, DropFileContext{LocalTime{1994, 3, 12, 0, 10, 0, 0}, std::nullopt});
  EXPECT_EQ(rig.caller.securityLevel, 51);
  EXPECT_EQ(rig.caller.baudRate.Text(), "LOCAL");
  EXPECT_TRUE(rig.caller.localMode);
  EXPECT_FALSE(rig.caller.colour);
  EXPECT_EQ(rig.caller.logonMinute, 23 * 60 + 50);
  EXPECT_EQ(rig.caller.timeLeft, 25);  // the smaller limit 45, less 20 minutes
  EXPECT_FALSE(DropFile::HasWriter(kDropGtuserBbs));
}

TEST(Door32, EmulationGivesAnsiAndColour) {
  struct Case {
    const char* line10;
    bool ansi;
  };
  // 2 to 4 (Avatar, RIP, the richest graphics) are shown in ANSI.
  const Case cases[] = {{"0", false},  {"1", true},     {"2", true},   {"3", true},
                        {"4", true},   {"5", false},    {"-1", false}, {"", false},
                        {" 1 ", true}, {"ANSI", false}, {"1.4", true}};
  for (const Case& t : cases) {
    LineRig rig;
    rig.Read("door32", "DOOR32.SYS", {{10, t.line10}});
    EXPECT_EQ(rig.caller.ansi, t.ansi) << t.line10;
    EXPECT_EQ(rig.caller.colour, t.ansi) << t.line10;
    EXPECT_EQ(rig.KeptLine(10), t.line10) << t.line10;
  }
}

TEST(Door32, LineFeedsAloneBlanksAndOneWordNames) {
  DropRig rig;
  rig.Put("door32.sys", "0\n-1\n0\n  Some BBS 1.0  \n 5 \nSYSOP\n\n255\n120\n0\n1\n");
  rig.Read("DOOR32.SYS");
  const CallerInfo& c = rig.caller;
  EXPECT_EQ(c.commType, kCommLocal);
  EXPECT_EQ(c.commHandle, -1);
  EXPECT_EQ(c.baudRate.Text(), "0");  // start-up decides what a speed of 0 means
  EXPECT_EQ(c.bbsSoftware, "Some BBS 1.0");
  EXPECT_EQ(c.userRecord, 5);
  EXPECT_EQ(c.fullName, "SYSOP");
  EXPECT_EQ(c.firstName, "");  // door start-up's rule: no blank, no first name
  EXPECT_EQ(c.lastName, "");
  EXPECT_EQ(c.alias, "");
  EXPECT_EQ(c.securityLevel, 255);
  EXPECT_EQ(c.timeLeft, 120);
  EXPECT_FALSE(c.ansi);
  EXPECT_EQ(c.nodeNumber, 1);
  EXPECT_FALSE(DropFile::HasWriter(kDropDoor32Sys));
  // The exit's write leaves it as the BBS wrote it.
  rig.caller.minutesLeft = 3;
  rig.Write();
  EXPECT_EQ(rig.Bytes("door32.sys"), "0\n-1\n0\n  Some BBS 1.0  \n 5 \nSYSOP\n\n255\n120\n0\n1\n");
}

TEST(Pcboard, PcbdatOverridesTheDerivedPathForBothReaders) {
  for (const char* fixture : {"pcboard", "users-sys-1500"}) {
    DropRig rig;
    rig.CopyFixture(fixture);
    // The PCBOARD.DAT beside the drop file names a users file that is not there.
    rig.Put("PCBOARD.DAT", WithLines(rig.Bytes("PCBOARD.DAT"), {{29, "NOWHERE\\USERS"}}));
    std::filesystem::create_directories(rig.dir.path() / "etc");
    rig.Put("etc/pcboard.dat",
            WithLines(files::ReadAll(FixturePath("pcboard/PCBOARD.DAT")), {{29, "MAIN/USERS"}}));
    rig.Read(std::string(fixture) == "pcboard" ? "PCBOARD.SYS" : "USERS.SYS",
             rig.UpperPath("ETC\\PCBOARD.DAT"));
    EXPECT_EQ(rig.caller.usersFilePath, "MAIN/USERS") << fixture;
    EXPECT_EQ(rig.caller.expirationDate, "941231") << fixture;
  }
}

TEST(Pcboard, RecordOddities) {
  // Connect speed "Local": local mode at start-up.
  DropRig local;
  local.CopyFixture("pcboard");
  std::string sys = local.Bytes("PCBOARD.SYS");
  sys.replace(18, 5, "Local");
  local.Put("PCBOARD.SYS", sys);
  local.Read("PCBOARD.SYS");
  EXPECT_EQ(local.caller.baudRate.Text(), "LOCAL");
  EXPECT_EQ(local.caller.lockedRate.Text(), "38400");

  // Alias marker "0" in the long USERS.SYS layout: no alias.
  DropRig alias;
  alias.CopyFixture("users-sys-1500");
  std::string users = alias.Bytes("USERS.SYS");
  users[258] = '0';
  alias.Put("USERS.SYS", users);
  alias.Read("USERS.SYS");
  EXPECT_EQ(alias.caller.alias, "");

  // A caller beyond the end of the users file reads as an empty record, and
  // reading creates nothing.
  DropRig beyond;
  beyond.CopyFixture("pcboard");
  std::string rec = beyond.Bytes("PCBOARD.SYS");
  rec[23] = 9;
  beyond.Put("PCBOARD.SYS", rec);
  beyond.Read("PCBOARD.SYS");
  EXPECT_EQ(beyond.caller.city, "");
  EXPECT_EQ(beyond.caller.timesOn, 0);
  EXPECT_EQ(beyond.Bytes("main/users").size(), 4u * 400u);
}

TEST(Pcboard, EmptyConnectSpeedEndsSilentlyWithNothingWritten) {
  for (const char* fixture : {"pcboard", "users-sys-1400"}) {
    DropRig rig;
    rig.CopyFixture(fixture);
    std::string sys = rig.Bytes("PCBOARD.SYS");
    sys.replace(18, 5, "     ");
    rig.Put("PCBOARD.SYS", sys);
    EXPECT_THROW(rig.Read(std::string(fixture) == "pcboard" ? "PCBOARD.SYS" : "USERS.SYS"), DoorEnd)
        << fixture;
  }
}

TEST(Pcboard, DayNumberOfTheExpirationDate) {
  struct Case {
    const char* date;
    int word;
  };
  const Case cases[] = {{"941231", 34698}, {"", 0}, {"940101", 34334}, {"931301", 33969}};
  for (const Case& t : cases) {
    DropRig rig;
    rig.CopyFixture("users-sys-1400");
    rig.Read("USERS.SYS");
    rig.caller.expirationDate = t.date;
    rig.Write();
    const std::string bytes = rig.Bytes("USERS.SYS");
    const int word = static_cast<unsigned char>(bytes[222]) | static_cast<unsigned char>(bytes[223])
                                                                  << 8;
    EXPECT_EQ(word, t.word) << t.date;
  }
}

}  // namespace
}  // namespace zandor
