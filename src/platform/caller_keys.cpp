#include "platform/caller_keys.hpp"

namespace zandor {
namespace {

constexpr char kEsc = '\x1b';
// Longer than any cursor-position report ("ESC [ 999 ; 999"): a sequence
// that runs on past it is not one.
constexpr std::size_t kLongestReport = 16;

bool FinalByte(char c) { return c >= 0x40 && c <= 0x7e; }

}  // namespace

void CallerKeys::Key(char c, std::string& out) {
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

std::string CallerKeys::Feed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    switch (state_) {
      case State::kKey:
        if (c == kEsc) {
          state_ = State::kEscape;
          sequence_.assign(1, c);
        } else {
          Key(c, out);
        }
        break;
      case State::kEscape:
        if (c == '[') {
          state_ = State::kCsi;
          sequence_ += c;
        } else if (c == 'O') {
          state_ = State::kSs3;
        } else {
          Key(kEsc, out);
          state_ = State::kKey;
          if (c == kEsc) {
            state_ = State::kEscape;
          } else {
            Key(c, out);
          }
        }
        break;
      case State::kCsi:
        // Parameters and intermediates run on to the final byte; anything
        // else (a control key, a byte above 126) ends the sequence and counts.
        if (c >= 0x20 && c <= 0x3f) {
          if (sequence_.size() < kLongestReport) sequence_ += c;
        } else if (FinalByte(c)) {
          if (c == 'R' && sequence_.size() < kLongestReport) out += sequence_ + c;
          afterCr_ = false;
          state_ = State::kKey;
        } else {
          state_ = State::kKey;
          Key(c, out);
        }
        break;
      case State::kSs3:
        state_ = State::kKey;  // ESC O and its one letter: F1-F4, keypad
        break;
    }
  }
  return out;
}

}  // namespace zandor
