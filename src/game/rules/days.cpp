#include "game/rules/days.hpp"

#include <algorithm>

#include "platform/clock.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kDateWidth = 10;
constexpr int kPlayerFileLines = 31 * 4;
constexpr int kSavedGameLines = 1 + 52;

std::string Blanked(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A figure of a player file or saved game as the game writes it: blanks, an
// optional "-", digits, blanks; nothing for a line that holds anything else
// or a number past 16 bits.
std::optional<std::int16_t> FigureOfLine(const std::vector<std::string>& lines, std::size_t at) {
  if (at >= lines.size()) return std::nullopt;
  const std::string& line = lines[at];
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return std::nullopt;
  const bool negative = line[i] == '-';
  if (negative) ++i;
  long value = 0;
  std::size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (line[i] - '0');
    if (value > 32768) return std::nullopt;
  }
  if (digits == 0 || line.find_first_not_of(" \t", i) != std::string::npos) return std::nullopt;
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

// A day that cannot be read counts as played out: its hands fill the day's
// limit (the hands read as won stay won), and its credits stay when they can
// be read. A limit the two counts cannot hold marks the credits lost instead.
DayEntry PlayedOutDay(std::optional<std::int16_t> won, std::optional<std::int16_t> credits,
                      std::int16_t deckLimit) {
  const std::int32_t limit = DayHandLimit(deckLimit);
  const std::int32_t wonRead = won.has_value() && *won >= 0 ? *won : 0;
  DayEntry day;
  if (limit > 0 && limit <= 2 * 32767) {
    std::int32_t keptWon = std::min(wonRead, limit);
    std::int32_t lost = limit - keptWon;
    if (lost > 32767) {
      lost = 32767;
      keptWon = limit - lost;
    }
    day.handsWon = static_cast<std::int16_t>(keptWon);
    day.handsLost = static_cast<std::int16_t>(lost);
    day.dayCredits = credits.has_value() && *credits >= 0 ? *credits : 0;
  } else {
    day.handsWon = static_cast<std::int16_t>(wonRead);
    day.handsLost = 1;
    day.dayCredits = 0;
  }
  day.deckNumber = static_cast<std::int16_t>(DeckAfter(day.HandsPlayed()));
  return day;
}

}  // namespace

UserRecord FreeUserRecord() {
  return {Blanked("None", kNameWidth), Blanked("00/00/00", kDateWidth)};
}

UserRecord ClaimedUserRecord(std::string_view playerName, std::string_view dateText) {
  return {UserKey(playerName), Blanked(dateText, kDateWidth)};
}

std::string UserKey(std::string_view playerName) { return Blanked(playerName, kNameWidth); }

files::Record UserToRecord(const UserRecord& user) {
  files::Record record(kUserRecordLength);
  record.PutText(0, kNameWidth, user.userName);
  record.PutText(kNameWidth, kDateWidth, user.userDate);
  return record;
}

UserRecord UserFromRecord(const files::Record& record) {
  return {record.GetText(0, kNameWidth), record.GetText(kNameWidth, kDateWidth)};
}

bool IsFreeUser(const UserRecord& user) {
  return user.userName == Blanked("None", kNameWidth) && user.userDate.starts_with("00/00/00");
}

std::string PlayerFileName(std::int16_t playerNumber) {
  return "player" + TextOfNumber(playerNumber) + ".dat";
}

std::string SavedGameFileName(std::int16_t playerNumber, int day) {
  return "SAVE" + TextOfNumber(playerNumber) + "." + TextOfNumber(day);
}

PlayerFileRead ReadPlayerFileLines(const std::vector<std::string>& lines, std::int16_t deckLimit) {
  // The deck number of each day is not read (it follows from the hands), so
  // damage there costs nothing; the other three figures make the day.
  PlayerFileRead read;
  for (int d = 1; d <= 31; ++d) {
    const std::size_t at = static_cast<std::size_t>(4 * (d - 1));
    const auto won = FigureOfLine(lines, at + 1);
    const auto lost = FigureOfLine(lines, at + 2);
    const auto credits = FigureOfLine(lines, at + 3);
    DayEntry& day = read.days[static_cast<std::size_t>(d - 1)];
    if (won && lost && credits && *won >= 0 && *lost >= 0 && *credits >= 0) {
      day = {0, *won, *lost, *credits};
      day.deckNumber = static_cast<std::int16_t>(DeckAfter(day.HandsPlayed()));
    } else {
      // Playing such a day again would deal its cards again, or start it in
      // debt: it is over, with what could be read of it.
      day = PlayedOutDay(won, credits, deckLimit);
      read.damagedDays += " " + TextOfNumber(d);
      ++read.damagedCount;
    }
  }
  return read;
}

std::vector<std::string> PlayerFileLines(const MonthDays& days) {
  std::vector<std::string> lines;
  lines.reserve(kPlayerFileLines);
  for (const DayEntry& day : days) {
    for (std::int16_t value : {day.deckNumber, day.handsWon, day.handsLost, day.dayCredits}) {
      lines.push_back(files::PrintNumber(value));
    }
  }
  return lines;
}

std::int32_t MonthTotal(const MonthDays& days) {
  std::int32_t total = 0;
  for (const DayEntry& day : days) total += day.dayCredits;
  return total;
}

std::vector<std::string> SavedGameLines(std::int16_t handNumber, const CardMarks& seen) {
  std::vector<std::string> lines;
  lines.reserve(kSavedGameLines);
  lines.push_back(files::PrintNumber(handNumber));
  for (std::int16_t mark : seen) lines.push_back(files::PrintNumber(mark));
  return lines;
}

std::optional<CardMarks> SavedGameMarks(const std::vector<std::string>& lines) {
  const auto handRead = FigureOfLine(lines, 0);
  bool sound = lines.size() >= kSavedGameLines && handRead && *handRead >= 1 && *handRead <= 14;
  CardMarks seen{};
  for (std::size_t i = 0; sound && i < seen.size(); ++i) {
    const auto mark = FigureOfLine(lines, i + 1);
    sound = mark && (*mark == 0 || *mark == 1);
    if (sound) seen[i] = *mark;
  }
  if (!sound) return std::nullopt;
  return seen;
}

bool DayGoesOn(std::int16_t credits, std::int16_t won, std::int16_t lost, std::int16_t deckLimit) {
  const std::int32_t played = std::int32_t{won} + lost;
  // The same tests the calendar refuses a day by.
  if (played > 0 && credits == 0) return false;
  return played != DayHandLimit(deckLimit);
}

std::string DayMark(const DayEntry& day, std::int16_t deckLimit) {
  const std::int32_t played = day.HandsPlayed();
  if (played == 0) return ".  ";
  if (played == DayHandLimit(deckLimit) || day.dayCredits == 0) return "X  ";
  return "!  ";
}

std::string_view DayRefusal(const DayEntry& day, std::int16_t deckLimit) {
  if (day.HandsPlayed() > 0 && day.dayCredits == 0) {
    return "You have already played and lost all your credits for that day.";
  }
  if (day.HandsPlayed() == DayHandLimit(deckLimit)) {
    return "You have already played your limit of decks for that day.";
  }
  return {};
}

MonthDay MonthDayOf(std::string_view date) {
  MonthDay result;
  result.today = Int16OfText(date.substr(3, 2));
  const int month = Int16OfText(date.substr(0, date.find('-')));
  // The whole year, not its last two digits: 2100 has no February 29th.
  const int year = Int16OfText(date.substr(date.rfind('-') + 1));
  result.daysInMonth = static_cast<std::int16_t>(DaysInMonth(year, month));
  return result;
}

}  // namespace zandor
