// The instructions offer, the calendar of daily champions and the day choice.
#include "game/calendar.hpp"

#include <string>
#include <string_view>

#include "game/game.hpp"
#include "game/players.hpp"
#include "game/score_tables.hpp"
#include "platform/clock.hpp"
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

void TakeSettings(Game& game) {
  game.state.deckLimit = Int16OfText(game.settingsLines[2]);
  game.state.startCredits = Int16OfText(game.settingsLines[3]);
}

// The inline colour codes and their modifiers.
constexpr std::string_view kCodeCharacters = "@^|{}~`*%";

// One day of the calendar at (row, col): the day, its mark, the champion in
// bright white and the high score in bright green.
void DrawDayCell(Game& game, int d, int row, int col) {
  Terminal& term = game.term();
  const std::string& name = game.champions.championName[static_cast<std::size_t>(d)];
  const std::int16_t score = game.champions.championScore[static_cast<std::size_t>(d)];
  const std::string head = RightAligned(TextOfNumber(d), 2) + "}:}*~" +
                           DayMark(game.players.Day(d), game.state.deckLimit) + "~";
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

void OfferInstructions(Game& game) {
  Terminal& term = game.term();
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

void ComputeDateValues(Game& game) {
  const std::string date = DateText(game.term().platform().clock.Now());  // mm-dd-yyyy
  game.state.today = Int16OfText(date.substr(3, 2));
  const int month = Int16OfText(date.substr(0, date.find('-')));
  // The whole year, not its last two digits: 2100 has no February 29th.
  const int year = Int16OfText(date.substr(date.rfind('-') + 1));
  game.state.daysInMonth = static_cast<std::int16_t>(DaysInMonth(year, month));
}

std::string DayMark(const DayEntry& day, std::int16_t deckLimit) {
  const std::int32_t played = day.HandsPlayed();
  if (played == 0) return ".  ";
  if (played == DayHandLimit(deckLimit) || day.dayCredits == 0) return "X  ";
  return "!  ";
}

void ShowDailyChampions(Game& game) {
  TakeSettings(game);
  ReadPlayerFile(game);
  LoadDailyChampions(game);
  Terminal& term = game.term();
  const std::string rule(78, '-');
  term.ClearScreen(5);
  term.DisplayText("Daily Champions for:" + game.state.monthName, kFg, kBg, 0, 0, 1, 1, 1, 1, 0, 0);
  term.DisplayText(rule, kFg, kBg, 0, 0, 2, 1, 1, 0, 0, 0);
  term.DisplayText(
      "Day   }Player}            `High Score`     Day   }Player}            `High Score`", 0, kBg,
      0, 0, 3, 1, 1, 0, 0, 1);
  for (int k = 1; k <= 16; ++k) {
    for (int side = 0; side < 2; ++side) {
      const int d = 2 * k - 1 + side;
      if (d > game.state.daysInMonth) continue;
      DrawDayCell(game, d, k + 3, side == 0 ? 1 : 40);
    }
  }
  term.DisplayText(rule, kFg, kBg, 0, 0, 20, 1, 1, 0, 0, 0);
  term.DisplayText(
      "*~.~ {Denotes days you have not played{, *~!~ {Denotes days you have not Finished.{", kFg,
      kBg, 0, 0, 21, 1, 0, 1, 0, 1);
}

DayChoice SelectDay(Game& game) {
  Terminal& term = game.term();
  GameState& s = game.state;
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
    const DayEntry& entry = game.players.Day(day);
    if (entry.HandsPlayed() > 0 && entry.dayCredits == 0) {
      Refuse(term, "You have already played and lost all your credits for that day.");
      continue;
    }
    if (entry.HandsPlayed() == DayHandLimit(s.deckLimit)) {
      Refuse(term, "You have already played your limit of decks for that day.");
      continue;
    }
    s.chosenDay = day;
    s.currentDeck = entry.deckNumber;
    s.credits = entry.dayCredits > 0 ? entry.dayCredits : s.startCredits;
    return DayChoice::kDayChosen;
  }
}

}  // namespace zandor
