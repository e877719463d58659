// The instructions offer, the calendar of daily champions and the day choice.
#include "game/screens/calendar.hpp"

#include <string>
#include <string_view>

#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr int kFg = 15;
constexpr int kBg = 5;

std::string RightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// "STR$" form: a blank in front of a number that is not negative.
std::string NumberText(long long value) {
  return value < 0 ? TextOfNumber(value) : " " + TextOfNumber(value);
}

// The inline colour codes and their modifiers.
constexpr std::string_view kCodeCharacters = "@^|{}~`*%";

// One day of the calendar at (row, col): the day, its mark, the champion in
// bright white and the high score in bright green.
void DrawDayCell(Terminal& term, const ChampionTable& champions, const std::string& mark, int d,
                 int row, int col) {
  const std::string& name = champions.championName[static_cast<std::size_t>(d)];
  const std::int16_t score = champions.championScore[static_cast<std::size_t>(d)];
  const std::string head = RightAligned(TextOfNumber(d), 2) + "}:}*~" + mark + "~";
  const std::string tail = "`" + RightAligned(NumberText(score), 8) + "`";
  if (name.find_first_of(kCodeCharacters) == std::string::npos) {
    term.DisplayText(head + "}" + name + "}" + tail, 0, kBg, 0, 0, row, col, 0, 0, 0, 1);
    return;
  }
  // A champion's name is whatever the caller is called: a caret or a brace in
  // it is shown as typed, never taken as a colour code.
  term.DisplayText(head, 0, kBg, 0, 0, row, col, 0, 0, 0, 1);
  term.DisplayText(name, kFg, kBg, 0, 0, 0, 0, 0, 0, 0, 0);
  term.DisplayText(tail, 0, kBg, 0, 0, 0, 0, 0, 0, 0, 1);
}

// A refusal on row 22: the message, a pause, then blanks over it.
void Refuse(Terminal& term, std::string_view message) {
  term.DisplayText(message, kFg, kBg, 0, 0, 22, 1, 0, 1, 0, 0);
  term.PressEnter();
  term.DisplayText(std::string(message.size(), ' '), kFg, kBg, 0, 0, 22, 1, 0, 1, 0, 0);
}

}  // namespace

void OfferInstructions(Terminal& term) {
  for (;;) {
    term.GetInput(1, 180, kFg, kBg, 1, "Do you wish to read the instructions (^y/N^)", kFg, kBg, 22,
                  18, 0);
    const std::string answer = term.inputAnswer.empty() ? "N" : UpperCase(term.inputAnswer);
    if (answer == "N") return;
    if (answer == "Y") {
      term.ShowAnsiFile("player.doc", 1, 1);
      return;
    }
  }
}

void ShowDailyChampions(Terminal& term, const GameState& state, const MonthDays& days,
                        const ChampionTable& champions) {
  const std::string rule(78, '-');
  term.ClearScreen(5);
  term.DisplayText("Daily Champions for:" + state.monthName, kFg, kBg, 0, 0, 1, 1, 1, 1, 0, 0);
  term.DisplayText(rule, kFg, kBg, 0, 0, 2, 1, 1, 0, 0, 0);
  term.DisplayText(
      "Day   }Player}            `High Score`     Day   }Player}            `High Score`", 0, kBg,
      0, 0, 3, 1, 1, 0, 0, 1);
  for (int k = 1; k <= 16; ++k) {
    for (int side = 0; side < 2; ++side) {
      const int d = 2 * k - 1 + side;
      if (d > state.daysInMonth) continue;
      const std::string mark = DayMark(days[static_cast<std::size_t>(d - 1)], state.deckLimit);
      DrawDayCell(term, champions, mark, d, k + 3, side == 0 ? 1 : 40);
    }
  }
  term.DisplayText(rule, kFg, kBg, 0, 0, 20, 1, 1, 0, 0, 0);
  term.DisplayText(
      "*~.~ {Denotes days you have not played{, *~!~ {Denotes days you have not Finished.{", kFg,
      kBg, 0, 0, 21, 1, 0, 1, 0, 1);
}

DayChoice SelectDay(Terminal& term, GameState& s, const MonthDays& days) {
  for (;;) {
    term.GetInput(2, 180, kFg, kBg, 1, "Select the day you wish to play:", 0, kBg, 22, 24, 1);
    const std::string& answer = term.inputAnswer;
    if (answer == "Q" || answer == "q") return DayChoice::kQuit;
    std::int16_t day = Int16OfText(answer);
    if (day == 0) day = s.today;
    if (day < 1) return DayChoice::kNoDay;
    if (day > s.daysInMonth) {
      Refuse(term, "That day does not exist, please try again.");
      continue;
    }
    const DayEntry& entry = days[static_cast<std::size_t>(day - 1)];
    const std::string_view refusal = DayRefusal(entry, s.deckLimit);
    if (!refusal.empty()) {
      Refuse(term, refusal);
      continue;
    }
    s.chosenDay = day;
    s.currentDeck = entry.deckNumber;
    s.credits = entry.dayCredits > 0 ? entry.dayCredits : s.startCredits;
    return DayChoice::kDayChosen;
  }
}

bool AskAnotherDay(Terminal& term) {
  term.DisplayText(std::string(41, ' '), 15, 5, 0, 0, 22, 1, 0, 0, 0, 0);
  for (;;) {
    term.GetInput(1, 180, 15, 5, 1, "Do you wish to play another day? (Y/N) ", 15, 5, 22, 1, 0);
    const std::string answer = UpperCase(term.inputAnswer);
    if (answer == "N") return false;
    if (answer == "Y") return true;
  }
}

}  // namespace zandor
