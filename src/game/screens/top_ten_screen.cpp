#include "game/screens/top_ten_screen.hpp"

#include <optional>
#include <vector>

#include "record/name_fit.hpp"
#include "game/rules/league_top_ten.hpp"
#include "game/rules/top_ten.hpp"
#include "game/screens/questions.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

// The board's own list, from the bulletin the BBS shows too.
void ShowBoardTopTen(Terminal& term, GameStore& store, std::string& bulletinName) {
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

void ShowLeagueTopTen(Terminal& term, const LeagueTopTen& table) {
  const std::vector<std::string> lines =
      LeagueBulletinLines(table, term.platform().clock.Now());
  const std::vector<int> colours = LeagueBulletinColours(table);
  term.ClearScreen(0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    term.DisplayText(lines[i], {.fg = colours[i], .lineEnd = true});
  }
  term.PressEnter();
}

}  // namespace

void ShowTopTen(Terminal& term, GameStore& store, std::string& bulletinName, TopTenOffer offer) {
  term.ClearScreen(0);
  if (offer == TopTenOffer::kAsk) {
    term.DisplayText("                Would you like to see the Top Ten List? [Y/n] > ",
                     {.fg = 14, .row = 11, .col = 1});
    if (term.AskYesNo(kTopTenQuestion) == YesNo::kNo) return;
  }
  ShowBoardTopTen(term, store, bulletinName);
  // A league board's page of the league follows its own list, paused the
  // same way; until the hub's standings are in, there is none.
  if (const std::optional<LeagueTopTen> league = store.LeagueTopTenNow()) {
    ShowLeagueTopTen(term, *league);
  }
}

}  // namespace zandor
