// Telling a caller's UTF-8 terminal from a code page 437 one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bbs/door.hpp"
#include "support/fake_platform.hpp"

namespace zandor {
namespace {

TEST(Utf8Probe, OneColumnBetweenTheTwoAnswersIsUtf8) {
  struct Case {
    const char* what;
    std::string answers;
    std::optional<int> moved;
  };
  const Case cases[] = {
      {"moved one column", "\x1b[5;10R\x1b[5;11R", 1},
      {"moved two: a cell for each byte", "\x1b[5;10R\x1b[5;12R", 2},
      {"moved three", "\x1b[24;1R\x1b[24;4R", 3},
      {"did not move", "\x1b[1;1R\x1b[1;1R", 0},
      {"keys typed between the answers", "y\x1b[3;7Rq\x1b[3;8R", 1},
      {"a wrap to the next row", "\x1b[5;80R\x1b[6;1R", std::nullopt},
      {"no second answer", "\x1b[5;10R", std::nullopt},
      {"a first answer cut short", "\x1b[5;10\x1b[5;11R", std::nullopt},
      {"no answer", "", std::nullopt},
      {"not reports", "[5;10R[5;11R\x1b[5R\x1b[;11R", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ProbeColumnsMoved(c.answers), c.moved) << c.what;
}

struct ProbeRig : support::FakePlatform {
  explicit ProbeRig(const std::string& tail, const std::string& charsetVariable = "")
      : bbs(term, tail) {
    support::MakeRemoteAnsiCaller(caller);
    bbs.SetEnvironment([charsetVariable](const char* name) {
      return std::string(name) == kCharsetVariable ? charsetVariable : std::string();
    });
  }
  CallerInfo caller;
  Terminal term{platform, caller};
  BbsLink bbs;
};

TEST(Utf8Probe, TheCursorDecidesUnlessTheSysopHasSaid) {
  enum class Line { kUtf8Terminal, kCp437Terminal, kOneAnswer, kTwoColumns, kSilent };
  struct Case {
    const char* what;
    Line line;
    const char* tail;
    const char* variable;
    bool ansi;
    bool utf8;
    bool asked;  // the probe went out
    std::int64_t waitedMs;
  };
  const std::int64_t kTry = Terminal::DelayMs(2);
  const Case cases[] = {
      {"a UTF-8 terminal", Line::kUtf8Terminal, "DOOR.CFG", "", true, true, true, 0},
      {"a code page 437 terminal", Line::kCp437Terminal, "DOOR.CFG", "", true, false, true, 0},
      {"one answer only", Line::kOneAnswer, "DOOR.CFG", "", true, false, true, kTry},
      {"two columns, slowly", Line::kTwoColumns, "DOOR.CFG", "", true, false, true, 300},
      {"no answer", Line::kSilent, "DOOR.CFG", "", true, false, true, kTry},
      {"no ANSI: nothing to ask", Line::kUtf8Terminal, "DOOR.CFG", "", false, false, false, 0},
      {"/UTF8", Line::kCp437Terminal, "DOOR.CFG /FD /UTF8", "", true, true, false, 0},
      {"/UTF8 without ANSI", Line::kSilent, "DOOR.CFG /UTF8", "", false, true, false, 0},
      {"/CP437", Line::kUtf8Terminal, "DOOR.CFG /CP437", "", true, false, false, 0},
      {"the variable", Line::kCp437Terminal, "DOOR.CFG", " utf-8 ", true, true, false, 0},
      {"the variable, CP437", Line::kUtf8Terminal, "DOOR.CFG", "cp437", true, false, false, 0},
      {"the command line over the variable", Line::kUtf8Terminal, "DOOR.CFG /CP437", "UTF8",
       true, false, false, 0},
      {"a variable that says nothing", Line::kUtf8Terminal, "DOOR.CFG", "latin1", true, true,
       true, 0},
  };
  for (const Case& c : cases) {
    ProbeRig rig(c.tail, c.variable);
    rig.caller.ansi = c.ansi;
    FakeLink& link = rig.link;
    link.ReadAsTerminal();
    switch (c.line) {
      case Line::kUtf8Terminal: link.AnswerCursorRequestsAs(FakeLink::Shows::kUtf8); break;
      case Line::kCp437Terminal: link.AnswerCursorRequestsAs(FakeLink::Shows::kCp437); break;
      case Line::kOneAnswer: link.TypeAfter(50, "\x1b[1;1R"); break;
      case Line::kTwoColumns:
        link.TypeAfter(100, "\x1b[3;5R");
        link.TypeAfter(200, "\x1b[3;7R");
        break;
      case Line::kSilent: break;
    }
    // Something on the caller's screen already, the cursor after it.
    const bool terminal = c.line == Line::kUtf8Terminal || c.line == Line::kCp437Terminal;
    if (terminal) {
      link.Send("\x1b[5;3HHello\x1b[5;12H");
      link.Flush();
    }
    link.ClearSent();
    rig.bbs.DetectUtf8();
    EXPECT_EQ(link.CallerUtf8(), c.utf8) << c.what;
    EXPECT_EQ(link.SentText().find("\x1b[6n") != std::string::npos, c.asked) << c.what;
    if (!c.asked) {
      EXPECT_EQ(link.SentText(), "") << c.what;
    }
    EXPECT_EQ(rig.clock.WaitedMs(), c.waitedMs) << c.what;
    EXPECT_FALSE(link.InputPending()) << c.what;  // no answer is left to be read as a key
    if (terminal) {
      // The probe left no mark: the screen and the cursor are as they were.
      link.Flush();
      const ScreenCells& screen = link.TerminalScreen();
      EXPECT_EQ(screen.RowText(5), "  Hello" + std::string(73, ' ')) << c.what;
      EXPECT_EQ(screen.CursorRow(), 5) << c.what;
      EXPECT_EQ(screen.CursorCol(), 12) << c.what;
    }
  }
  // Local mode has no caller to ask.
  ProbeRig local("DOOR.CFG /UTF8");
  local.caller.localMode = true;
  local.bbs.DetectUtf8();
  EXPECT_FALSE(local.link.CallerUtf8());
  EXPECT_TRUE(local.link.Sends().empty());
}

}  // namespace
}  // namespace zandor
