#include "platform/caller_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor {
namespace {

TEST(CallerKeys, WhatTerminalsSendInOneGoBecomesTheKeysTheDoorKnows) {
  struct Case {
    const char* what;
    std::string sent;
    std::string keys;
  };
  const Case cases[] = {
      {"plain keys", "Ab 9*", "Ab 9*"},
      {"Enter in each form", "a\rb\r\nc\r" + std::string(1, '\0') + "d\ne\r", "a\rb\rc\rd\re\r"},
      {"two Enters are two", "\r\n\r\n", "\r\r"},
      {"Backspace as BS or DEL", "ab\x08\x7f", "ab\b\b"},
      {"NUL alone is no key", std::string("x\0y", 3), "xy"},
      {"arrows typed into a wager", "1\x1b[D2\x1b[A\x1b[C\x1b[B", "12"},
      {"application-mode arrows and F1-F4", "\x1bOA\x1bOP3", "3"},
      {"SS3 with a modifier", "\x1bO1;2P4", "4"},
      {"Home, End, F5, PgUp", "\x1b[1~\x1b[4~\x1b[15~\x1b[5~z", "z"},
      {"Ctrl-Right", "\x1b[1;5Cq", "q"},
      {"a cursor-position report nobody asked for", "\x1b[12;40R5", "5"},
      {"focus in and out", "\x1b[I\x1b[O", ""},
      {"mouse reports, SGR and old style", "\x1b[<0;12;5M\x1b[<0;12;5m\x1b[M !!x", "x"},
      {"bracketed paste: the text counts, the markers do not",
       "\x1b[200~12\r\x1b[201~", "12\r"},
      {"a window title ended by BEL", "\x1b]0;title\x07k", "k"},
      {"a colour answer ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\k", "k"},
      {"DCS, APC and PM", "\x1bP1$r0m\x1b\\\x1b_app\x1b\\\x1b^pm\x1b\\z", "z"},
      {"an Esc in a string that is no ST begins a sequence", "\x1b]0;t\x1b[Aq", "q"},
      {"Esc then a key", "\x1b" "x", "\x1bx"},
      {"Esc Esc then an arrow", "\x1b\x1b[D", "\x1b"},
      {"a long sequence still ends at its final byte", "\x1b[" + std::string(40, '1') + "ok", "k"},
      {"a control key ends a sequence and counts", "\x1b[1\r", "\r"},
  };
  for (const Case& c : cases) {
    CallerKeys keys;
    EXPECT_EQ(keys.Feed(c.sent, 0) + keys.Idle(1000), c.keys) << c.what;
    // Bytes arrive in whatever pieces the line makes of them.
    for (std::size_t cut = 1; cut < c.sent.size(); ++cut) {
      CallerKeys split;
      std::string got = split.Feed(c.sent.substr(0, cut), 0);
      got += split.Idle(10);
      got += split.Feed(c.sent.substr(cut), 20);
      got += split.Idle(1000);
      EXPECT_EQ(got, c.keys) << c.what << " cut at " << cut;
    }
  }
}

// A person's keys come apart in time; the door looks at the line whenever
// something arrives and once it has been quiet a while.
TEST(CallerKeys, ASequenceIsOverWhenTheLineWentQuietAfterIt) {
  struct Piece {
    std::int64_t ms;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const Case cases[] = {
      {"a lone Esc, then O and a key", {{0, "\x1b"}, {300, "O"}, {600, "5"}}, "\x1bO5"},
      {"a lone Esc, then [ and a key", {{0, "\x1b"}, {300, "["}, {600, "7"}}, "\x1b[7"},
      {"keys and an Esc, then a key", {{0, "ab\x1b"}, {100, "c"}}, "ab\x1b" "c"},
      {"a report in two pieces close together", {{0, "\x1b[12"}, {20, ";40R"}}, ""},
      {"an unfinished sequence, then the caller types",
       {{0, "\x1b[12;4"}, {200, "5\r"}}, "5\r"},
      {"an unfinished title, then the caller types", {{0, "\x1b]0;ti"}, {200, "y"}}, "y"},
  };
  for (const Case& c : cases) {
    CallerKeys keys;
    std::string got;
    for (const Piece& p : c.pieces) {
      got += keys.Idle(p.ms);
      got += keys.Feed(p.bytes, p.ms);
    }
    got += keys.Idle(c.pieces.back().ms + 1000);
    EXPECT_EQ(got, c.keys) << c.what;
  }
}

TEST(CallerKeys, AnEscWaitsForTheGapAndNoLonger) {
  CallerKeys keys;
  EXPECT_EQ(keys.RecheckAfterMs(100), -1);
  EXPECT_EQ(keys.Feed("\x1b", 100), "");
  EXPECT_EQ(keys.RecheckAfterMs(110), CallerKeys::kBurstGapMs - 10);
  EXPECT_EQ(keys.Idle(149), "");
  EXPECT_EQ(keys.RecheckAfterMs(160), 1);  // overdue: look again at once
  EXPECT_EQ(keys.Idle(150), "\x1b");
  EXPECT_EQ(keys.RecheckAfterMs(150), -1);
}

TEST(CallerKeys, CursorReportsPassOnlyWhileListenedFor) {
  CallerKeys keys;
  keys.PassCursorReports(true);
  EXPECT_EQ(keys.Feed("\x1b[12;40R", 0), "\x1b[12;40R");
  for (const char* notOne : {"\x1b[12R", "\x1b[;5R", "\x1b[1;2;3R", "\x1b[?1;2R", "\x1b[1;2H",
                             "\x1b[1234567890;12345R"}) {
    EXPECT_EQ(keys.Feed(notOne, 0), "") << notOne + 1;
  }
  keys.PassCursorReports(false);
  EXPECT_EQ(keys.Feed("\x1b[12;40R", 0), "");
}

}  // namespace
}  // namespace zandor
