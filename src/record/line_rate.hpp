// The speed of the line to the caller, as the drop files give it: a rate
// such as 2400 or 38400, or the local line (the sysop at the local screen,
// no caller on a port), which the drop files and the status row spell LOCAL.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zandor {

class LineRate {
 public:
  enum class Kind : unsigned char { kSpeed, kLocal };

  LineRate() = default;  // no speed given
  static LineRate Local() { return LineRate(Kind::kLocal, {}); }
  // A speed as the door or a drop file writes it: digits, or text of the
  // BBS's own ("9600 BAUD"), kept as given.
  static LineRate Speed(std::string text) { return LineRate(Kind::kSpeed, std::move(text)); }
  // The text of a drop-file line or field: LOCAL in capitals, and only so,
  // is the local line.
  static LineRate OfText(std::string_view text) {
    return text == kLocalText ? Local() : Speed(std::string(text));
  }

  bool IsLocal() const { return kind_ == Kind::kLocal; }
  // LOCAL for the local line, else the speed as given.
  std::string Text() const { return IsLocal() ? std::string(kLocalText) : speed_; }
  bool empty() const { return !IsLocal() && speed_.empty(); }

  friend bool operator==(const LineRate&, const LineRate&) = default;

 private:
  static constexpr std::string_view kLocalText = "LOCAL";
  LineRate(Kind kind, std::string speed) : kind_(kind), speed_(std::move(speed)) {}

  Kind kind_ = Kind::kSpeed;
  std::string speed_;
};

}  // namespace zandor
