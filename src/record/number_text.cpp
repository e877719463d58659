#include "record/number_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/errors.hpp"

namespace zandor {

double ValueOfText(std::string_view text) {
  bool negative = false;
  bool seenSign = false;
  bool seenDigit = false;
  bool seenPoint = false;
  double whole = 0.0;
  double scale = 1.0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    if ((c == '+' || c == '-') && !seenSign && !seenDigit && !seenPoint) {
      seenSign = true;
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      seenDigit = true;
      if (seenPoint) {
        scale /= 10.0;
        whole += (c - '0') * scale;
      } else {
        whole = whole * 10.0 + (c - '0');
      }
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  return negative ? -whole : whole;
}

namespace {

template <typename Int>
Int RoundChecked(double value) {
  const double r = std::nearbyint(value);  // default rounding: halves to even
  if (std::isnan(r) || r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r > static_cast<double>(std::numeric_limits<Int>::max())) {
    throw DoorError{err::kOverflow, 0, "number out of range"};
  }
  return static_cast<Int>(r);
}

}  // namespace

std::int16_t RoundToInt16(double value) { return RoundChecked<std::int16_t>(value); }
std::int32_t RoundToInt32(double value) { return RoundChecked<std::int32_t>(value); }
std::int16_t Saturate16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}
std::int16_t Int16OfText(std::string_view text) { return RoundToInt16(ValueOfText(text)); }
std::int32_t Int32OfText(std::string_view text) { return RoundToInt32(ValueOfText(text)); }

std::string TextOfNumber(long long value) { return std::to_string(value); }

std::string TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace zandor
