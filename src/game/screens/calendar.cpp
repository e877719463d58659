// The instructions offer, the calendar of daily champions and the day choice.
#include "game/screens/calendar.hpp"

#include <string>
#include <string_view>

#include "game/rules/champions.hpp"
#include "game/rules/names.hpp"
#include "game/screens/number_text_on_screen.hpp"
#include "game/screens/questions.hpp"
#include "record/name_fit.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr int kFg = 15;
constexpr int kBg = 5;
constexpr std::size_t kRuleWidth = 78;
// The widest league name league.cfg allows.
constexpr std::size_t kLeagueNameWidth = 40;

std::string RightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The inline colour codes and their modifiers.
constexpr std::string_view kCodeCharacters = "@^|{}~`*%";

// A league day's mark, in yellow in the blanks after the day's own mark.
constexpr std::string_view kLeagueMark = "\xfe";  // a small square

// One day of the calendar at (row, col): the day, its mark (and a league
// day's), the champion in bright white and the high score in bright green.
void DrawDayCell(Terminal& term, const ChampionTable& champions, const std::string& mark,
                 bool leagueDay, int d, int row, int col) {
  const std::string name = ShownName(
      FitName(champions.championName[static_cast<std::size_t>(d)], DailyChampion::kNameWidth));
  const std::int16_t score = champions.championScore[static_cast<std::size_t>(d)];
  const std::string head =
      RightAligned(TextOfNumber(d), 2) + "}:}*~" +
      (leagueDay ? mark.substr(0, 1) + "~{" + std::string(kLeagueMark) + "{" + mark.substr(2)
                 : mark + "~");
  const std::string tail = "`" + RightAligned(Str(score), 8) + "`";
  if (name.find_first_of(kCodeCharacters) == std::string::npos) {
    term.DisplayText(head + "}" + name + "}" + tail,
                     {.fg = 0, .bg = kBg, .row = row, .col = col, .codes = true});
    return;
  }
  // A champion's name is whatever the caller is called: a caret or a brace in
  // it is shown as typed, never taken as a colour code.
  term.DisplayText(head, {.fg = 0, .bg = kBg, .row = row, .col = col, .codes = true});
  term.DisplayText(name, {.fg = kFg, .bg = kBg});
  term.DisplayText(tail, {.fg = 0, .bg = kBg, .codes = true});
}

// A refusal on row 22: the message, a pause, then blanks over it.
void Refuse(Terminal& term, std::string_view message) {
  term.DisplayText(message, {.fg = kFg, .bg = kBg, .row = 22, .col = 1, .centre = true});
  term.PressEnter();
  term.DisplayText(std::string(message.size(), ' '),
                   {.fg = kFg, .bg = kBg, .row = 22, .col = 1, .centre = true});
}

// The rule under the days, with the league's mark explained in its middle.
void DrawLeagueLegend(Terminal& term, std::string_view league) {
  const std::string words = " League day: " + TrimBlanks(FitName(league, kLeagueNameWidth)) + " ";
  const std::size_t width = 1 + kLeagueMark.size() + words.size();
  const int col = static_cast<int>((kRuleWidth - width) / 2) + 1;
  // Shown as typed: a league's name is no colour code.
  term.DisplayText(" ", {.fg = kFg, .bg = kBg, .row = 20, .col = col});
  term.DisplayText(kLeagueMark, {.fg = 14, .bg = kBg});
  term.DisplayText(words, {.fg = kFg, .bg = kBg});
}

}  // namespace

void OfferInstructions(Terminal& term, const GameStore& store) {
  if (term.AskYesNo(kInstructionsQuestion) == YesNo::kYes) {
    term.ShowAnsiFile(store.PathOf("player.doc"), {.clearFirst = true, .pauseAtEnd = true});
  }
}

void ShowDailyChampions(Terminal& term, const GameState& state, const MonthDays& days,
                        const ChampionTable& champions, const GameStore::LeagueDays* league) {
  const bool leagueMarks = league != nullptr && league->days.any();
  const std::string rule(kRuleWidth, '-');
  term.ClearScreen(5);
  term.DisplayText("Daily Champions for:" + state.monthName,
                   {.fg = kFg, .bg = kBg, .row = 1, .col = 1, .lineEnd = true, .centre = true});
  term.DisplayText(rule, {.fg = kFg, .bg = kBg, .row = 2, .col = 1, .lineEnd = true});
  term.DisplayText(
      "Day   }Player}            `High Score`     Day   }Player}            `High Score`",
      {.fg = 0, .bg = kBg, .row = 3, .col = 1, .lineEnd = true, .codes = true});
  for (int k = 1; k <= 16; ++k) {
    for (int side = 0; side < 2; ++side) {
      const int d = 2 * k - 1 + side;
      if (d > state.daysInMonth) continue;
      const std::string mark = DayMark(days[static_cast<std::size_t>(d - 1)], state.deckLimit);
      const bool leagueDay = leagueMarks && league->days.test(static_cast<std::size_t>(d));
      DrawDayCell(term, champions, mark, leagueDay, d, k + 3, side == 0 ? 1 : 40);
    }
  }
  term.DisplayText(rule, {.fg = kFg, .bg = kBg, .row = 20, .col = 1, .lineEnd = true});
  if (leagueMarks) DrawLeagueLegend(term, league->league);
  term.DisplayText(
      "*~.~ {Denotes days you have not played{, *~!~ {Denotes days you have not Finished.{",
      {.fg = kFg, .bg = kBg, .row = 21, .col = 1, .centre = true, .codes = true});
}

DayChoice SelectDay(Terminal& term, GameState& s, const MonthDays& days) {
  for (;;) {
    const Answer reply = term.GetInput(kDayQuestion);
    if (reply.TimedOut()) return DayChoice::kNoDay;
    const std::string& answer = reply.text;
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
  term.DisplayText(std::string(41, ' '), {.bg = 5, .row = 22, .col = 1});
  return term.AskYesNo(kAnotherDayQuestion) == YesNo::kYes;
}

}  // namespace zandor
