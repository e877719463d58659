#include "platform/caller_keys.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace zandor {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
// Longer than any cursor-position report ("ESC [ 999 ; 999"): a sequence
// that runs on past it is not one.
constexpr std::size_t kLongestReport = 16;

bool Parameter(char c) { return c >= 0x20 && c <= 0x3f; }  // and intermediates
bool FinalByte(char c) { return c >= 0x40 && c <= 0x7e; }

// OSC, DCS, APC and PM: strings that run to BEL or ST.
bool StringStart(char c) { return c == ']' || c == 'P' || c == '_' || c == '^'; }

// ESC [ digits ; digits R
bool CursorReport(std::string_view csi) {
  const std::string_view params = csi.substr(2);
  const std::size_t semicolon = params.find(';');
  if (semicolon == std::string_view::npos || semicolon == 0 || semicolon + 1 == params.size()) {
    return false;
  }
  return std::all_of(params.begin(), params.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ';'; }) &&
         params.find(';', semicolon + 1) == std::string_view::npos;
}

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

void CallerKeys::EndCsi(char final, std::string& out) {
  state_ = State::kKey;
  afterCr_ = false;
  if (final == 'M' && sequence_.size() == 2) {  // ESC [ M and three bytes: a mouse report
    state_ = State::kMouse;
    mouseBytes_ = 3;
    return;
  }
  sequence_ += final;
  if (passReports_ && final == 'R' && sequence_.size() <= kLongestReport &&
      CursorReport(std::string_view(sequence_).substr(0, sequence_.size() - 1))) {
    out += sequence_;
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
  switch (state_) {
    case State::kKey:
      if (c == kEsc) {
        utf8Pending_.clear();
        state_ = State::kEscape;
      } else {
        Key(c, out);
      }
      return;
    case State::kEscape:
      if (c == '[') {
        state_ = State::kCsi;
        sequence_.assign("\x1b[");
      } else if (c == 'O') {
        state_ = State::kSs3;
      } else if (StringStart(c)) {
        state_ = State::kString;
      } else if (c == kEsc) {
        Key(kEsc, out);  // the first was the Esc key; the second may begin something
      } else {
        // Esc and a key at once (Alt and a letter): both are keys.
        Key(kEsc, out);
        state_ = State::kKey;
        Key(c, out);
      }
      return;
    case State::kCsi:
    case State::kSs3:
      // Parameters and intermediates run on to the final byte; anything
      // else (a control key, a byte above 126) ends the sequence and counts.
      if (Parameter(c)) {
        if (state_ == State::kCsi && sequence_.size() <= kLongestReport) sequence_ += c;
      } else if (FinalByte(c)) {
        if (state_ == State::kCsi) {
          EndCsi(c, out);
        } else {
          state_ = State::kKey;
          afterCr_ = false;
        }
      } else {
        state_ = State::kKey;
        Byte(c, out);
      }
      return;
    case State::kMouse:
      if (--mouseBytes_ == 0) state_ = State::kKey;
      return;
    case State::kString:
      if (c == kBel) {
        state_ = State::kKey;
        afterCr_ = false;
      } else if (c == kEsc) {
        state_ = State::kStringEscape;
      }
      return;
    case State::kStringEscape:
      if (c == '\\') {  // ST
        state_ = State::kKey;
        afterCr_ = false;
        return;
      }
      // An Esc that is no ST ends the string and begins a sequence of its own.
      state_ = State::kEscape;
      Byte(c, out);
      return;
  }
}

std::string CallerKeys::Idle(std::int64_t nowMs) {
  std::string out;
  if (state_ == State::kKey || nowMs - lastByteMs_ < kBurstGapMs) {
    return out;
  }
  if (state_ == State::kEscape) Key(kEsc, out);
  state_ = State::kKey;
  return out;
}

int CallerKeys::RecheckAfterMs(std::int64_t nowMs) const {
  if (state_ == State::kKey) return -1;
  return static_cast<int>(std::max<std::int64_t>(1, lastByteMs_ + kBurstGapMs - nowMs));
}

}  // namespace zandor
