// GTUSER.BBS: one line of blank-separated fields, read only (the BBS keeps
// its own account of the call).
#include <algorithm>
#include <array>

#include "bbs/drop_table.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor::drop {

namespace {

// The security level is coded in the line's first character.
std::int32_t SecurityOfLetter(char ch) {
  if (ch >= '0' && ch <= '9') return 110 - ch;
  if (ch >= 'A' && ch <= 'Z') return 117 - ch;
  if (ch >= 'a' && ch <= 'z') return 123 - ch;
  return 63;
}

[[noreturn]] void TooFewFields() {
  throw DoorError{err::kIllegalFunctionCall, 0, "GTUSER.BBS line has fewer than nine blanks"};
}

// Positions (0-based) of the nine blanks that separate the fields. The
// seventh is looked for from one character past the sixth: the date field
// may be written with a leading blank.
std::array<std::size_t, 9> FieldBlanks(const std::string& line) {
  std::array<std::size_t, 9> b{};
  std::size_t from = 0;
  for (std::size_t k = 0; k < b.size(); ++k) {
    if (k == 6) from = b[5] + 2;
    const std::size_t at = from <= line.size() ? line.find(' ', from) : std::string::npos;
    if (at == std::string::npos) TooFewFields();
    b[k] = at;
    from = at + 1;
  }
  return b;
}

}  // namespace

void ReadGtuser(const DropStorage& storage, CallerInfo& c, const DropFileContext& context) {
  c.dropFileType = kDropGtuserBbs;
  CheckDropFile(storage, c.dropFilePath, kPlaceGtuser);
  const FirstLines first(storage, c.dropFilePath, 1);
  const std::string line = TrimBlanks(first.lines().empty() ? "" : first.lines().front());

  c.securityLevel = SecurityOfLetter(line.empty() ? '\0' : line.front());
  const std::array<std::size_t, 9> b = FieldBlanks(line);
  const auto field = [&](std::size_t k) {  // k = 1..8
    return TrimBlanks(std::string_view(line).substr(b[k - 1], b[k] - b[k - 1]));
  };

  c.firstName = field(1);
  c.lastName = field(2);
  std::replace(c.lastName.begin(), c.lastName.end(), ';', ' ');
  c.fullName = c.firstName + " " + c.lastName;

  const std::string speed = field(4);
  const auto comma = speed.find(',');
  if (comma != std::string::npos) {
    const std::string before = speed.substr(0, comma);
    const auto first = before.find_first_not_of(' ');
    c.lockedRate =
        LineRate::OfText(first == std::string::npos ? std::string() : before.substr(first));
    const std::string after = speed.substr(comma + 1);
    const auto last = after.find_last_not_of(' ');
    c.baudRate =
        LineRate::OfText(last == std::string::npos ? std::string() : after.substr(0, last + 1));
  } else {
    c.baudRate = LineRate::OfText(speed);
  }
  if (speed.find("LOCAL") != std::string::npos) {
    c.baudRate = LineRate::Local();
    c.localMode = true;
  }
  c.colour = field(5) == "ANSI";
  c.lastCallDate = field(6);
  c.timeLeft = Int16OfText(field(7));
  const std::int16_t limit = Int16OfText(field(8));
  c.logonTime = line.size() > 5 ? line.substr(line.size() - 5) : line;
  ApplyLogonTimeRule(c);

  // The limit counts from the logon, so the minutes already spent are taken off.
  int elapsed = context.now.hour * 60 + context.now.minute - c.logonMinute;
  if (elapsed < 0) elapsed += 1440;
  c.timeLeft = RoundToInt16(std::min(c.timeLeft, limit) - elapsed);
  c.localDisplay = true;
}

}  // namespace zandor::drop
