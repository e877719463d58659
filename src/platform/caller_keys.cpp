#include "platform/caller_keys.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace zandor {
namespace {

constexpr char kEsc = '\x1b';

}  // namespace

bool CallerKeys::Utf8Byte(char c, std::string& out) {
  if (static_cast<unsigned char>(c) < 0x80) {
    // A character broken off: the byte is a key of its own.
    utf8Pending_.clear();
    return false;
  }
  utf8Pending_ += c;
  while (!utf8Pending_.empty()) {
    const Utf8Character ch = DecodeUtf8Character(utf8Pending_);
    if (ch.length == 0) break;  // the rest is still to come
    if (ch.cp != Utf8Character::kNoCharacter) {
      const int byte = Cp437FromCodePoint(ch.cp);
      if (byte >= 0) out += static_cast<char>(byte);
      afterCr_ = false;
    }
    utf8Pending_.erase(0, ch.length);
  }
  return true;
}

void CallerKeys::Key(char c, std::string& out) {
  if (utf8_ && (static_cast<unsigned char>(c) >= 0x80 || !utf8Pending_.empty()) &&
      Utf8Byte(c, out)) {
    return;
  }
  if (c == '\x7f') {
    out += '\b';
    afterCr_ = false;
  } else if (c == '\n') {
    if (!afterCr_) out += '\r';
    afterCr_ = false;
  } else if (c == '\0') {
    afterCr_ = false;
  } else {
    out += c;
    afterCr_ = c == '\r';
  }
}

void CallerKeys::EndCsi(std::string& out) {
  if (parser_.Final() == 'M' && parser_.Body().empty()) {  // ESC [ M, then three bytes: a mouse
    mouseBytes_ = 3;
    return;
  }
  if (passReports_ && CursorReportOf(EscapeParser::Event::kCsiDispatch, parser_)) {
    out += "\x1b[";
    out += parser_.Body();
    out += 'R';
  }
}

std::string CallerKeys::Feed(std::string_view bytes, std::int64_t nowMs) {
  std::string out;
  if (bytes.empty()) return out;
  out.reserve(bytes.size());
  for (const char c : bytes) Byte(c, out);
  lastByteMs_ = nowMs;
  return out;
}

void CallerKeys::Byte(char c, std::string& out) {
  using Event = EscapeParser::Event;
  using State = EscapeParser::State;
  if (mouseBytes_ > 0) {
    --mouseBytes_;
    return;
  }
  const State before = parser_.state();
  const bool afterEsc = before == State::kEscape || before == State::kStringEscape;
  const Event event = parser_.Feed(static_cast<unsigned char>(c));
  switch (event) {
    case Event::kNone:
      if (c == kEsc) {
        utf8Pending_.clear();
        // The first was the Esc key; the second may begin something.
        if (afterEsc) Key(kEsc, out);
      }
      return;
    case Event::kPrint:
    case Event::kExecute:
    case Event::kEscDispatch:
      // Esc and a key at once (Alt and a letter) are both keys; a control
      // key or a byte above 126 ends a sequence and counts.
      if (afterEsc) Key(kEsc, out);
      parser_.Reset();
      Key(c, out);
      return;
    case Event::kCsiDispatch:
      afterCr_ = false;
      EndCsi(out);
      return;
    case Event::kSs3Dispatch:
    case Event::kStringEnd:
    case Event::kIgnored:
      afterCr_ = false;
      return;
  }
}

std::string CallerKeys::Idle(std::int64_t nowMs) {
  std::string out;
  if (!Pending() || nowMs - lastByteMs_ < kBurstGapMs) {
    return out;
  }
  if (parser_.state() == EscapeParser::State::kEscape) Key(kEsc, out);
  parser_.Reset();
  mouseBytes_ = 0;
  return out;
}

int CallerKeys::RecheckAfterMs(std::int64_t nowMs) const {
  if (!Pending()) return -1;
  return static_cast<int>(std::max<std::int64_t>(1, lastByteMs_ + kBurstGapMs - nowMs));
}

}  // namespace zandor
