#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/stop_signals.hpp"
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
  std::int16_t Open(const LinkOptions&) override {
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

// kDoorSys with some lines changed (1-based), or cut to its first count.
std::string DoorSysWith(const std::map<int, std::string>& lines, std::size_t count = 32) {
  std::vector<std::string> all = files::SplitLines(kDoorSys);
  for (const auto& [n, text] : lines) all[static_cast<std::size_t>(n - 1)] = text;
  all.resize(count);
  return Crlf(all);
}
constexpr const char* kNoLog = "";

// How long each end keeps its message up (no key is pressed): the error
// screen 2 seconds, a start-up message 3, the missing-file message 4 before
// the error screen. Timer-tick waits run a little short of whole seconds.
constexpr std::int64_t kLogged = 2000;
constexpr std::int64_t kMessage = 3000;
constexpr std::int64_t kMissingThenLogged = 4000 + 2000;
constexpr std::int64_t kPcboardMessage = 4000;

// Each start-up failure is run twice: from a serial BBS, where no line to
// the caller is known before the drop file names its port, and with "/FD",
// where the caller is on standard input/output from the start and hears of
// it too, in plain text (ANSI is not known yet).
TEST(StartUpFailures, EachEndsCleanlyWithItsOwnMessageAndLogLine) {
  struct Case {
    const char* name;
    const char* tail;
    std::vector<std::pair<std::string, std::string>> files;
    const char* shown;  // on the sysop's screen on the way out, and the caller's
    const char* log;    // the TESSLY.ERR line's start, or kNoLog for none
    std::int64_t waitMs;
    const char* logWords = "";  // the cause, in the log and on the sysop's screen
    const char* fifo = nullptr;    // made a FIFO before the call
    const char* folder = nullptr;  // made a directory before the call
    bool lineOpen = false;  // the drop file opened the caller's line before it failed
  };
  const Case cases[] = {
      {"no configuration named", "   ", {}, "No Configuration file has been specified!",
       "Tessaly: ERROR #  101  in Line 1 ", kMessage},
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
       "Tessaly: ERROR #  102  in Line 2 ", kMessage},
      {"garbled configuration",
       "DOOR.CFG",
       {{"door.cfg", std::string("\xff\xfe") + '\0' + "\x1b[2J\x07garbage\r\n\x01\r\n\r\n\r\n"}},
       "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS",
       "Tessaly: ERROR #  102  in Line 2 ", kMessage},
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
       "Tessaly: ERROR #  103  in Line 60 ", kPcboardMessage},
      {"PCBOARD.SYS without a connect speed: silent",
       "DOOR.CFG",
       {{"door.cfg", Crlf({"PCBOARD.SYS", "BBS", "Sam", "Sysop"})},
        {"PCBOARD.SYS", std::string(128, ' ')}},
       "",
       kNoLog,
       0},
      {"number too big in the drop file",
       "DOOR.CFG",
       {{"door.cfg", kConfig}, {"DOOR.SYS", DoorSysWith({{4, "99999"}})}},
       "Overflow",
       "Tessaly: ERROR #  6  in Line 30 ",
       kLogged},
      {"DOOR.SYS of 10 lines", "DOOR.CFG", {{"door.cfg", kConfig}, {"DOOR.SYS", DoorSysWith({}, 10)}},
       "Input Past End", "Tessaly: ERROR #  62  in Line 30 ", kLogged,
       "DOOR.SYS is short: 10 lines, where a DOOR.SYS has at least 31"},
      {"DOOR.SYS of garbage", "DOOR.CFG",
       {{"door.cfg", kConfig}, {"DOOR.SYS", Crlf(std::vector<std::string>(40, "\x01\xfe}{ %&"))}},
       "Illegal Function Call", "Tessaly: ERROR #  5  in Line 30 ", kLogged,
       "DOOR.SYS is damaged: line 1 is no port (COMn: or LOCAL)"},
      {"drop file is a FIFO", "DOOR.CFG", {{"door.cfg", kConfig}}, "Error reading System File!!",
       "Tessaly: ERROR #  75  in Line 30 ", kMissingThenLogged,
       "DOOR.SYS is a FIFO (named pipe), not a file", "DOOR.SYS"},
      {"drop file is a directory", "DOOR.CFG", {{"door.cfg", kConfig}},
       "Error reading System File!!", "Tessaly: ERROR #  75  in Line 30 ", kMissingThenLogged,
       "DOOR.SYS is a directory, not a file", nullptr, "DOOR.SYS"},
      {"missing drop file keeps the case it was given", "DOOR.CFG",
       {{"door.cfg", Crlf({"Node1/Door.Sys", "BBS", "Sam", "Sysop", "", "", "3", "100"})}},
       "Error reading System File!!", "Tessaly: ERROR #  53  in Line 30 ", kMissingThenLogged,
       "Node1/Door.Sys not found"},
      {"configuration is a FIFO", "DOOR.CFG", {}, "is a FIFO (named pipe), not a file",
       "Tessaly: ERROR #  75  in Line 2 ", kLogged, "configuration file ", "door.cfg"},
      {"missing configuration keeps the case it was given", "NoSuch.Cfg", {}, "File not found",
       "Tessaly: ERROR #  53  in Line 2 ", kLogged, "configuration file NoSuch.Cfg"},
      {"decks a day too large for their field",
       "DOOR.CFG",
       {{"door.cfg", Crlf({"DOOR.SYS", "BBS", "Sam", "Sysop", "", "", "99999", "100"})},
        {"DOOR.SYS", kDoorSys}},
       "Overflow", "Tessaly: ERROR #  6  in Line 10 ", kLogged,
       "line 7 (decks a day) is too large: 99999", nullptr, nullptr, true},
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
       "Tessaly: ERROR #  102  in Line 2 ", kMessage},
      {"configuration is a directory", "CFGDIR", {}, "Path/File access error",
       "Tessaly: ERROR #  75  in Line 2 ", kLogged},
  };
  for (const Case& c : cases) {
    for (const bool fd : {false, true}) {
      // A tail of blanks and "/FD" would name "/FD" as the configuration.
      if (fd && std::string(c.tail).find_first_not_of(' ') == std::string::npos) continue;
      const std::string name = std::string(c.name) + (fd ? " (/FD)" : "");
      TempDir dir;
      std::filesystem::create_directory("CFGDIR");
      for (const auto& [file, bytes] : c.files) TempDir::Write(file, bytes);
      if (c.fifo != nullptr) {
        ASSERT_EQ(mkfifo(c.fifo, 0600), 0) << name;
      }
      if (c.folder != nullptr) std::filesystem::create_directory(c.folder);
      Rig rig;
      Door door(rig.platform, std::string(c.tail) + (fd ? " /FD" : ""));
      door.bbs.SetEnvironment([](const char* variable) {
        return std::string(variable) == "IRQ" ? std::string("99999") : std::string();
      });
      EXPECT_EQ(door.Run(), 0) << name;
      EXPECT_NE(rig.console.written.find(c.shown), std::string::npos) << name;
      const std::string log =
          std::filesystem::exists("TESSLY.ERR") ? TempDir::Read("TESSLY.ERR") : "";
      if (std::string(c.log).empty()) {
        EXPECT_EQ(log, "") << name;
      } else {
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << name << ": " << log;
        EXPECT_EQ(log.find("\r\n"), log.size() - 2) << name;  // one line
        EXPECT_LT(log.size(), 400u) << name;  // a runaway line is not copied whole
        EXPECT_NE(log.find(c.logWords), std::string::npos) << name << ": " << log;
        EXPECT_NE(rig.console.written.find(c.logWords), std::string::npos) << name;
      }
      EXPECT_NEAR(rig.clock.WaitedMs(), c.waitMs, 50) << name;
      const std::string sent = rig.link.SentText();
      // The caller may read which file, never where the board keeps it.
      EXPECT_EQ(sent.find(std::filesystem::current_path().string()), std::string::npos)
          << name << ": " << sent;
      if (!fd && !c.lineOpen) {
        EXPECT_EQ(rig.link.Opens(), 0) << name;
        EXPECT_EQ(sent, "") << name;
      } else if (std::string(c.shown).empty()) {
        EXPECT_EQ(sent, "") << name;
      } else {
        EXPECT_EQ(rig.link.lastFossil, fd) << name;
        EXPECT_NE(sent.find(c.shown), std::string::npos) << name << ": " << sent;
        EXPECT_EQ(sent.find('\x1b'), std::string::npos) << name << ": " << sent;
        EXPECT_FALSE(rig.link.IsOpen()) << name;  // let go, so that it all leaves
      }
      for (const auto& [file, bytes] : c.files) {
        EXPECT_EQ(TempDir::Read(file), bytes) << name << ": " << file;
      }
    }
  }
}

// A folder name with blanks in it is no more the caller's business than one
// without: the caller reads the drop file's name and the cause, the log and
// the sysop's screen the whole path.
TEST(StartUpFailures, DropFileFolderWithBlanksStaysOffTheCallersScreen) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // the DOOR.SYS; none: nothing there
    bool folder;                       // a directory in its place
    const char* words;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false, "DOOR.SYS not found"},
      {"a directory", std::nullopt, true, "DOOR.SYS is a directory, not a file"},
      {"short", DoorSysWith({}, 10), false, "DOOR.SYS is short: 10 lines"},
      {"damaged", Crlf(std::vector<std::string>(40, "garbage")), false, "DOOR.SYS is damaged"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directories("Secret Board/node 1");
    const std::string path = "Secret Board/node 1/DOOR.SYS";
    if (c.folder) std::filesystem::create_directory(path);
    if (c.bytes) TempDir::Write(path, *c.bytes);
    TempDir::Write("door.cfg", Crlf({path, "BBS", "Sam", "Sysop", "", "", "3", "100"}));
    Rig rig;
    Door door(rig.platform, "door.cfg /FD");
    EXPECT_EQ(door.Run(), 0) << c.name;
    const std::string sent = rig.link.SentText();
    EXPECT_NE(sent.find("\r\n" + std::string(c.words)), std::string::npos) << c.name << ": " << sent;
    for (const char* folder : {"Secret", "Board", "node 1"}) {
      EXPECT_EQ(sent.find(folder), std::string::npos) << c.name << ": " << folder << " in " << sent;
    }
    const std::string log = TempDir::Read("TESSLY.ERR");
    EXPECT_NE(log.find("Secret Board/node 1/" + std::string(c.words)), std::string::npos)
        << c.name << ": " << log;
    EXPECT_NE(rig.console.written.find("Secret Board/node 1/DOOR.SYS"), std::string::npos)
        << c.name;
  }
}

// A drop file deep down a long path: the log line and the sysop's rows are
// cut in the path's middle, so that the file's name and the cause stay.
TEST(StartUpFailures, DeepPathKeepsTheFileNameAndTheCause) {
  TempDir dir;
  std::string path = "/nowhere";
  while (path.size() < 400) path += "/folder\x1b[2J";
  path += "/DOOR.SYS";
  TempDir::Write("door.cfg", Crlf({path, "BBS", "Sam", "Sysop", "", "", "3", "100"}));
  Rig rig;
  Door door(rig.platform, "door.cfg /FD");
  EXPECT_EQ(door.Run(), 0);
  const std::string log = TempDir::Read("TESSLY.ERR");
  EXPECT_EQ(log.rfind("Tessaly: ERROR #  53  in Line 30  ON ", 0), 0u) << log;
  EXPECT_LT(log.size(), 400u) << log;
  EXPECT_NE(log.find("  /nowhere/folder?[2J/"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 20), "DOOR.SYS not found\r\n") << log;
  // Row 21 under the message, then rows 22 and 23.
  EXPECT_NE(rig.console.written.find("?[2J/DOOR.SYS not found"), std::string::npos);
  EXPECT_EQ(rig.console.written.find("\x1b[2J"), std::string::npos);  // the path's own
  EXPECT_NE(rig.link.SentText().find("\r\nDOOR.SYS not found\r\n"), std::string::npos);
}

// A BBS that hangs up on a door that fails to start (SIGTERM, SIGHUP) has it
// gone at once: no message is waited out, and the failure is still logged.
TEST(StartUpFailures, AStopSignalCutsEveryMessageShort) {
  struct Case {
    const char* name;
    const char* tail;
    std::vector<std::pair<std::string, std::string>> files;
    const char* log;
  };
  const Case cases[] = {
      {"no configuration named", "   ", {}, "Tessaly: ERROR #  101  in Line 1 "},
      {"unknown drop file",
       "DOOR.CFG",
       {{"door.cfg", Crlf({"C:\\BBS\\DOOR.TXT", "BBS", "Sam", "Sysop"})}},
       "Tessaly: ERROR #  102  in Line 2 "},
      {"missing drop file", "DOOR.CFG", {{"door.cfg", kConfig}}, "Tessaly: ERROR #  53  in Line 30 "},
      {"missing configuration", "NOSUCH.CFG", {}, "Tessaly: ERROR #  53  in Line 2 "},
  };
  StopSignals& stops = StopSignals::Install();
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [file, bytes] : c.files) TempDir::Write(file, bytes);
    Rig rig;
    rig.platform.stopSignals = &stops;
    Door door(rig.platform, c.tail);
    raise(SIGTERM);
    EXPECT_EQ(door.Run(), 0) << c.name;
    stops.Clear();
    EXPECT_EQ(rig.clock.WaitedMs(), 0) << c.name;
    EXPECT_EQ(TempDir::Read("TESSLY.ERR").rfind(c.log, 0), 0u) << c.name;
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

// "/FD" with no connection on standard input/output: no caller to tell, so
// the sysop's screen and the log say it.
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
  EXPECT_NE(rig.console.written.find("Fossil driver not initialized!"), std::string::npos);
  EXPECT_GE(rig.clock.WaitedMs(), 4900);
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), doorSys);
  const std::string log = TempDir::Read("TESSLY.ERR");
  EXPECT_EQ(log.rfind("Tessaly: ERROR #  104  in Line 4  ON 03-12-1994 AT ", 0), 0u) << log;
  EXPECT_EQ(log.find("\r\n"), log.size() - 2);
}

// Started outside its directory (a BBS entry without a working directory),
// the door cannot find its game files: the caller, the sysop and the log
// are told which file, and the sysop and the log where it was looked for,
// whichever line it is.
TEST(StartUpFailures, MissingGameFilesAreNamedWithTheirDirectory) {
  for (const char* tail : {"door.cfg", "door.cfg /FD"}) {
    TempDir dir;
    TempDir::Write("door.cfg", kConfig);
    TempDir::Write("DOOR.SYS", kDoorSys);
    Rig rig;
    rig.link.AnswerCursorRequests(true);
    Door door(rig.platform, tail);
    EXPECT_EQ(door.Run(), 0) << tail;
    const std::string where = "open.fil not found in " + std::filesystem::current_path().string() +
                              " (the current directory)";
    const std::string sent = rig.link.SentText();
    EXPECT_NE(sent.find("ERROR! File not found  Aborting......."), std::string::npos) << tail;
    // The caller reads which file, never the board's folders.
    EXPECT_NE(sent.find("open.fil not found in the door's directory"), std::string::npos)
        << tail << ": " << sent;
    EXPECT_EQ(sent.find(std::filesystem::current_path().string()), std::string::npos) << tail;
    EXPECT_NE(rig.console.written.find(where), std::string::npos) << tail;
    const std::string log = TempDir::Read("TESSLY.ERR");
    // The fields stay where the log's readers find them; the words follow.
    const std::string fields = "Tessaly: ERROR #  53  in Line 20  ON 03-12-1994 AT ";
    EXPECT_EQ(log.rfind(fields, 0), 0u) << log;
    EXPECT_EQ(log.substr(fields.size() + 8), "  " + where + "\r\n") << log;  // after hh:mm:ss
    EXPECT_EQ(TempDir::Read("DOOR.SYS"), kDoorSys) << tail;  // logged ends give nothing back
  }
}

// A configuration of the four lines many doors stop at.
TEST(StartUpFailures, ConfigurationWithoutTheGameSettingsSaysWhichLines) {
  TempDir dir;
  TempDir::Write("door.cfg", Crlf({"DOOR.SYS", "BBS", "Sam", "Sysop"}));
  TempDir::Write("DOOR.SYS", kDoorSys);
  Rig rig;
  Door door(rig.platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  const std::string words = "door.cfg ends before the game's settings (lines 5 to 8)";
  EXPECT_NE(rig.link.SentText().find("ERROR! Input Past End  Aborting.......\r\n" + words),
            std::string::npos)
      << rig.link.SentText();
  EXPECT_NE(rig.console.Cells().RowText(22).find(words), std::string::npos);
  const std::string log = TempDir::Read("TESSLY.ERR");
  EXPECT_EQ(log.rfind("Tessaly: ERROR #  62  in Line 10  ON ", 0), 0u) << log;
  EXPECT_TRUE(log.ends_with("  " + words + "\r\n")) << log;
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
  EXPECT_THROW(bbs.DoorExit(ExitMode::kGoodbye), DoorEnd);
  EXPECT_NE(rig.console.Cells().RowText(20).find("Error writing System File!!"), std::string::npos);
  EXPECT_EQ(TempDir::Read("DOOR.SYS"), broken);
}

}  // namespace
}  // namespace zandor
