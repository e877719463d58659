#include "platform/caller_keys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zandor {
namespace {

TEST(CallerKeys, WhatTerminalsSendBecomesTheKeysTheDoorKnows) {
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
      {"Home, End, F5, PgUp", "\x1b[1~\x1b[4~\x1b[15~\x1b[5~z", "z"},
      {"Ctrl-Right", "\x1b[1;5Cq", "q"},
      {"the cursor-position report stays", "\x1b[24;80R", "\x1b[24;80R"},
      {"Esc then a key", "\x1b" "x", "\x1bx"},
      {"Esc Esc then an arrow", "\x1b\x1b[D", "\x1b"},
      {"a long sequence still ends at its final byte", "\x1b[" + std::string(40, '1') + "ok", "k"},
      {"a long report is no report", "\x1b[" + std::string(40, '1') + "R", ""},
      {"a control key ends a sequence and counts", "\x1b[1\r", "\r"},
  };
  for (const Case& c : cases) {
    CallerKeys keys;
    EXPECT_EQ(keys.Feed(c.sent), c.keys) << c.what;
    // Bytes arrive in whatever pieces the line makes of them.
    for (std::size_t cut = 1; cut < c.sent.size(); ++cut) {
      CallerKeys split;
      std::string got = split.Feed(c.sent.substr(0, cut));
      got += split.Feed(c.sent.substr(cut));
      EXPECT_EQ(got, c.keys) << c.what << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace zandor
