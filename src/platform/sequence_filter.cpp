#include "platform/sequence_filter.hpp"

namespace zandor {

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr std::size_t kMaxSequence = 32;

bool IsControlStringStart(unsigned char c) {
  return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

// The CSI sequences the door and ordinary screen files use: cursor position
// and moves, colours, erasures, save and restore, the scroll region, and the
// cursor shown or hidden.
bool Allowed(std::string_view csi) {
  // csi is ESC [ params final
  const unsigned char final = static_cast<unsigned char>(csi.back());
  std::string_view params = csi.substr(2, csi.size() - 3);
  if (final == 'h' || final == 'l') return params == "?25";
  for (char c : params) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  return std::string_view("HfABCDmJKsur").find(static_cast<char>(final)) !=
         std::string_view::npos;
}

}  // namespace

std::string SequenceFilter::Filter(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) Byte(static_cast<unsigned char>(c), out);
  return out;
}

void SequenceFilter::Finish(std::string& out) {
  if (!dropping_) out += pending_;
  pending_.clear();
  dropping_ = false;
}

void SequenceFilter::Byte(unsigned char b, std::string& out) {
  if (inString_) {
    if (stringEsc_) {
      stringEsc_ = false;
      inString_ = false;
      if (b == '\\') return;  // ST
      pending_.assign(1, static_cast<char>(kEsc));
      // ESC ends the string and starts whatever follows it.
    } else {
      if (b == 0x07) inString_ = false;
      if (b == kEsc) stringEsc_ = true;
      return;
    }
  }
  if (pending_.empty()) {
    if (b == kEsc) {
      pending_.assign(1, static_cast<char>(kEsc));
    } else {
      out += static_cast<char>(b);
    }
    return;
  }
  if (b == kEsc) {  // a new sequence abandons the unfinished one
    pending_.assign(1, static_cast<char>(kEsc));
    dropping_ = false;
    return;
  }
  if (b < 0x20) {  // terminals act on controls inside a sequence
    out += static_cast<char>(b);
    return;
  }
  if (b > 0x7e) {  // a glyph cannot be part of a sequence
    pending_.clear();
    dropping_ = false;
    out += static_cast<char>(b);
    return;
  }
  if (pending_.size() == 1) {
    if (IsControlStringStart(b)) {
      pending_.clear();
      inString_ = true;
      return;
    }
    pending_ += static_cast<char>(b);
    if (b == '[') return;
    if (b >= 0x20 && b <= 0x2f) {  // ESC ( B and the like: wait for the final
      dropping_ = true;
      return;
    }
    if (b != '7' && b != '8') dropping_ = true;
    Finish(out);
    return;
  }
  pending_ += static_cast<char>(b);
  if (pending_[1] != '[') {  // an escape with intermediates: ends at a final
    if (b >= 0x30) Finish(out);
    return;
  }
  if (b >= 0x40) {
    if (!Allowed(pending_)) dropping_ = true;
    Finish(out);
    return;
  }
  if (pending_.size() > kMaxSequence) dropping_ = true;
  if (dropping_) pending_.resize(2);  // keep the CSI state, not the bytes
}

}  // namespace zandor
