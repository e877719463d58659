#include "game/rules/champions.hpp"

#include <algorithm>
#include <utility>

#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

DailyChampion DailyChampion::FromRecord(const files::Record& record) {
  // A record past the end of a short file reads as zero bytes, and one cut
  // in two ends in them; the game only ever stores blank-filled names, so a
  // NUL is a blank, and it must never reach a caller's screen.
  std::string name = record.GetText(0, kNameWidth);
  std::replace(name.begin(), name.end(), '\0', ' ');
  return DailyChampion{std::move(name), record.GetInt16(kNameWidth)};
}

files::Record DailyChampion::ToRecord() const {
  files::Record record(kLength);
  record.PutText(0, kNameWidth, name);
  record.PutInt16(kNameWidth, highScore);
  return record;
}

DailyChampion WithDailyHigh(DailyChampion champion, std::string_view name, std::int16_t credits) {
  if (champion.highScore < credits) {
    champion.name = std::string(name);
    champion.highScore = credits;
  }
  return champion;
}

std::string EmptyRecordBytes(std::size_t length, int count) {
  files::Record record(length);
  record.PutText(0, DailyChampion::kNameWidth, kNoChampion);
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += record.bytes();
  return bytes;
}

std::string_view MonthName(int month) {
  if (month < 1 || month > 12) return "";
  return kMonthNames[static_cast<std::size_t>(month - 1)];
}

std::string StoredDate(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  const std::string& line = lines.front();
  return line.substr(0, line.find(','));
}

double MonthOfDate(std::string_view date) { return ValueOfText(date.substr(0, date.find('-'))); }

std::optional<std::string> FirstPlaceLine(std::string_view text) {
  const std::size_t stop = text.find_first_of(",\r\n");
  if (stop == std::string_view::npos) return std::nullopt;
  std::size_t from = stop + 1;
  if (text[stop] == '\r' && from < text.size() && text[from] == '\n') ++from;
  if (from >= text.size()) return std::nullopt;
  std::string_view rest = text.substr(from);
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  return std::string(rest);
}

std::int16_t NextOpenCounter(std::int16_t counter) {
  int next = counter + 1;
  if (next == 2) next = 1;
  // The counter only picks a screen by its last digit; past the top of its
  // field it starts again on the same digit instead of failing every call.
  if (next > 32767) next -= 32760;
  return static_cast<std::int16_t>(next);
}

}  // namespace zandor
