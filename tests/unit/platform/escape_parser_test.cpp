#include "platform/escape_parser.hpp"

#include "platform/screen_cells.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zandor {
namespace {

using Dialect = EscapeParser::Dialect;
using Event = EscapeParser::Event;

// What the parser made of the bytes, one word per event: a character as
// itself, a control as its hex code, dispatches with body and final.
std::string Transcript(Dialect dialect, std::string_view bytes) {
  EscapeParser parser(dialect);
  std::string out;
  const auto word = [&](std::string w) { out += (out.empty() ? "" : " ") + w; };
  for (const char c : bytes) {
    const Event e = parser.Feed(static_cast<unsigned char>(c));
    const std::string seq = std::string(parser.Body()) + static_cast<char>(parser.Final());
    char hex[8];
    std::snprintf(hex, sizeof hex, "x%02x", static_cast<unsigned char>(c));
    switch (e) {
      case Event::kNone: break;
      case Event::kPrint: word(std::string(1, c)); break;
      case Event::kExecute: word(std::string(hex) + (parser.InSequence() ? "+" : "")); break;
      case Event::kEscDispatch: word("esc(" + seq + ")"); break;
      case Event::kCsiDispatch: word("csi(" + seq + ")"); break;
      case Event::kSs3Dispatch: word("ss3(" + seq + ")"); break;
      case Event::kStringEnd: word("end"); break;
      case Event::kIgnored: word("ignored"); break;
    }
  }
  if (parser.InSequence()) word("...");
  return out;
}

TEST(EscapeParser, SaysWhereEachSequenceBeginsAndEnds) {
  struct Case {
    const char* what;
    Dialect dialect;
    std::string in;
    std::string events;
  };
  const std::string E = "\x1b";
  const Case cases[] = {
      {"text, controls and a CSI", Dialect::kScreen, "a\r" + E + "[1;31mb", "a x0d csi(1;31m) b"},
      {"marker and intermediates", Dialect::kScreen, E + "[?25l" + E + "[1 q",
       "csi(?25l) csi(1 q)"},
      {"a marker after a parameter", Dialect::kScreen, E + "[1?hx", "ignored x"},
      {"a colon", Dialect::kScreen, E + "[38:5m", "ignored"},
      {"a parameter after an intermediate", Dialect::kScreen, E + "[1$2m", "ignored"},
      {"escapes with and without intermediates", Dialect::kScreen, E + "7" + E + "(B" + E + "#8",
       "esc(7) esc((B) esc(#8)"},
      {"a control inside a CSI is acted on", Dialect::kScreen, E + "[1\n;2H", "x0a+ csi(1;2H)"},
      {"ESC inside a CSI starts over", Dialect::kScreen, E + "[12" + E + "[3A", "csi(3A)"},
      {"CAN and SUB are controls like any", Dialect::kScreen,
       E + "[12\x18" "A" + E + "]0;t\x1a\x07" "B", "x18+ csi(12A) end B"},
      {"a byte above 126 ends it and is shown", Dialect::kScreen, E + "[1\xdb" + E + "\x7f",
       "\xdb \x7f"},
      {"a string ends at BEL", Dialect::kScreen, E + "]0;title\r\x07z", "end z"},
      {"and at ST", Dialect::kScreen, E + "P$q m" + E + "\\z", "end z"},
      {"SOS, PM and APC", Dialect::kScreen, E + "Xs" + E + "\\" + E + "^p\x07" + E + "_a\x07",
       "end end end"},
      {"an ESC in a string that is no ST begins a sequence", Dialect::kScreen,
       E + "]0;t" + E + "[Aq", "csi(A) q"},
      {"unfinished", Dialect::kScreen, "x" + E + "[12;", "x ..."},
      {"overlong parameters are ignored to the final", Dialect::kScreen,
       E + "[" + std::string(29, '1') + "m" + E + "[" + std::string(31, '1') + "mX",
       "csi(" + std::string(29, '1') + "m) ignored X"},
      {"the screen's ESC O is an escape", Dialect::kScreen, E + "OP", "esc(O) P"},
      {"a caller's ESC O is a key", Dialect::kCaller, E + "OP" + E + "O1;5Q", "ss3(P) ss3(1;5Q)"},
      {"a caller's Esc and a key", Dialect::kCaller, E + "(" + E + "X", "esc(() esc(X)"},
      {"a caller's reports come as strings", Dialect::kCaller, E + "]11;rgb" + E + "\\", "end"},
      {"a keyboard sends no strings", Dialect::kKeyboard, E + "]" + E + "P", "esc(]) esc(P)"},
      {"a keyboard's ESC O takes one byte", Dialect::kKeyboard, E + "O5P", "ss3(5) P"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Transcript(c.dialect, c.in), c.events) << c.what;
  }
}

TEST(EscapeParser, ScreenSequencesAndCursorReports) {
  const auto understood = [](std::string_view bytes) {
    EscapeParser parser(Dialect::kScreen);
    Event last = Event::kNone;
    for (char c : bytes) last = parser.Feed(static_cast<unsigned char>(c));
    return ScreenUnderstands(last, parser);
  };
  for (const char* yes : {"\x1b[2;1f", "\x1b[H", "\x1b[0;1;38;5;9m", "\x1b[?25h", "\x1b[?25l",
                          "\x1b" "7", "\x1b[1;23r"}) {
    EXPECT_TRUE(understood(yes)) << yes + 1;
  }
  for (const char* no : {"\x1b[?1049h", "\x1b[?25;1h", "\x1b[25h", "\x1b[?5m", "\x1b[21t",
                         "\x1b[1 m", "\x1b" "c", "\x1b#8", "\x1b[6n"}) {
    EXPECT_FALSE(understood(no)) << no + 1;
  }

  CursorReportReader reader;
  for (char c : std::string("a\x1b[12;40R\x1b[12R\x1b[1;2;3R\x1b[?1;2R\x1b[1234567890;12345R"
                            "\x1b[3;7R\x1b[5"))
    reader.Feed(static_cast<unsigned char>(c));
  ASSERT_EQ(reader.Reports().size(), 2u);
  EXPECT_EQ(reader.Reports()[0].row, 12);
  EXPECT_EQ(reader.Reports()[0].col, 40);
  EXPECT_EQ(reader.Reports()[1].row, 3);
  EXPECT_EQ(reader.Reports()[1].col, 7);
  EXPECT_TRUE(reader.SequenceBegun());
  CursorReportReader quiet;
  for (char c : std::string("[x")) quiet.Feed(static_cast<unsigned char>(c));
  EXPECT_FALSE(quiet.SequenceBegun());
}

}  // namespace
}  // namespace zandor
