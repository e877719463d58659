#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::TempDir;
using support::TerminalRig;

std::string Bytes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

TEST(SendFile, SendsEveryByteIn256ByteBlocks) {
  const std::pair<int, std::size_t> cases[] = {{600, 3}, {512, 2}, {256, 1}, {1, 1}, {0, 0}};
  for (auto [size, blocks] : cases) {
    TempDir dir;
    TempDir::Write("open3.ans", Bytes(size));
    TerminalRig rig;
    rig.term.SendFile("  OPEN3.ANS ", 0, 0);  // trimmed, and found whatever its case
    ASSERT_EQ(rig.link.Sends().size(), blocks) << size;
    EXPECT_EQ(rig.link.SentText(), Bytes(size)) << size;
    if (size == 600) {
      EXPECT_EQ(rig.link.Sends()[2].size(), 88u);
    }
  }
}

TEST(SendFile, CallerOrSysopStopsItBetweenBlocksUnlessNoAbort) {
  TempDir dir;
  TempDir::Write("big.ans", Bytes(2000));
  for (const char* stop : {"Q", "x", " "}) {
    TerminalRig rig;
    rig.link.Type(stop);
    rig.term.SendFile("big.ans", 0, 0);
    EXPECT_TRUE(rig.link.Sends().empty()) << stop;
  }
  TerminalRig sysop;
  sysop.console.PressKey("a");
  sysop.term.SendFile("big.ans", 0, 0);
  EXPECT_TRUE(sysop.link.Sends().empty());

  TerminalRig noAbort;
  noAbort.link.Type("Q");
  noAbort.console.PressKey("a");
  noAbort.term.SendFile("big.ans", 0, 1);
  EXPECT_EQ(noAbort.link.SentText(), Bytes(2000));
}

TEST(SendFile, MissingFileSaysSoWithABellAndWaits) {
  TempDir dir;
  TerminalRig rig;
  rig.term.SendFile("open7.ans", 0, 0);
  const std::string sent = rig.link.SentText();
  EXPECT_NE(sent.find("File not found!\x1b[0m\a"), std::string::npos);
  EXPECT_EQ(rig.term.cursorRow, 3);
  EXPECT_GE(rig.clock.WaitedMs(), 1900);
}

TEST(PressEnter, PromptsOnRowTwentyThreeAndPutsTheCursorBack) {
  TerminalRig rig;
  rig.caller.startMinute = 14 * 60 + 5;
  rig.caller.logonMinute = rig.caller.startMinute;
  rig.term.StatusLine();
  rig.term.cursorRow = 7;
  rig.term.cursorCol = 12;
  rig.link.TypeAfter(2000, "abc\r");
  rig.term.PressEnter();
  EXPECT_EQ(rig.term.cursorRow, 7);
  EXPECT_EQ(rig.term.cursorCol, 12);
  const std::string sent = rig.link.SentText();
  EXPECT_NE(sent.find("\x1b[23;26f\x1b[1;31;40m Press ("), std::string::npos);
  EXPECT_EQ(sent.find("abc"), std::string::npos);  // nothing echoed
  EXPECT_EQ(rig.console.Cells().RowText(23), std::string(80, ' '));
}

}  // namespace
}  // namespace zandor
