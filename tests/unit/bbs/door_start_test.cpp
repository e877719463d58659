#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "bbs/door.hpp"
#include "platform/errors.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

struct StartRig : support::FakePlatform {
  explicit StartRig(std::string tail) : bbs(term, std::move(tail)) {}
  CallerInfo caller;
  Terminal term{platform, caller};
  BbsLink bbs;
};

TEST(DoorStart, LocalModeValues) {
  StartRig rig("  zandor.cfg local");
  rig.caller.doorTitle = "Zandor Cards";
  rig.bbs.DoorStart();
  const CallerInfo& c = rig.caller;
  EXPECT_EQ(c.commandLine, "ZANDOR.CFG");
  EXPECT_EQ(c.fullName, "SysOp");
  EXPECT_EQ(c.firstName, "SysOp");
  EXPECT_EQ(c.timeLeft, 999);
  EXPECT_EQ(c.timesOn, 1);
  EXPECT_EQ(c.bbsName, "Local");
  EXPECT_EQ(c.comPort, 1);
  EXPECT_EQ(c.nodeNumber, 1);
  EXPECT_TRUE(c.localMode);
  EXPECT_TRUE(c.localDisplay);
  EXPECT_TRUE(c.ansi);
  EXPECT_TRUE(c.colour);
  EXPECT_EQ(c.logonTime, "14:05");
  EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
  EXPECT_EQ(c.startMinute, 14 * 60 + 5);
  EXPECT_EQ(c.lastCallDate, "031294");
  EXPECT_EQ(c.baudRate.Text(), "LOCAL");
  EXPECT_EQ(c.lockedRate.Text(), "LOCAL");
  EXPECT_EQ(c.dropFileType, 0);
  EXPECT_EQ(c.minutesLeft, 999);
  // The status rows are up once start-up returns.
  EXPECT_NE(rig.console.Cells().RowText(24).find("(LOCAL) SysOp"), std::string::npos);
  EXPECT_TRUE(rig.link.Sends().empty());
  rig.bbs.DetectAnsi();
  EXPECT_TRUE(c.ansi);
}

TEST(DoorStart, CommandTailGivesFossilAndInterruptLine) {
  struct Case {
    const char* tail;
    bool fossil;
    int irq;
    bool plain = false;  // the link is told before it opens
  };
  const Case cases[] = {
      {"C:\\DOORS\\CARDS.CFG /FD LOCAL", true, 0},  // the two characters after "/" are FD
      {"C:\\DOORS\\CARDS.CFG /FD /RAW LOCAL", true, 0, true},
      {"C:\\DOORS\\CARDS.CFG /5 LOCAL", false, 5},
      {"CARDS.CFG /10 LOCAL", false, 10},
      {"CARDS.CFG * %IRQ% LOCAL", false, 7},
      {"12CARDS.CFG * LOCAL", false, 12},  // "*" without "/": the tail's first two characters
      {"CARDS.CFG LOCAL", false, 0},
  };
  for (const auto& c : cases) {
    StartRig rig(c.tail);
    rig.bbs.SetEnvironment([](const char* name) {
      return std::string(name) == "IRQ" ? std::string("7") : std::string();
    });
    rig.bbs.DoorStart();
    EXPECT_EQ(rig.caller.useFossil, c.fossil) << c.tail;
    EXPECT_EQ(rig.caller.irq, c.irq) << c.tail;
    EXPECT_EQ(rig.link.PlainSocket(), c.plain) << c.tail;
  }
}

TEST(CommandTail, SwitchesAreTheWordsAfterTheConfigurationFile) {
  struct Case {
    const char* tail;
    bool local;
    bool fossil;
    int irq;
    bool plain = false;
    std::optional<bool> utf8 = std::nullopt;
  };
  const Case cases[] = {
      {"DOOR.CFG LOCAL", true, false, 0},
      {"LOCAL", true, false, 0},
      {"DOOR.CFG /5", false, false, 5},
      {"DOOR.CFG /FD", false, true, 0},
      {"DOOR.CFG /FD LOCAL /5", true, true, 0},  // the first "/" decides
      {"DOOR.CFG * %IRQ%", false, false, 7},
      {"DOOR.CFG", false, false, 0},
      {"DOOR.CFG /FD /RAW", false, true, 0, true},
      {"DOOR.CFG /RAW", false, false, 0, true},
      {"DOOR.CFG /5 /RAW", false, false, 5, true},
      // Linux paths: nothing in the path is a switch.
      {"/USR/LOCAL/BBS/ZANDOR.CFG", false, false, 0},
      {"/USR/LOCAL/BBS/ZANDOR.CFG LOCAL", true, false, 0},
      {"/HOME/BBS/ZANDOR.CFG /5", false, false, 5},
      {"/SRV/FDOORS/ZANDOR.CFG", false, false, 0},
      {"/12/ZANDOR.CFG", false, false, 0},
      {"/HOME/BBS/ZANDOR.CFG /FD", false, true, 0},
      {"C:\\LOCAL\\ZANDOR.CFG", false, false, 0},
      {"/SRV/RAW/ZANDOR.CFG /FD", false, true, 0},
      // The character set the sysop names; the word switches name no
      // interrupt line, wherever they stand.
      {"DOOR.CFG /FD /UTF8", false, true, 0, false, true},
      {"DOOR.CFG /UTF8 /5", false, false, 5, false, true},
      {"DOOR.CFG /CP437 /RAW /10", false, false, 10, true, false},
      {"/SRV/UTF8/ZANDOR.CFG", false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TailAsksLocal(c.tail), c.local) << c.tail;
    EXPECT_EQ(TailAsksFossil(c.tail), c.fossil) << c.tail;
    EXPECT_EQ(TailIrq(c.tail, "7"), c.irq) << c.tail;
    EXPECT_EQ(TailAsksPlainSocket(c.tail), c.plain) << c.tail;
    EXPECT_EQ(TailAsksUtf8(c.tail), c.utf8) << c.tail;
  }
  EXPECT_THROW(TailIrq("DOOR.CFG * %IRQ%", "40000"), DoorError);  // Overflow
}

TEST(DoorStart, DropFilePathPlaceholdersComeFromTheEnvironment) {
  const Environment env = [](const char* name) -> std::string {
    const std::string n = name;
    if (n == "PCBDRIVE") return "C:";
    if (n == "PCBDIR") return "/home/bbs";
    if (n == "PCBNODE") return "3";
    return "";  // WCNODEID unset
  };
  struct Case {
    const char* line;
    const char* path;
  };
  const Case cases[] = {
      {"%PCBDRIVE%\\PCB\\PCBOARD.SYS", "C:\\PCB\\PCBOARD.SYS"},
      {"  %pcbdir%/node%PcbNode%/door.sys  ", "/home/bbs/node3/door.sys"},  // case as written
      {"%PCBDIR%/%PCBDIR%/DOOR.SYS", "/home/bbs/%PCBDIR%/DOOR.SYS"},        // first only
      {"/BBS/%WCNODEID%DORINFO1.DEF", "/BBS/DORINFO1.DEF"},
      {"%PCBNODE", "%PCBNODE"},
  };
  for (const Case& c : cases) EXPECT_EQ(DropFilePathOfLine(c.line, env), c.path) << c.line;
}

TEST(DoorStart, GtuserPortAndNodeLinesAreAtLeastOne) {
  struct Case {
    std::string extraLines;
    int port;
    int node;
  };
  const Case cases[] = {
      {"2\r\n5\r\n", 2, 5},
      {"3\r\n", 3, 1},  // the file ends before the node line
      {"", 1, 1},
      {"0\r\n-4\r\n", 1, 1},
  };
  for (const Case& c : cases) {
    support::TempDir dir;
    support::TempDir::Write("door.cfg", "GTUSER.BBS\r\nBBS\r\nSam\r\nSysop\r\n" + c.extraLines);
    support::TempDir::Write("GTUSER.BBS", "A JOHN PUBLIC X 2400 ANSI 03-11-94 60 90 14:00\r\n");
    StartRig rig("door.cfg");
    rig.bbs.DoorStart();
    EXPECT_EQ(rig.caller.dropFileType, 9) << c.extraLines;
    EXPECT_EQ(rig.caller.comPort, c.port) << c.extraLines;
    EXPECT_EQ(rig.caller.nodeNumber, c.node) << c.extraLines;
    EXPECT_EQ(rig.link.lastPort, c.port) << c.extraLines;
    EXPECT_TRUE(rig.link.CarrierHandlerSet());
  }
}

TEST(DoorStart, DorinfoOfATwoDigitNodeIsReadNotRefused) {
  support::TempDir dir;
  support::TempDir::Write("door.cfg", "bbs/node10/dorinfo10.def\r\nBBS\r\nSam\r\nSysop\r\n");
  std::filesystem::create_directories("bbs/node10");
  support::TempDir::Write("bbs/node10/DORINFO10.DEF",
                          "THE BBS\r\nSAM\r\nSYSOP\r\nCOM2\r\n38400 BAUD,N,8,1\r\n 0\r\n"
                          "JOHN\r\nPUBLIC\r\nTOWN\r\n1\r\n100\r\n45\r\n-1\r\n");
  StartRig rig("door.cfg");
  rig.bbs.DoorStart();
  EXPECT_EQ(rig.caller.dropFilePath, "bbs/node10/dorinfo10.def");  // found whatever its case
  EXPECT_EQ(rig.caller.dropFileType, 6);
  EXPECT_EQ(rig.caller.nodeNumber, 10);
  EXPECT_EQ(rig.link.lastPort, 2);
}

// DOOR32.SYS names the line to the caller itself, and BBS packages disagree
// on how (comm type 0 beside a live socket, 2 beside -1): every combination
// of comm type, what the descriptor really is, and "/FD".
TEST(DoorStart, Door32CommTypeAndHandleChooseTheLink) {
  enum class Line { kTelnet, kSerial, kStdio, kLocal };
  struct Case {
    int commType;
    int handle;
    std::optional<HandleKind> open;  // what the BBS left open at that descriptor
    bool fossil;
    Line line;
  };
  constexpr auto kTelnet = HandleKind::kTelnet;
  constexpr auto kSerial = HandleKind::kSerial;
  constexpr auto kNone = std::nullopt;
  // clang-format off
  const Case cases[] = {
      {2, 7, kTelnet, false, Line::kTelnet}, {2, 7, kTelnet, true, Line::kTelnet},
      {2, 7, kSerial, false, Line::kLocal},  {2, 7, kSerial, true, Line::kStdio},
      {2, 7, kNone, false, Line::kLocal},    {2, 7, kNone, true, Line::kStdio},
      {2, -1, kNone, false, Line::kLocal},   {2, -1, kNone, true, Line::kStdio},
      {2, 0, kTelnet, false, Line::kTelnet}, {2, 0, kTelnet, true, Line::kTelnet},
      {1, 0, kSerial, false, Line::kLocal},  {1, 0, kSerial, true, Line::kStdio},
      {1, 4, kSerial, false, Line::kSerial}, {1, 4, kSerial, true, Line::kSerial},
      {1, 4, kTelnet, false, Line::kLocal},  {1, 4, kTelnet, true, Line::kStdio},
      {1, 4, kNone, false, Line::kLocal},    {1, 4, kNone, true, Line::kStdio},
      {1, -1, kNone, false, Line::kLocal},   {1, -1, kNone, true, Line::kStdio},
      {0, 7, kTelnet, false, Line::kLocal},  {0, 7, kTelnet, true, Line::kStdio},
      {0, -1, kNone, false, Line::kLocal},   {0, -1, kNone, true, Line::kStdio},
      {3, 7, kTelnet, false, Line::kLocal},  {3, 7, kSerial, true, Line::kStdio},
  };
  // clang-format on
  for (const Case& t : cases) {
    const std::string name =
        "comm " + std::to_string(t.commType) + " handle " + std::to_string(t.handle) + " open " +
        (t.open ? std::to_string(static_cast<int>(*t.open)) : "-") + (t.fossil ? " /FD" : "");
    support::TempDir dir;
    support::TempDir::Write("door.cfg", "DOOR32.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
    const std::string drop = std::to_string(t.commType) + "\r\n" + std::to_string(t.handle) +
                             "\r\n38400\r\nSome BBS\r\n17\r\nJOHN Q PUBLIC\r\nJQP\r\n"
                             "110\r\n59\r\n1\r\n3\r\n";
    support::TempDir::Write("door32.sys", drop);
    StartRig rig(t.fossil ? "door.cfg /FD" : "door.cfg");
    if (t.open) rig.link.OfferHandle(*t.open, t.handle);
    rig.bbs.DoorStart();

    const CallerInfo& c = rig.caller;
    const bool adopted = t.line == Line::kTelnet || t.line == Line::kSerial;
    const bool remote = t.line != Line::kLocal;
    EXPECT_EQ(c.dropFileType, kDropDoor32Sys) << name;
    EXPECT_EQ(rig.link.Adopted(), adopted) << name;
    if (adopted) {
      EXPECT_EQ(rig.link.AdoptedKind(), t.line == Line::kTelnet ? kTelnet : kSerial) << name;
      EXPECT_EQ(rig.link.AdoptedFd(), t.handle) << name;
    }
    EXPECT_EQ(c.localMode, !remote) << name;
    EXPECT_EQ(c.baudRate.Text(), remote ? "38400" : "LOCAL") << name;
    EXPECT_EQ(c.comPort, remote ? 1 : 0) << name;
    EXPECT_EQ(rig.link.Opens(), remote ? 1 : 0) << name;
    EXPECT_EQ(rig.link.CarrierHandlerSet(), remote) << name;
    EXPECT_EQ(rig.link.lastFossil, remote && t.fossil) << name;
    EXPECT_NE(rig.console.Cells().RowText(24).find(remote ? "(38400) JOHN Q PUBLIC"
                                                          : "(LOCAL) JOHN Q PUBLIC"),
              std::string::npos)
        << name << ": " << rig.console.Cells().RowText(24);

    // Nothing goes back to the BBS, and that is no error.
    EXPECT_THROW(rig.bbs.DoorExit(ExitMode::kSilent), DoorEnd);
    EXPECT_EQ(support::TempDir::Read("door32.sys"), drop) << name;
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(rig.console.Cells().RowText(row).find("Error writing"), std::string::npos)
          << name << " row " << row;
    }
    EXPECT_EQ(rig.link.Closes(), remote ? 1 : 0) << name;
    EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR")) << name;
  }
}

TEST(DoorStart, Door32SpeedOfARemoteCallIsOneTheStatusLineCanShow) {
  struct Case {
    const char* line3;
    const char* remote;  // baudRate of a call on the adopted socket
  };
  const Case cases[] = {
      {"115200", "115200"}, {"0", "38400"}, {"", "38400"}, {"LOCAL", "38400"}, {"2400", "2400"},
  };
  for (const Case& t : cases) {
    for (const bool socketOpen : {true, false}) {
      support::TempDir dir;
      support::TempDir::Write("door.cfg", "DOOR32.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
      support::TempDir::Write("DOOR32.SYS", "2\r\n5\r\n" + std::string(t.line3) +
                                                "\r\nBBS\r\n1\r\nJOHN\r\nJ\r\n10\r\n"
                                                "30\r\n1\r\n1\r\n");
      StartRig rig("door.cfg");
      if (socketOpen) rig.link.OfferHandle(HandleKind::kTelnet, 5);
      rig.bbs.DoorStart();
      EXPECT_EQ(rig.caller.baudRate.Text(), socketOpen ? t.remote : "LOCAL") << t.line3;
      EXPECT_EQ(rig.caller.localMode, !socketOpen) << t.line3;
    }
  }
}

TEST(DoorStart, Door32MissingIsTheSystemFileError) {
  support::TempDir dir;
  support::TempDir::Write("door.cfg", "NODE1/DOOR32.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
  StartRig rig("door.cfg");
  EXPECT_THROW(rig.bbs.DoorStart(), DoorEnd);
  EXPECT_EQ(rig.caller.dropFileType, kDropDoor32Sys);
  EXPECT_FALSE(rig.link.Adopted());
  EXPECT_EQ(rig.link.Opens(), 0);
  const std::string log = support::TempDir::Read("TESSLY.ERR");
  EXPECT_EQ(log.rfind("Tessaly: ERROR #  53  in Line 32  ON ", 0), 0u) << log;
}

TEST(DetectAnsi, TwoRequestsEachListeningTwoSecondsUntilTheWholeAnswerIsIn) {
  struct Case {
    const char* name;
    std::int64_t answerAfterMs;  // -1: answers each request at once; 0: never
    const char* answer;
    bool ansi;
    int requests;
    std::int64_t waitedMs;
  };
  const Case cases[] = {
      {"answers at once", -1, "", true, 1, 0},
      {"slow first answer is caught by the second try", 2500, "\x1b[24;80R", true, 2, 2500},
      {"answer after both tries", 4500, "\x1b[24;80R", false, 2, 2 * 1977},
      {"bytes without the bracket", 500, "24;80R", false, 2, 2 * 1977},
      {"an answer cut short still counts", 300, "\x1b[24", true, 1, 1977},
      {"silent", 0, "", false, 2, 2 * 1977},
  };
  for (const Case& c : cases) {
    support::FakePlatform fake;
    CallerInfo caller;
    caller.localMode = false;
    Terminal term(fake.platform, caller);
    BbsLink bbs(term, "DOOR.CFG");
    if (c.answerAfterMs < 0) fake.link.AnswerCursorRequests(true);
    if (c.answerAfterMs > 0) fake.link.TypeAfter(c.answerAfterMs, c.answer);
    bbs.DetectAnsi();
    EXPECT_EQ(caller.ansi, c.ansi) << c.name;
    EXPECT_EQ(static_cast<int>(fake.link.Sends().size()), c.requests) << c.name;
    for (const std::string& s : fake.link.Sends()) EXPECT_EQ(s, "\x1b[6n") << c.name;
    EXPECT_EQ(fake.clock.WaitedMs(), c.waitedMs) << c.name;
    EXPECT_FALSE(fake.link.InputPending() && c.ansi) << c.name;  // the answer is not left over
  }
  // An answer that arrives in pieces is read to its end, none of it left to
  // be taken for the caller's first keys.
  support::FakePlatform fake;
  CallerInfo caller;
  caller.localMode = false;
  Terminal term(fake.platform, caller);
  BbsLink bbs(term, "DOOR.CFG");
  fake.link.TypeAfter(40, "\x1b[");
  fake.link.TypeAfter(30, "24;8");
  fake.link.TypeAfter(30, "0R");
  fake.link.TypeAfter(500, "Y");
  bbs.DetectAnsi();
  EXPECT_TRUE(caller.ansi);
  EXPECT_EQ(fake.clock.WaitedMs(), 100);
  fake.clock.Sleep(1000);
  EXPECT_EQ(fake.link.ReadChar(), 'Y');
}

TEST(DoorStart, NoConfigurationFileNamedEndsWithTheBanner) {
  support::TempDir dir;
  StartRig rig("   ");
  EXPECT_THROW(rig.bbs.DoorStart(), DoorEnd);
  const ScreenCells& s = rig.console.Cells();
  EXPECT_EQ(s.Text(20, 20, 41), "No Configuration file has been specified!");
  EXPECT_EQ(s.At(8, 20).ch, '#');
  EXPECT_TRUE(s.Blinking(8, 20));
  EXPECT_EQ(s.Background(8, 20), 4);
  EXPECT_EQ(rig.console.Beeps(), 1);
  // Three seconds of timer ticks, a little short of 3000 ms.
  EXPECT_NEAR(rig.clock.WaitedMs(), 3000, 50);
  EXPECT_EQ(support::TempDir::Read("TESSLY.ERR"),
            "Tessaly: ERROR #  101  in Line 1  ON 03-12-1994 AT 14:05:11  "
            "No Configuration file has been specified!\r\n");
}

}  // namespace
}  // namespace zandor
