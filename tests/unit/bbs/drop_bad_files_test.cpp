// Broken drop files of every kind end in the error the sysop is told about,
// never in a crash, a hang or a half-written file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>

#include "platform/files.hpp"
#include "unit/bbs/drop_rig.hpp"

namespace zandor {
namespace {

using testing_drop::DropRig;
using testing_drop::FixturePath;
using testing_drop::WithLines;

enum class Outcome { kMissing, kPcboardSysUnreadable, kDoorError, kReads };

struct BadFile {
  const char* name;
  const char* fixture;  // nullptr: an empty directory
  const char* dropName;
  std::function<void(DropRig&)> spoil;
  Outcome outcome;
  int code;   // DropFileUnreadable or DoorError code
  int place;  // DropFileUnreadable or DoorError place
};

void PutLines(DropRig& rig, const std::string& name, const std::map<int, std::string>& lines) {
  rig.Put(name, WithLines(rig.Bytes(name), lines));
}

std::string Lines(int n, const std::string& text) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text + "\r\n";
  return out;
}

const BadFile kBadFiles[] = {
    // Missing: the reader's own place.
    {"MissingDoorSys", nullptr, "DOOR.SYS", {}, Outcome::kMissing, 53, 30},
    {"MissingCallinfo", nullptr, "CALLINFO.BBS", {}, Outcome::kMissing, 53, 20},
    {"MissingDorinfo", nullptr, "DORINFO1.DEF", {}, Outcome::kMissing, 53, 40},
    {"MissingGtuser", nullptr, "GTUSER.BBS", {}, Outcome::kMissing, 53, 45},
    {"MissingPcboardSys", nullptr, "PCBOARD.SYS", {}, Outcome::kMissing, 53, 50},
    {"MissingTribbs", nullptr, "TRIBBS.SYS", {}, Outcome::kMissing, 53, 73},
    {"MissingUserinfo", "userinfo", "USERINFO.DAT",
     [](DropRig& r) { files::Remove(r.UpperPath("USERINFO.DAT")); }, Outcome::kMissing, 53, 75},
    {"MissingDoorSysBesideUserinfo", "userinfo", "USERINFO.DAT",
     [](DropRig& r) { files::Remove(r.UpperPath("DOOR.SYS")); }, Outcome::kMissing, 53, 30},
    {"MissingSfdoors", nullptr, "SFDOORS.DAT", {}, Outcome::kMissing, 53, 120},
    {"MissingDoor32", nullptr, "DOOR32.SYS", {}, Outcome::kMissing, 53, 32},
    {"DirectoryForDropFile", nullptr, "DOOR.SYS",
     [](DropRig& r) { std::filesystem::create_directory(r.dir.path() / "door.sys"); },
     Outcome::kMissing, 75, 30},
    {"FifoForDropFile", nullptr, "DORINFO1.DEF",
     [](DropRig& r) { ASSERT_EQ(mkfifo((r.dir.path() / "dorinfo1.def").c_str(), 0600), 0); },
     Outcome::kMissing, 75, 40},
    {"MissingPcboardSysBesideUsersSys", "users-sys-1500", "USERS.SYS",
     [](DropRig& r) { files::Remove(r.UpperPath("PCBOARD.SYS")); }, Outcome::kPcboardSysUnreadable,
     0, 0},
    {"ShortPcboardSysBesideUsersSys", "users-sys-1500", "USERS.SYS",
     [](DropRig& r) { r.Put("PCBOARD.SYS", r.Bytes("PCBOARD.SYS").substr(0, 127)); },
     Outcome::kPcboardSysUnreadable, 0, 0},
    {"ShortPcboardSys", "pcboard", "PCBOARD.SYS", [](DropRig& r) { r.Put("PCBOARD.SYS", ""); },
     Outcome::kPcboardSysUnreadable, 0, 0},
    {"MissingPcboardDat", "pcboard", "PCBOARD.SYS",
     [](DropRig& r) { files::Remove(r.UpperPath("PCBOARD.DAT")); }, Outcome::kDoorError, 53, 55},
    {"ShortPcboardDat", "users-sys-1400", "USERS.SYS",
     [](DropRig& r) { r.Put("PCBOARD.DAT", Lines(118, "x")); }, Outcome::kDoorError, 62, 55},
    {"UserRecordZero", "pcboard", "PCBOARD.SYS",
     [](DropRig& r) {
       std::string b = r.Bytes("PCBOARD.SYS");
       b[23] = 0;
       r.Put("PCBOARD.SYS", b);
     },
     Outcome::kDoorError, 63, 56},
    // A DOOR.SYS shorter than the 31 lines every BBS writes is short; one
    // that does not begin with its port is damaged: neither passes for a
    // caller without time.
    {"EmptyDoorSys", "door52", "DOOR.SYS", [](DropRig& r) { r.Put("DOOR.SYS", ""); },
     Outcome::kDoorError, 62, 30},
    {"DoorSysTenLines", "door52", "DOOR.SYS",
     [](DropRig& r) { r.Put("DOOR.SYS", files::JoinLines([&] {
               auto l = files::SplitLines(r.Bytes("DOOR.SYS"));
               l.resize(10);
               return l;
             }())); },
     Outcome::kDoorError, 62, 30},
    {"DoorSysOfGarbage", "door52", "DOOR.SYS",
     [](DropRig& r) { r.Put("DOOR.SYS", Lines(40, std::string("\x01\xfe}{ garbage", 13))); },
     Outcome::kDoorError, 5, 30},
    {"ShortDoorSysBesideUserinfo", "userinfo", "USERINFO.DAT",
     [](DropRig& r) { r.Put("DOOR.SYS", Lines(30, "COM1:")); }, Outcome::kDoorError, 62, 30},
    // Short and empty text files: the port text is missing.
    {"CallinfoCutAtLine20", "callinfo", "CALLINFO.BBS",
     [](DropRig& r) {
       r.Put("CALLINFO.BBS", files::JoinLines([&] {
               auto l = files::SplitLines(r.Bytes("CALLINFO.BBS"));
               l.resize(20);
               return l;
             }()));
     },
     Outcome::kDoorError, 5, 20},
    {"DorinfoTwoLines", "dorinfo", "DORINFO1.DEF",
     [](DropRig& r) { r.Put("DORINFO1.DEF", "BBS\r\nSYSOP\r\n"); }, Outcome::kDoorError, 5, 40},
    {"GtuserFewFields", "gtuser", "GTUSER.BBS",
     [](DropRig& r) { r.Put("GTUSER.BBS", "A JOHN PUBLIC X 2400\r\n"); }, Outcome::kDoorError, 5,
     45},
    {"EmptyGtuser", "gtuser", "GTUSER.BBS", [](DropRig& r) { r.Put("GTUSER.BBS", ""); },
     Outcome::kDoorError, 5, 45},
    // DOOR32.SYS has no line to spare: every one of its eleven is needed.
    {"EmptyDoor32", "door32", "DOOR32.SYS", [](DropRig& r) { r.Put("DOOR32.SYS", ""); },
     Outcome::kDoorError, 5, 32},
    {"Door32TenLines", "door32", "DOOR32.SYS",
     [](DropRig& r) {
       r.Put("DOOR32.SYS", "2\r\n7\r\n38400\r\nBBS\r\n17\r\nJOHN\r\nJ\r\n110\r\n59\r\n1\r\n");
     },
     Outcome::kDoorError, 5, 32},
    {"Door32EleventhLineWithoutEnd", "door32", "DOOR32.SYS",
     [](DropRig& r) {
       const std::string bytes = r.Bytes("DOOR32.SYS");
       r.Put("DOOR32.SYS", bytes.substr(0, bytes.size() - 2));
     },
     Outcome::kReads, 0, 0},
    {"Door32ManyLines", "door32", "DOOR32.SYS",
     [](DropRig& r) { r.Put("DOOR32.SYS", r.Bytes("DOOR32.SYS") + Lines(5000, "junk")); },
     Outcome::kReads, 0, 0},
    // Oversized: one endless line, or far more lines than the format has.
    {"EndlessLineDoorSys", "door52", "DOOR.SYS",
     [](DropRig& r) { r.Put("DOOR.SYS", "COM1:\r\n" + std::string(200000, '9')); },
     Outcome::kDoorError, 7, 30},
    {"EndlessLineGtuser", "gtuser", "GTUSER.BBS",
     [](DropRig& r) { r.Put("GTUSER.BBS", std::string(100000, 'A')); }, Outcome::kDoorError, 7, 45},
    {"ManyLinesTribbs", "tribbs", "TRIBBS.SYS",
     [](DropRig& r) { r.Put("TRIBBS.SYS", r.Bytes("TRIBBS.SYS") + Lines(5000, "junk")); },
     Outcome::kReads, 0, 0},
    // Garbled: numbers too large for their fields, bytes where text should be.
    {"HugeTimeLeftDoorSys", "door52", "DOOR.SYS",
     [](DropRig& r) {
       PutLines(r, "DOOR.SYS", {{19, "99999"}});
     },
     Outcome::kDoorError, 6, 30},
    {"HugeSecurityCallinfo", "callinfo", "CALLINFO.BBS",
     [](DropRig& r) {
       PutLines(r, "CALLINFO.BBS", {{4, "99999999999"}});
     },
     Outcome::kDoorError, 6, 20},
    // Lines that only go back to the BBS are still numbers of their width.
    {"HugeDoorsOpenedDoorSys", "door52", "DOOR.SYS",
     [](DropRig& r) { PutLines(r, "DOOR.SYS", {{51, "40000"}}); }, Outcome::kDoorError, 6, 30},
    {"HugeLine17Userinfo", "userinfo", "USERINFO.DAT",
     [](DropRig& r) { PutLines(r, "USERINFO.DAT", {{17, "99999999999"}}); }, Outcome::kDoorError,
     6, 75},
    {"HugeLogonSecondsSfdoors", "sfdoors", "SFDOORS.DAT",
     [](DropRig& r) {
       PutLines(r, "SFDOORS.DAT", {{15, "99999999999"}});
     },
     Outcome::kDoorError, 6, 120},
    {"HugeHandleDoor32", "door32", "DOOR32.SYS",
     [](DropRig& r) {
       PutLines(r, "DOOR32.SYS", {{2, "99999999999"}});
     },
     Outcome::kDoorError, 6, 32},
    {"HugeNodeDoor32", "door32", "DOOR32.SYS",
     [](DropRig& r) {
       PutLines(r, "DOOR32.SYS", {{11, "40000"}});
     },
     Outcome::kDoorError, 6, 32},
    {"HugeEmulationDoor32", "door32", "DOOR32.SYS",
     [](DropRig& r) {
       PutLines(r, "DOOR32.SYS", {{10, "70000"}});
     },
     Outcome::kDoorError, 6, 32},
    {"EndlessLineDoor32", "door32", "DOOR32.SYS",
     [](DropRig& r) { r.Put("DOOR32.SYS", "2\r\n" + std::string(100000, '7')); },
     Outcome::kDoorError, 7, 32},
    {"BinaryNoiseDorinfo", "dorinfo", "DORINFO1.DEF",
     [](DropRig& r) {
       PutLines(r, "DORINFO1.DEF", {{9, std::string("\x01\xff\x00\x1b[2J", 7)}});
     },
     Outcome::kReads, 0, 0},
    {"UsersSysBinaryNoise", "users-sys-1500", "USERS.SYS",
     [](DropRig& r) { r.Put("USERS.SYS", std::string(285, '\xff')); }, Outcome::kReads, 0, 0},
};

void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

class DropBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(DropBadFile, EndsWithTheNamedError) {
  const BadFile& t = GetParam();
  DropRig rig;
  if (t.fixture != nullptr) rig.CopyFixture(t.fixture);
  if (t.spoil) t.spoil(rig);
  try {
    rig.Read(t.dropName);
    EXPECT_EQ(t.outcome, Outcome::kReads);
  } catch (const DropFileUnreadable& e) {
    EXPECT_EQ(t.outcome, Outcome::kMissing);
    EXPECT_EQ(e.code, t.code) << e.words;
    EXPECT_EQ(e.place, t.place);
    // The words name the path as it was given and what stands there.
    const bool fifo = std::string_view(t.name).starts_with("Fifo");
    const char* cause = t.code == 53 ? " not found" : fifo ? " is a FIFO" : " is a directory";
    EXPECT_NE(e.words.find(cause), std::string::npos) << e.words;
  } catch (const PcboardSysUnreadable&) {
    EXPECT_EQ(t.outcome, Outcome::kPcboardSysUnreadable);
  } catch (const DoorError& e) {
    EXPECT_EQ(t.outcome, Outcome::kDoorError) << e.detail;
    if (t.place == kPlaceDoorSys && (t.code == 62 || t.code == 5)) {
      // Said in words, with the path, for the sysop and the log.
      EXPECT_NE(UpperCase(e.shown).find(t.code == 62 ? "DOOR.SYS IS SHORT: " : "DOOR.SYS IS DAMAGED"),
                std::string::npos)
          << e.shown;
    }
    EXPECT_EQ(e.code, t.code) << e.detail;
    EXPECT_EQ(e.place, t.place) << e.detail;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DropBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A value that does not fit its binary field stops the writer before any of
// the three PCBoard files is touched.
TEST(DropWrite, ValueOutOfRangeLeavesEveryFileAsItWas) {
  struct Case {
    std::function<void(CallerInfo&)> spoil;
    int code;
  };
  const Case cases[] = {
      {[](CallerInfo& c) { c.securityLevel = 40000; }, 5},  // the users-file byte comes first
      {[](CallerInfo& c) { c.pageLength = 300; }, 5},       // byte field
      {[](CallerInfo& c) { c.uploads = 70000; }, 6},
      {[](CallerInfo& c) {
         c.elapsedMinutes = 32767;
         c.timeAdjust = 10;
       },
       6},
  };
  for (const Case& t : cases) {
    DropRig rig;
    rig.CopyFixture("users-sys-1500");
    const std::string users = rig.Bytes("main/users");
    const std::string pcb = rig.Bytes("PCBOARD.SYS");
    const std::string sys = rig.Bytes("USERS.SYS");
    rig.Read("USERS.SYS");
    t.spoil(rig.caller);
    try {
      rig.Write();
      ADD_FAILURE() << "no error";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code, t.code);
      EXPECT_EQ(e.place, kPlaceWriteBase + kDropUsersSys);
    }
    EXPECT_EQ(rig.Bytes("main/users"), users);
    EXPECT_EQ(rig.Bytes("PCBOARD.SYS"), pcb);
    EXPECT_EQ(rig.Bytes("USERS.SYS"), sys);
  }
}

// The disk fills up while the new DOOR.SYS is written: the BBS keeps its file.
TEST(DropWrite, FullDiskKeepsTheOldFile) {
  DropRig rig;
  rig.CopyFixture("door52");
  PutLines(rig, "DOOR.SYS", {{50, std::string(4000, 'x')}});  // a comment that fills the disk
  const std::string before = rig.Bytes("DOOR.SYS");
  rig.Read("DOOR.SYS");
  rig.caller.minutesLeft = 1;

  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  bool failed = false;
  try {
    rig.Write();
  } catch (const DoorError& e) {
    failed = true;
    EXPECT_EQ(e.place, kPlaceWriteBase + kDropDoorSys);
  }
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_TRUE(failed);
  EXPECT_EQ(rig.Bytes("DOOR.SYS"), before);
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(rig.dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1u);  // no temporary file left beside it
}

}  // namespace
}  // namespace zandor
