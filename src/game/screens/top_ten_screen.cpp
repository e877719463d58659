#include "game/screens/top_ten_screen.hpp"

#include <vector>

#include "record/name_fit.hpp"
#include "game/rules/top_ten.hpp"
#include "game/screens/questions.hpp"
#include "record/number_text.hpp"

namespace zandor {

void ShowTopTen(Terminal& term, GameStore& store, std::string& bulletinName, std::string_view ask) {
  term.ClearScreen(0);
  if (UpperCase(ask) == "Y") {
    term.DisplayText("                Would you like to see the Top Ten List? [Y/n] > ",
                     {.fg = 14, .row = 11, .col = 1});
    if (term.AskYesNo(kTopTenQuestion) == YesNo::kNo) return;
  }
  if (!store.ReadBulletinName(bulletinName)) {
    term.NewLines(2);
    term.DisplayText("Sorry, couldn't find the Top Ten List!",
                     {.fg = 12, .beep = true, .lineEnd = true, .centre = true});
    term.PressEnter();
    return;
  }
  const std::vector<std::string> bulletin = store.ReadBulletin(bulletinName);
  term.ClearScreen(0);
  for (std::size_t i = 0; i < kBulletinLines; ++i) {
    // The bulletin may have been written by anyone since: its names are
    // shown as text, as the door's own are, and no line wraps.
    term.DisplayText(FitName(bulletin[i], kBulletinWidth),
                     {.fg = kBulletinColours[i], .lineEnd = true});
  }
  term.PressEnter();
}

}  // namespace zandor
