// The daily champions, the month and the opening counter: score.fil's
// record, the merge of a new high, and what the month roll-over copies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace zandor {

inline constexpr std::string_view kNoChampion = "None";
inline constexpr int kChampionDays = 31;

// One record of score.fil: the champion of a day.
struct DailyChampion {
  static constexpr std::size_t kLength = 22;
  static constexpr std::size_t kNameWidth = 20;
  std::string name;  // 20 characters, blank-filled
  std::int16_t highScore = 0;

  static DailyChampion FromRecord(const files::Record& record);
  files::Record ToRecord() const;
};

// The champions as last loaded for the calendar; index 1..31 is the day.
struct ChampionTable {
  std::array<std::string, 32> championName{};
  std::array<std::int16_t, 32> championScore{};
};

// The day's champion after a caller ends it with credits: strictly higher
// credits take the day.
DailyChampion WithDailyHigh(DailyChampion champion, std::string_view name, std::int16_t credits);

// count records of length bytes, each the name "None" and zeros.
std::string EmptyRecordBytes(std::size_t length, int count);

// "January" ... "December"; empty outside 1..12.
std::string_view MonthName(int month);
// The stored date is the first field of daily.fil's first line; an empty
// file counts as no date at all ("").
std::string StoredDate(const std::vector<std::string>& lines);
// The month of mm-dd-yyyy as a plain value: a damaged date with a huge
// number in front only differs from the current month.
double MonthOfDate(std::string_view date);
// The text the roll-over copies out of the top-ten data file: the first line
// is read up to a comma or its end and dropped, then the rest up to the next
// line end is the month's first place (an empty line stays an empty line).
// Nothing when the file ends before that.
std::optional<std::string> FirstPlaceLine(std::string_view text);

// The opening-screen counter after a call with counter: 1 follows 1, and
// past the top of its field it starts again on the same last digit.
std::int16_t NextOpenCounter(std::int16_t counter);

}  // namespace zandor
