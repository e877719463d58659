#include "platform/escape_parser.hpp"

#include <array>

namespace zandor {

namespace {

using State = EscapeParser::State;
using Event = EscapeParser::Event;
using Dialect = EscapeParser::Dialect;

enum class Action : std::uint8_t {
  kIgnore,
  kPrint,
  kExecute,
  kClear,    // a new sequence: forget the old one
  kCollect,  // a parameter, marker or intermediate, kept in order
  kEscDispatch,
  kCsiDispatch,
  kSs3Dispatch,
  kStringEnd,
  kIgnoreFinal,
};

constexpr State kStay = State::kCount;

struct Transition {
  Action action = Action::kIgnore;
  State next = kStay;
};

struct Range {
  State state;
  unsigned char first;
  unsigned char last;
  Action action;
  State next;
};

constexpr std::size_t kStates = static_cast<std::size_t>(State::kCount);
using Rows = std::array<std::array<Transition, 256>, kStates>;

// Every state's own bytes. C0 controls are acted on inside a sequence; a
// byte above 126 is a character, never part of a sequence.
constexpr Range kRanges[] = {
    {State::kGround, 0x00, 0x1f, Action::kExecute, kStay},
    {State::kGround, 0x20, 0xff, Action::kPrint, kStay},

    {State::kEscape, 0x00, 0x1f, Action::kExecute, kStay},
    {State::kEscape, 0x20, 0x2f, Action::kCollect, State::kEscapeIntermediate},
    {State::kEscape, 0x30, 0x7e, Action::kEscDispatch, State::kGround},
    {State::kEscape, '[', '[', Action::kIgnore, State::kCsiEntry},
    {State::kEscape, ']', ']', Action::kIgnore, State::kString},
    {State::kEscape, 'P', 'P', Action::kIgnore, State::kString},
    {State::kEscape, 'X', 'X', Action::kIgnore, State::kString},
    {State::kEscape, '^', '_', Action::kIgnore, State::kString},
    {State::kEscape, 0x7f, 0xff, Action::kPrint, State::kGround},

    {State::kEscapeIntermediate, 0x00, 0x1f, Action::kExecute, kStay},
    {State::kEscapeIntermediate, 0x20, 0x2f, Action::kCollect, kStay},
    {State::kEscapeIntermediate, 0x30, 0x7e, Action::kEscDispatch, State::kGround},
    {State::kEscapeIntermediate, 0x7f, 0xff, Action::kPrint, State::kGround},

    {State::kCsiEntry, 0x00, 0x1f, Action::kExecute, kStay},
    {State::kCsiEntry, 0x20, 0x2f, Action::kCollect, State::kCsiIntermediate},
    {State::kCsiEntry, 0x30, 0x39, Action::kCollect, State::kCsiParam},
    {State::kCsiEntry, ':', ':', Action::kIgnore, State::kCsiIgnore},
    {State::kCsiEntry, ';', ';', Action::kCollect, State::kCsiParam},
    {State::kCsiEntry, 0x3c, 0x3f, Action::kCollect, State::kCsiParam},
    {State::kCsiEntry, 0x40, 0x7e, Action::kCsiDispatch, State::kGround},
    {State::kCsiEntry, 0x7f, 0xff, Action::kPrint, State::kGround},

    {State::kCsiParam, 0x00, 0x1f, Action::kExecute, kStay},
    {State::kCsiParam, 0x20, 0x2f, Action::kCollect, State::kCsiIntermediate},
    {State::kCsiParam, 0x30, 0x39, Action::kCollect, kStay},
    {State::kCsiParam, ':', ':', Action::kIgnore, State::kCsiIgnore},
    {State::kCsiParam, ';', ';', Action::kCollect, kStay},
    {State::kCsiParam, 0x3c, 0x3f, Action::kIgnore, State::kCsiIgnore},
    {State::kCsiParam, 0x40, 0x7e, Action::kCsiDispatch, State::kGround},
    {State::kCsiParam, 0x7f, 0xff, Action::kPrint, State::kGround},

    {State::kCsiIntermediate, 0x00, 0x1f, Action::kExecute, kStay},
    {State::kCsiIntermediate, 0x20, 0x2f, Action::kCollect, kStay},
    {State::kCsiIntermediate, 0x30, 0x3f, Action::kIgnore, State::kCsiIgnore},
    {State::kCsiIntermediate, 0x40, 0x7e, Action::kCsiDispatch, State::kGround},
    {State::kCsiIntermediate, 0x7f, 0xff, Action::kPrint, State::kGround},

    {State::kCsiIgnore, 0x00, 0x1f, Action::kExecute, kStay},
    {State::kCsiIgnore, 0x20, 0x3f, Action::kIgnore, kStay},
    {State::kCsiIgnore, 0x40, 0x7e, Action::kIgnoreFinal, State::kGround},
    {State::kCsiIgnore, 0x7f, 0xff, Action::kPrint, State::kGround},

    // Only reached where the dialect has it (ESC O from a keyboard).
    {State::kSs3, 0x00, 0x1f, Action::kExecute, kStay},
    {State::kSs3, 0x20, 0x3f, Action::kCollect, kStay},
    {State::kSs3, 0x40, 0x7e, Action::kSs3Dispatch, State::kGround},
    {State::kSs3, 0x7f, 0xff, Action::kPrint, State::kGround},

    // A control string's contents are nobody's business; BEL ends it as
    // well as ST, as xterm allows.
    {State::kString, 0x00, 0xff, Action::kIgnore, kStay},
    {State::kString, 0x07, 0x07, Action::kStringEnd, State::kGround},
};

// What every state does with ESC, the string's aside. CAN and SUB are
// controls like the rest: the screen and the key decoders end a sequence at
// any control that is not theirs, the output filter lets every control act.
constexpr Range kAnywhere[] = {
    {State::kCount, 0x1b, 0x1b, Action::kClear, State::kEscape},
};

// What a keyboard's Esc is followed by: the dialects' differences.
constexpr Range kCallerEscape[] = {
    {State::kEscape, 0x20, 0x2f, Action::kEscDispatch, State::kGround},  // Alt and a key
    {State::kEscape, 'O', 'O', Action::kIgnore, State::kSs3},
    {State::kEscape, 'X', 'X', Action::kEscDispatch, State::kGround},  // no SOS from a keyboard
};
// A keyboard's ESC O is a true single shift: the one byte after it is the
// key (ESC O 5 P, an old xterm's Ctrl-F1, is for the decoder to see).
constexpr Range kKeyboardEscape[] = {
    {State::kSs3, 0x20, 0x7e, Action::kSs3Dispatch, State::kGround},
    {State::kEscape, ']', ']', Action::kEscDispatch, State::kGround},
    {State::kEscape, 'P', 'P', Action::kEscDispatch, State::kGround},
    {State::kEscape, '^', '_', Action::kEscDispatch, State::kGround},
};

constexpr void Apply(Rows& table, const Range& r, State state) {
  for (int b = r.first; b <= r.last; ++b) {
    table[static_cast<std::size_t>(state)][static_cast<std::size_t>(b)] = {r.action, r.next};
  }
}

constexpr Rows Build(Dialect dialect) {
  Rows table{};
  for (const Range& r : kRanges) Apply(table, r, r.state);
  for (std::size_t s = 0; s < kStates; ++s) {
    for (const Range& r : kAnywhere) Apply(table, r, static_cast<State>(s));
  }
  table[static_cast<std::size_t>(State::kString)][0x1b] = {Action::kClear, State::kStringEscape};
  if (dialect != Dialect::kScreen) {
    for (const Range& r : kCallerEscape) Apply(table, r, r.state);
  }
  if (dialect == Dialect::kKeyboard) {
    for (const Range& r : kKeyboardEscape) Apply(table, r, r.state);
  }
  // An ESC that ends a string is ST with a backslash, else an ESC like any.
  auto& stringEscape = table[static_cast<std::size_t>(State::kStringEscape)];
  stringEscape = table[static_cast<std::size_t>(State::kEscape)];
  stringEscape['\\'] = {Action::kStringEnd, State::kGround};
  return table;
}

}  // namespace

struct EscapeParser::Table {
  Rows rows;
};

namespace {

constexpr EscapeParser::Table kScreenTable{Build(Dialect::kScreen)};
constexpr EscapeParser::Table kCallerTable{Build(Dialect::kCaller)};
constexpr EscapeParser::Table kKeyboardTable{Build(Dialect::kKeyboard)};

}  // namespace

EscapeParser::EscapeParser(Dialect dialect)
    : table_(dialect == Dialect::kScreen   ? &kScreenTable
             : dialect == Dialect::kCaller ? &kCallerTable
                                           : &kKeyboardTable) {}

void EscapeParser::Reset() {
  state_ = State::kGround;
  length_ = 0;
}

EscapeParser::Event EscapeParser::Feed(unsigned char byte) {
  const Transition t = table_->rows[static_cast<std::size_t>(state_)][byte];
  if (t.next != kStay) state_ = t.next;
  switch (t.action) {
    case Action::kIgnore: return Event::kNone;
    case Action::kPrint: return Event::kPrint;
    case Action::kExecute: return Event::kExecute;
    case Action::kClear:
      length_ = 0;
      return Event::kNone;
    case Action::kCollect:
      if (length_ < kLongestBody) {
        body_[length_++] = static_cast<char>(byte);
      } else if (state_ == State::kCsiParam || state_ == State::kCsiIntermediate ||
                 state_ == State::kCsiEntry) {
        state_ = State::kCsiIgnore;
      }
      return Event::kNone;
    case Action::kEscDispatch:
      final_ = byte;
      return Event::kEscDispatch;
    case Action::kCsiDispatch:
      final_ = byte;
      return Event::kCsiDispatch;
    case Action::kSs3Dispatch:
      final_ = byte;
      return Event::kSs3Dispatch;
    case Action::kStringEnd: return Event::kStringEnd;
    case Action::kIgnoreFinal: return Event::kIgnored;
  }
  return Event::kNone;
}

// ---- cursor reports ---------------------------------------------------------

namespace {

// Longer than any cursor-position report ("ESC [ 999 ; 999 R"): a sequence
// that runs on past it is not one.
constexpr std::size_t kLongestReport = 16;

}  // namespace

std::optional<CursorPosition> CursorReportOf(EscapeParser::Event event,
                                             const EscapeParser& parser) {
  const std::string_view body = parser.Body();
  if (event != Event::kCsiDispatch || parser.Final() != 'R' ||
      body.size() + 3 > kLongestReport) {
    return std::nullopt;
  }
  CursorPosition at;
  std::int64_t* number = &at.row;
  bool digits = false;
  for (const char c : body) {
    if (c >= '0' && c <= '9') {
      *number = *number * 10 + (c - '0');
      digits = true;
    } else if (c == ';' && number == &at.row && digits) {
      number = &at.col;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (number != &at.col || !digits) return std::nullopt;
  return at;
}

void CursorReportReader::Feed(unsigned char byte) {
  const Event event = parser_.Feed(byte);
  if (parser_.state() == State::kCsiEntry) begun_ = true;
  if (event == Event::kCsiDispatch || event == Event::kIgnored) ended_ = true;
  if (const auto at = CursorReportOf(event, parser_)) reports_.push_back(*at);
}

}  // namespace zandor
