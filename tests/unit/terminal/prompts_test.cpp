/*
 * Tests the terminal's ways of showing a file, raw with SendFile or page by page with
 * ShowAnsiFile, and the two prompts that hold the screen, PressEnter and ContinueOrExit. Keys are
 * queued on the fake link or console before the call, and the test then looks at the separate
 * sends, the console's cells and the cursor. Tests that wait at a prompt set the caller's start
 * minute and call StatusLine first, so that the time check has an hour to work with. The paging
 * tests reduce the sends to short words with Shown and compare that list with the expected one.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::TempDir;
using support::TerminalRig;

// The alphabet does not divide evenly into 256, so each block starts on another letter: the second
// on "W", the third on "S". A lost, repeated or swapped block therefore changes the text.
std::string Bytes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

TEST(SendFile, SendsEveryByteIn256ByteBlocks) {
  // 600 bytes make 256 + 256 + 88. Exact multiples must not add an empty block at the end, and an
  // empty file sends nothing at all.
  const std::pair<int, std::size_t> cases[] = {{600, 3}, {512, 2}, {256, 1}, {1, 1}, {0, 0}};
  for (auto [size, blocks] : cases) {
    TempDir dir;
    TempDir::Write("open3.ans", Bytes(size));
    TerminalRig rig;
    rig.term.SendFile("  OPEN3.ANS ");  // trimmed, and found whatever its case
    ASSERT_EQ(rig.link.Sends().size(), blocks) << size;
    EXPECT_EQ(rig.link.SentText(), Bytes(size)) << size;
    // Each block is on the line before the look for a stop key.
    EXPECT_EQ(rig.link.Writes(), rig.link.Sends()) << size;
    if (size == 600) {
      EXPECT_EQ(rig.link.Sends()[2].size(), 88u);
    }
  }
}

// The key is waiting before the file starts, so not even the first of the eight blocks goes out.
// With stoppable off, keys waiting on both sides change nothing and all 2000 bytes are sent.
TEST(SendFile, CallerOrSysopStopsItBetweenBlocksUnlessNoAbort) {
  TempDir dir;
  TempDir::Write("big.ans", Bytes(2000));
  for (const char* stop : {"Q", "x", " "}) {
    TerminalRig rig;
    rig.link.Type(stop);
    rig.term.SendFile("big.ans");
    EXPECT_TRUE(rig.link.Sends().empty()) << stop;
  }
  TerminalRig sysop;
  sysop.console.PressKey("a");
  sysop.term.SendFile("big.ans");
  EXPECT_TRUE(sysop.link.Sends().empty());

  TerminalRig noAbort;
  noAbort.link.Type("Q");
  noAbort.console.PressKey("a");
  noAbort.term.SendFile("big.ans", {.stoppable = false});
  EXPECT_EQ(noAbort.link.SentText(), Bytes(2000));
}

TEST(SendFile, MissingFileSaysSoWithABellAndWaits) {
  TempDir dir;
  TerminalRig rig;
  rig.term.SendFile("open7.ans");
  const std::string sent = rig.link.SentText();
  EXPECT_NE(sent.find("File not found!\x1b[0m\a"), std::string::npos);
  EXPECT_EQ(rig.term.cursorRow, 3);
  EXPECT_GE(rig.clock.WaitedMs(), 1900);
}

// Keys other than Enter neither end the pause nor show. The prompt borrows row 23, so afterwards
// the row must be blank and the cursor back at row 7, column 12.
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
  // Both screens' cursors are back there too, so what follows is not drawn
  // on row 23 (where a line end would scroll the sysop's copy).
  ScreenCells caller;
  // Feeding the sent bytes into a second screen shows where the caller's own cursor ends up, which
  // cursorRow and cursorCol alone do not prove.
  caller.Feed(sent);
  EXPECT_EQ(caller.CursorRow(), 7);
  EXPECT_EQ(caller.CursorCol(), 12);
  EXPECT_EQ(rig.console.Cells().CursorRow(), 7);
  EXPECT_EQ(rig.console.Cells().CursorCol(), 12);
}

// A caller with an hour left, whose time watch stays quiet while it waits.
struct PromptRig : TerminalRig {
  // Both minutes equal the fake clock's 14:05, so no time counts as used. StatusLine comes last
  // because it works out the minutes left from them.
  PromptRig() {
    caller.startMinute = 14 * 60 + 5;
    caller.logonMinute = caller.startMinute;
    term.StatusLine();
  }
};

// What the caller was shown, send by send: line numbers of the file, the page
// prompt, the Enter prompt and screen clears.
std::vector<std::string> Shown(const FakeLink& link) {
  std::vector<std::string> shown;
  for (const std::string& s : link.Sends()) {
    // The longer text is tested first, because the page prompt also contains "to Continue" and
    // would otherwise be listed as "enter". Sends that match none of the cases are left out.
    if (s.find("to Continue or") != std::string::npos) {
      shown.push_back("page");
    } else if (s.find("to Continue") != std::string::npos) {
      shown.push_back("enter");
    } else if (s.find("\x1b[2J") != std::string::npos) {
      shown.push_back("clear");
    } else if (s.starts_with("Line ")) {
      shown.push_back(s.substr(5, 2));
    }
  }
  return shown;
}

// Both ends are included and numbers below 10 get a leading zero, to match the two digits Shown
// cuts out. That holds for up to 99 lines.
std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back((i < 10 ? "0" : "") + std::to_string(i));
  return out;
}

void WriteNumberedFile(const std::string& name, int lines) {
  std::string text;
  for (const std::string& n : Numbered(1, lines)) text += "Line " + n + "\r\n";
  TempDir::Write(name, text);
}

TEST(ShowAnsiFile, FiftyLinesArePagedTwentyOnePerPage) {
  TempDir dir;
  WriteNumberedFile("player.doc", 50);
  PromptRig rig;
  for (int i = 0; i < 3; ++i) rig.link.TypeAfter(1000, "\r");
  rig.term.ShowAnsiFile("player.doc", {.clearFirst = true, .pauseAtEnd = true});

  std::vector<std::string> expected = {"clear"};
  for (const auto& [from, to] : {std::pair{1, 21}, std::pair{22, 42}, std::pair{43, 50}}) {
    if (from > 1) expected.insert(expected.end(), {"page", "clear"});
    for (const std::string& n : Numbered(from, to)) expected.push_back(n);
  }
  expected.push_back("enter");
  EXPECT_EQ(Shown(rig.link), expected);
  // A line goes out with a zero byte before its line end. The expected text is put together from
  // pieces because a plain literal would be cut at that zero. Send 0 is the screen clear.
  EXPECT_TRUE(rig.link.Sends()[1] == std::string("Line 01") + '\0' + "\r\n");
  EXPECT_EQ(rig.console.Cells().Text(8, 1, 7), "Line 50");
}

TEST(ShowAnsiFile, EAtThePagePromptStopsTheFileButNotThePause) {
  TempDir dir;
  WriteNumberedFile("player.doc", 50);
  PromptRig rig;
  rig.link.TypeAfter(1000, "e");
  rig.link.TypeAfter(1000, "\r");
  rig.term.ShowAnsiFile("player.doc", {.clearFirst = true, .pauseAtEnd = true});
  std::vector<std::string> expected = {"clear"};
  for (const std::string& n : Numbered(1, 21)) expected.push_back(n);
  expected.insert(expected.end(), {"page", "enter"});
  EXPECT_EQ(Shown(rig.link), expected);
  EXPECT_EQ(rig.console.Cells().Text(21, 1, 7), "Line 21");
}

// A cursor move without a number makes the whole file go out as one send, with its line ends
// dropped and a single zero byte at the end. Other files go line by line.
TEST(ShowAnsiFile, OnlyCursorMovesWithoutACountMakeAPositionedScreen) {
  struct Case {
    std::string sequence;
    bool whole;
  };
  const Case cases[] = {{"\x1b[5C", false}, {"\x1b[10;1H", false}, {"\x1b[1B", false},
                        {"\x1b[2J", false}, {"\x1b[A", true},      {"\x1b[B", true},
                        {"\x1b[C", true},   {"\x1b[D", true},      {"\x1b[S", true},
                        {"\x1b[s", true},   {"\x1b[c", true}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string second = "mid" + c.sequence + "dle";
    TempDir::Write("play.ans", "top\r\n" + second + "\r\nend\r\n");
    PromptRig rig;
    rig.term.cursorRow = 10;
    rig.term.ShowAnsiFile("play.ans");
    const std::vector<std::string>& sends = rig.link.Sends();
    if (c.whole) {
      ASSERT_EQ(sends.size(), 1u) << c.sequence.substr(1);
      EXPECT_EQ(sends[0], "top" + second + "end" + std::string(1, '\0'));
      // A file sent whole sets the row to its number of lines, 3, wherever the cursor was before.
      // Sent line by line, the three lines move it on from 10 to 13.
      EXPECT_EQ(rig.term.cursorRow, 3);
    } else {
      ASSERT_EQ(sends.size(), 3u) << c.sequence.substr(1);
      EXPECT_EQ(sends[1], second + std::string(1, '\0') + "\r\n");
      EXPECT_EQ(rig.term.cursorRow, 13);
    }
  }
}

// Thirty lines would put the row at 30, but it is held at 23, the last row above the status rows.
TEST(ShowAnsiFile, APositionedScreenTallerThanTheOutputAreaLeavesTheLastRow) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "\x1b[Crow\r\n";
  TempDir::Write("play.ans", text);
  PromptRig rig;
  rig.term.ShowAnsiFile("play.ans", {.clearFirst = true});
  EXPECT_EQ(rig.term.cursorRow, 23);
}

// The file is looked for before the screen is cleared, so what the caller was reading stays, and
// the pause asked for is skipped.
TEST(ShowAnsiFile, MissingFileIsReportedAndNothingElseHappens) {
  TempDir dir;
  PromptRig rig;
  rig.term.ShowAnsiFile("player.doc", {.clearFirst = true, .pauseAtEnd = true});
  const std::string sent = rig.link.SentText();
  EXPECT_NE(sent.find("File not found!\x1b[0m\a"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(sent.find("Continue"), std::string::npos);
  EXPECT_GE(rig.clock.WaitedMs(), 1900);
}

// Without ANSI the prompt cannot be placed or wiped, so it takes a new line and stays there. The
// exact comparison also rules out any escape sequence.
TEST(PressEnter, WithoutAnsiIndentsTheTextOnTheNextLine) {
  PromptRig rig;
  rig.caller.ansi = false;
  rig.term.cursorRow = 10;
  rig.term.cursorCol = 5;
  rig.link.TypeAfter(1000, "\r");
  rig.term.PressEnter();
  EXPECT_EQ(rig.link.SentText(), "\r\n" + std::string(27, ' ') + " Press (ENTER) to Continue ");
  EXPECT_EQ(rig.term.cursorRow, 11);
}

// The line end after the key takes the place of wiping the row, so the cursor goes from 10 to 11
// for the prompt and then to 12.
TEST(ContinueOrExit, WithoutAnsiTheCallerGetsPlainTextOnly) {
  PromptRig rig;
  rig.caller.ansi = false;
  rig.term.cursorRow = 10;
  rig.term.cursorCol = 5;
  rig.link.TypeAfter(1000, "e");
  const Answer answer = rig.term.ContinueOrExit();
  EXPECT_EQ(answer.text, "e");
  EXPECT_EQ(rig.link.SentText(),
            "\r\n" + std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit\r\n");
  EXPECT_EQ(rig.term.cursorRow, 12);
}

// Any key is handed back as typed, even one the prompt does not offer, so what "q" means is left
// to the calling code.
TEST(ContinueOrExit, OneKeyNotEchoedAndTheRowClearedAfter) {
  PromptRig rig;
  rig.term.DisplayText("caller text", {.fg = 7, .row = 23, .col = 1});
  rig.link.TypeAfter(1000, "q");
  const Answer answer = rig.term.ContinueOrExit();
  EXPECT_EQ(answer.text, "q");
  EXPECT_EQ(rig.term.cursorRow, 23);  // the text scrolled up a row first
  EXPECT_EQ(rig.term.cursorCol, 1);
  EXPECT_EQ(rig.console.Cells().RowText(23), std::string(80, ' '));
  EXPECT_EQ(rig.console.Cells().Text(22, 1, 11), "caller text");
  const std::string sent = rig.link.SentText();
  EXPECT_NE(sent.find("\x1b[23;19f\x1b[1;31;40m Press ("), std::string::npos);
  EXPECT_EQ(sent.find("q"), std::string::npos);
}

}  // namespace
}  // namespace zandor
