/*
 * Checks that a SequenceFilter lets through text and the sequences the screen handles, and removes
 * titles, resets, reports and other terminal commands. Filter returns what can be passed on so far
 * and keeps an unfinished sequence for the next call, so the order of calls on one filter matters.
 */
#include "platform/sequence_filter.hpp"

#include <gtest/gtest.h>

#include "platform/console.hpp"

namespace zandor {
namespace {

TEST(SequenceFilter, PassesWhatTheScreenUnderstandsAndDropsTheRest) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // Joined with + because in one literal the hex escape would swallow following hex digits, such
  // as the "cb" of the reset case.
  const std::string E = "\x1b";
  const Case cases[] = {
      {"door line", E + "[2;1f" + E + "[1;37;45mHi" + E + "[0m",
       E + "[2;1f" + E + "[1;37;45mHi" + E + "[0m"},
      {"erasures, moves, save", E + "[2J" + E + "[0K" + E + "[5C" + E + "[A" + E + "[s" + E + "[u",
       E + "[2J" + E + "[0K" + E + "[5C" + E + "[A" + E + "[s" + E + "[u"},
      {"scroll region and cursor", E + "[1;23r" + E + "[?25l" + E + "7" + E + "8",
       E + "[1;23r" + E + "[?25l" + E + "7" + E + "8"},
      {"window title by BEL", "a" + E + "]0;owned\a" + "b", "ab"},
      {"window title by ST", "a" + E + "]2;owned" + E + "\\b", "ab"},
      {"device control string", "a" + E + "P$q m" + E + "\\b", "ab"},
      {"full reset", "a" + E + "cb", "ab"},
      {"alternate screen", "a" + E + "[?1049hb", "ab"},
      {"window report request", "a" + E + "[21tb", "ab"},
      {"charset select", "a" + E + "(Bb", "ab"},
      {"control inside a sequence still acts", E + "[1\r;2H", "\r" + E + "[1;2H"},
      {"glyph ends an unfinished sequence", E + "[1\xdb", "\xdb"},
      {"suits and box drawing", "\x03\x04\x05\x06\xc9\xcd", "\x03\x04\x05\x06\xc9\xcd"},
      {"overlong sequence", E + "[" + std::string(100, '1') + "mX", "X"},
  };
  for (const auto& c : cases) {
    // A new filter for each case, so nothing held back by one can leak into the next.
    SequenceFilter filter;
    EXPECT_EQ(filter.Filter(c.in), c.out) << c.name;
  }
}

TEST(SequenceFilter, HoldsASplitSequenceUntilItIsComplete) {
  SequenceFilter filter;
  EXPECT_EQ(filter.Filter("x\x1b["), "x");
  EXPECT_EQ(filter.Filter("31"), "");
  // The held "ESC [" and "31" come out together with the "m" that completes them.
  EXPECT_EQ(filter.Filter("my"), "\x1b[31my");
  EXPECT_EQ(filter.Filter("\x1b]0;ti"), "");
  // The title is still being discarded across the call boundary; only what follows BEL passes.
  EXPECT_EQ(filter.Filter("tle\x07z"), "z");
}

TEST(SequenceFilter, TheSysopsScreenNeverShowsAControlStringAsText) {
  HeadlessConsole console;
  console.Write("\x1b]0;title\x07ok");
  EXPECT_EQ(console.Cells().Text(1, 1, 4), "ok  ");
}

}  // namespace
}  // namespace zandor
