#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/game.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::TempDir;

// The sysop's screen with everything ever written to it, so that a message
// shown before the error screen replaced it can still be checked.
class RecordingConsole final : public HeadlessConsole {
 public:
  void Write(std::string_view bytes) override {
    written += bytes;
    HeadlessConsole::Write(bytes);
  }
  std::string written;
};

// A line to the caller that cannot be opened, as a missing serial device is.
class UnopenableLink final : public NullLink {
 public:
  void Open(int, std::int16_t&, int, int, std::int32_t, int, bool) override {
    throw DoorError{err::kDeviceUnavailable, 0, "open /dev/ttyS0: no such device"};
  }
};

struct Rig {
  FakeClock clock;
  FakeLink link{clock};
  RecordingConsole console;
  Platform platform{clock, console, link, nullptr};
};

std::string Crlf(const std::vector<std::string>& lines) { return files::JoinLines(lines); }

const std::string kDoorSys = Crlf({"COM1:", "38400",    "8",        "1",  "38400",
                                   "Y",     "N",        "N",        "N",  "JOHN Q PUBLIC",
                                   "TOWN",  "555-1212", "555-1313", "PW", "100",
                                   "3",     "03-11-94", "2700",     "45", "GR",
                                   "23",    "N",        "1",        "1",  "12-31-99",
                                   "7",     "Z",        "0",        "0",  "0",
                                   "9999",  "01-01-70"});
const std::string kConfig = Crlf({"DOOR.SYS", "BBS", "Sam", "Sysop", "", "", "3", "100"});
constexpr const char* kNoLog = "";

// How long each end keeps its message up (no key is pressed): the error
// screen 2 seconds, a start-up message 3, the missing-file message 4 before
// the error screen. Timer-tick waits run a little short of whole seconds.
constexpr std::int64_t kLogged = 2000;
constexpr std::int64_t kMessage = 3000;
constexpr std::int64_t kMissingThenLogged = 4000 + 2000;
constexpr std::int64_t kPcboardMessage = 4000;

TEST(StartUpFailures, EachEndsCleanlyWithItsOwnMessage) {
  struct Case {
    const char* name;
    const char* tail;
    std::vector<std::pair<std::string, std::string>> files;
    const char* shown;  // somewhere on the sysop's screen on the way out
    const char* log;    // the TESSLY.ERR line's start, or kNoLog for none
    std::int64_t waitMs;
  };
  const Case cases[] = {
      {"no configuration named", "   ", {}, "No Configuration file has been specified!", kNoLog,
       kMessage},
      {"missing configuration",
       "NOSUCH.CFG",
       {},
       "File not found",
       "Tessaly: ERROR #  53  in Line 2 ",
       kLogged},
      {"short configuration",
       "DOOR.CFG",
       {{"door.cfg", Crlf({"DOOR.SYS", "BBS", "Sam"})}},
       "Input Past End",
       "Tessaly: ERROR #  62  in Line 2 ",
       kLogged},
      {"empty configuration",
       "DOOR.CFG",
       {{"door.cfg", ""}},
       "Input Past End",
       "Tessaly: ERROR #  62  in Line 2 ",
       kLogged},
      {"unknown drop file",
       "DOOR.CFG",
       {{"door.cfg", Crlf({"C:\\BBS\\DOOR.TXT", "BBS", "Sam", "Sysop"})}},
       "Configuration error!  You must specify the path to one of the following:",
       kNoLog,
       kMessage},
      {"garbled configuration",
       "DOOR.CFG",
       {{"door.cfg", std::string("\xff\xfe") + '\0' + "\x1b[2J\x07garbage\r\n\x01\r\n\r\n\r\n"}},
       "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS",
       kNoLog,
       kMessage},
      {"missing drop file",
       "DOOR.CFG",
       {{"door.cfg", kConfig}},
       "Error reading System File!!",
       "Tessaly: ERROR #  53  in Line 30 ",
       kMissingThenLogged},
      {"USERS.SYS without the PCBOARD.SYS beside it",
       "DOOR.CFG",
       {{"door.cfg", Crlf({"USERS.SYS", "BBS", "Sam", "Sysop"})}, {"USERS.SYS", "x"}},
       "Error reading PCBOARD.SYS",
       kNoLog,
       kPcboardMessage},
      {"PCBOARD.SYS without a connect speed: silent",
       "DOOR.CFG",
       {{"door.cfg", Crlf({"PCBOARD.SYS", "BBS", "Sam", "Sysop"})},
        {"PCBOARD.SYS", std::string(128, ' ')}},
       "",
       kNoLog,
       0},
      {"number too big in the drop file",
       "DOOR.CFG",
       {{"door.cfg", kConfig}, {"DOOR.SYS", Crlf({"COM1:", "38400", "8", "99999"})}},
       "Overflow",
       "Tessaly: ERROR #  6 ",
       kLogged},
      {"interrupt line too big",
       "DOOR.CFG * %IRQ%",
       {{"door.cfg", kConfig}},
       "Overflow",
       "Tessaly: ERROR #  6  in Line 1 ",
       kLogged},
      {"oversized configuration line",
       "DOOR.CFG",
       {{"door.cfg", std::string(200'000, 'A') + "\r\nBBS\r\nSam\r\nSysop\r\n"}},
       "Configuration error!",
       kNoLog,
       kMessage},
      {"configuration is a directory", "CFGDIR", {}, "Path/File access error",
       "Tessaly: ERROR #  75  in Line 2 ", kLogged},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directory("CFGDIR");
    for (const auto& [name, bytes] : c.files) TempDir::Write(name, bytes);
    Rig rig;
    Door door(rig.platform, c.tail);
    door.bbs.SetEnvironment([](const char* name) {
      return std::string(name) == "IRQ" ? std::string("99999") : std::string();
    });
    EXPECT_EQ(door.Run(), 0) << c.name;
    EXPECT_NE(rig.console.written.find(c.shown), std::string::npos) << c.name;
    const std::string log =
        std::filesystem::exists("TESSLY.ERR") ? TempDir::Read("TESSLY.ERR") : "";
    if (std::string(c.log).empty()) {
      EXPECT_EQ(log, "") << c.name;
    } else {
      EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.name << ": " << log;
      EXPECT_EQ(log.find("\r\n"), log.size() - 2) << c.name;  // one line
    }
    EXPECT_NEAR(rig.clock.WaitedMs(), c.waitMs, 50) << c.name;
    EXPECT_EQ(rig.link.Opens(), 0) << c.name;
    EXPECT_TRUE(rig.link.Sends().empty()) << c.name;  // the caller sees none of it
    for (const auto& [name, bytes] : c.files) {
      EXPECT_EQ(TempDir::Read(name), bytes) << c.name << ": " << name;
    }
  }
}

TEST(StartUpFailures, LineThatCannotBeOpenedIsNamedThenLogged) {
  TempDir dir;
  TempDir::Write("door.cfg", kConfig);
  TempDir::Write("DOOR.SYS", kDoorSys);
  FakeClock clock;
  UnopenableLink link;
  RecordingConsole console;
  Platform platform{clock, console, link, nullptr};
  Door door(platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_NE(console.written.find("Error opening the line to the caller!!"), std::string::npos);
  EXPECT_NE(console.written.find("open /dev/ttyS0: no such device"), std::string::npos);
  EXPECT_NE(console.Cells().RowText(20).find("Device unavailable  Aborting"), std::string::npos);
  EXPECT_EQ(TempDir::Read("TESSLY.ERR"),
            "Tessaly: ERROR #  68  in Line 4  ON 03-12-1994 AT 14:05:15\r\n");
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), kDoorSys);  // logged ends give nothing back
}

TEST(StartUpFailures, FossilDriverNotAnsweringSaysGoodbyeAndGivesTheFileBack) {
  TempDir dir;
  TempDir::Write("door.cfg", kConfig);
  std::string doorSys = kDoorSys;
  TempDir::Write("DOOR.SYS", doorSys);
  Rig rig;
  rig.link.SetOpenStatus(0);
  Door door(rig.platform, "door.cfg /FD");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_TRUE(rig.link.lastFossil);
  const std::string sent = rig.link.SentText();
  EXPECT_NE(sent.find("Fossil driver not initialized!"), std::string::npos);
  EXPECT_NE(sent.find("Thank you for using "), std::string::npos);
  EXPECT_GE(rig.clock.WaitedMs(), 4900);
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), doorSys);
  EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR"));
}

TEST(StartUpFailures, ExitAfterAReaderFailedLeavesTheDropFileAlone) {
  TempDir dir;
  TempDir::Write("door.cfg", kConfig);
  const std::string broken = Crlf({"COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "JOHN",
                                   "TOWN", "1", "2", "PW", "100", "3", "03-11-94", "0", "99999"});
  TempDir::Write("DOOR.SYS", broken);
  Rig rig;
  CallerInfo caller;
  Terminal term(rig.platform, caller);
  BbsLink bbs(term, "door.cfg");
  EXPECT_THROW(bbs.DoorStart(), DoorEnd);
  EXPECT_EQ(caller.dropFileType, 3);
  // A late exit (a hang-up handler, say) must not write the half-read record.
  EXPECT_THROW(bbs.DoorExit("y"), DoorEnd);
  EXPECT_NE(rig.console.Cells().RowText(20).find("Error writing System File!!"), std::string::npos);
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), broken);
}

}  // namespace
}  // namespace zandor
