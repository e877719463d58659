// The structure of a byte stream that mixes text with escape sequences, one
// byte at a time: which bytes are text, which are controls, and where each
// escape sequence, control sequence (CSI) and control string (OSC, DCS, SOS,
// PM, APC) begins and ends.
//
// The states and byte ranges are those of the DEC ANSI parser's state
// diagram, written as data: ESC anywhere starts over, a control inside a
// sequence is acted on without ending it, and a control string runs to its
// BEL or ST. Unlike a 7-bit DEC terminal, a byte above 126 is a character
// here (code page 437 or UTF-8), so it ends an unfinished sequence and is
// shown; and CAN and SUB abandon nothing by themselves: the users that end a
// sequence at a control (the screen, the key decoders) do so at every one
// they do not act on, and the output filter lets every control through.
//
// Screens and keyboards speak slightly different dialects of the same
// grammar, so the parser is built for one of three:
// - kScreen: what a terminal reads (ESC O is an escape of its own);
// - kCaller: what the caller's terminal sends (ESC O starts an SS3 key,
//   reports and titles come back as control strings, and Esc followed by a
//   key is that key with Alt, never the start of an intermediate);
// - kKeyboard: the sysop's own keyboard, which sends no control strings and
//   whose ESC O takes exactly one byte.
//
// The parser says what each byte was; what is done with it (shown, dropped,
// decoded as a key) and how long to wait for an unfinished sequence are the
// caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zandor {

class EscapeParser {
 public:
  enum class Dialect : std::uint8_t { kScreen, kCaller, kKeyboard };
  enum class State : std::uint8_t {
    kGround,
    kEscape,
    kEscapeIntermediate,
    kCsiEntry,
    kCsiParam,
    kCsiIntermediate,
    kCsiIgnore,
    kSs3,
    kString,
    kStringEscape,
    kCount
  };
  // What a byte turned out to be.
  enum class Event : std::uint8_t {
    kNone,         // part of an unfinished sequence or string, or ignored
    kPrint,        // a character (it may have ended an unfinished sequence)
    kExecute,      // a C0 control; InSequence() tells whether one is still open
    kEscDispatch,  // ESC, intermediates (Body), Final
    kCsiDispatch,  // ESC [, parameters, marker and intermediates (Body), Final
    kSs3Dispatch,  // ESC O, parameters (Body), Final
    kStringEnd,    // a control string's BEL or ST
    kIgnored,      // the final byte of a malformed or overlong CSI
  };

  // Parameters and intermediates past this are garbage: the CSI is ignored.
  static constexpr std::size_t kLongestBody = 30;

  explicit EscapeParser(Dialect dialect);

  Event Feed(unsigned char byte);
  // Back to text, whatever was under way.
  void Reset();

  State state() const { return state_; }
  bool InSequence() const { return state_ != State::kGround; }
  // After a dispatch: the bytes between the introducer and the final byte, in
  // the order they came, and the final byte.
  std::string_view Body() const { return std::string_view(body_, length_); }
  unsigned char Final() const { return final_; }

  struct Table;  // a dialect's transitions, one per state and byte

 private:
  const Table* table_;
  State state_ = State::kGround;
  char body_[kLongestBody] = {};
  std::size_t length_ = 0;
  unsigned char final_ = 0;
};

// ESC [ row ; col R: where a terminal says its cursor is.
struct CursorPosition {
  std::int64_t row = 0;
  std::int64_t col = 0;
};
// The report that a kCsiDispatch completed, if it is one.
std::optional<CursorPosition> CursorReportOf(EscapeParser::Event event,
                                             const EscapeParser& parser);

// What came back while the door listened for cursor reports, read a byte at
// a time: the reports, and whether any control sequence began at all.
class CursorReportReader {
 public:
  void Feed(unsigned char byte);
  const std::vector<CursorPosition>& Reports() const { return reports_; }
  // A control sequence began (it may still be unfinished).
  bool SequenceBegun() const { return begun_; }
  // A control sequence ended, a report or another.
  bool SequenceEnded() const { return ended_; }

 private:
  EscapeParser parser_{EscapeParser::Dialect::kCaller};
  std::vector<CursorPosition> reports_;
  bool begun_ = false;
  bool ended_ = false;
};

}  // namespace zandor
