/*
 * Lays out the league's standings in three forms: plain lines with a matching list of colours,
 * ANSI text and an HTML page. Each text first builds a Shown from the table, where names are cut,
 * cleaned and cased and the list is capped at ten places; the column arithmetic further down
 * relies on those widths. Colours come from a separate function, which has to yield one entry for
 * each plain line in the same order. Nothing is sorted here: place numbers simply follow the order
 * of the table.
 */
#include "game/rules/league_top_ten.hpp"

#include <algorithm>

#include "game/rules/bulletin_text.hpp"
#include "game/rules/champions.hpp"
#include "game/rules/names.hpp"
#include "platform/files.hpp"
#include "record/name_fit.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

using bulletin::Blanks;
using bulletin::CentreIndent;

// The widest names league.cfg and the league's packets allow.
constexpr std::size_t kBoardNameWidth = 30;
constexpr std::size_t kLeagueNameWidth = 40;
constexpr std::size_t kRuleWidth = 79;
// Columns of a place line: the entry " 1. " starts at column 11 (" 10. " at
// 10, so the dots line up), the name at 15, the board at 37, the total in
// columns 67 to 76.
constexpr std::size_t kBoardColumn = 37;

// Colours of the page's lines, those of the board's own top ten.
constexpr int kTitleColour = 15;
constexpr int kStampColour = 10;
constexpr int kRuleColour = 14;
constexpr int kFirstColour = 12;
constexpr int kPlaceColour = 11;
constexpr int kRankColour = 10;

// For a text of blanks only, find_last_not_of gives npos and npos + 1 wraps to 0, so the whole
// text is erased.
std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The max keeps resize from cutting a text that is already wider than the field.
std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// Every text from a packet as the door's other files show names: cut to
// its field, control bytes as blanks; a player's name in the case the top
// ten writes names in.
struct Shown {
  explicit Shown(const LeagueTopTen& table)
      : league(Trimmed(FitName(table.league, kLeagueNameWidth))),
        month(table.month),
        ownBoard(Trimmed(FitName(table.ownBoard, kBoardNameWidth))) {
    // Further places are dropped here, so the text functions can loop over places without a limit
    // of their own.
    const std::size_t count = std::min(table.places.size(), kLeaguePlaces);
    for (std::size_t p = 0; p < count; ++p) {
      const LeagueTopTen::Place& place = table.places[p];
      // PlayerName cuts and cleans the name before ShownName changes its case. Trailing blanks go
      // last, because the ANSI text works out its cursor moves from the bare lengths.
      places.push_back({Trimmed(ShownName(PlayerName(place.name))),
                        Trimmed(FitName(place.board, kBoardNameWidth)), place.total});
    }
  }
  std::string Title() const {
    // 202403 splits into month 3 and year 2024. A value whose last two digits are no month, such
    // as the default 0, gives a title without a date.
    const int number = month % 100;
    if (number < 1 || number > 12) return league + " Top Ten Scores";
    return league + " Top Ten Scores, " + std::string(MonthName(number)) + " " +
           std::to_string(month / 100);
  }
  std::string league;
  int month;
  std::string ownBoard;
  std::vector<LeagueTopTen::Place> places;
};

constexpr std::string_view kNoScores = "No league scores yet this month.";

// The teens are the exception: 11, 12, 13 and also 111 take "th", while 21 gives "21st" and 102
// gives "102nd".
std::string Ordinal(std::size_t n) {
  const std::size_t lastTwo = n % 100;
  const std::size_t last = n % 10;
  const char* suffix = "th";
  if (lastTwo < 11 || lastTwo > 13) {
    if (last == 1) suffix = "st";
    if (last == 2) suffix = "nd";
    if (last == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// Rank and board count come straight from the table, but the board's name is taken from shown so
// that the filtered form is printed.
std::string RankText(const LeagueTopTen& table, const Shown& shown) {
  if (table.ownRank == 0) return shown.ownBoard + " has no league scores yet this month.";
  return shown.ownBoard + " is " + Ordinal(table.ownRank) + " of " + std::to_string(table.boards) +
         (table.boards == 1 ? " board" : " boards") + " in the league.";
}

std::string Entry(std::size_t place, const std::string& name) {
  return " " + std::to_string(place) + ". " + name;
}

// Nine blanks and " 10. " make 14 characters, as do ten blanks and " 1. ", so the name starts at
// column 15 in either case.
std::size_t EntryIndent(std::size_t place) { return place == kLeaguePlaces ? 9 : 10; }

std::string Centred(std::string_view text) { return Blanks(CentreIndent(text)) + std::string(text); }

}  // namespace

std::string LeagueBulletinPath(std::string_view bulletinName, std::string_view leagueFile) {
  // Either kind of separator ends the folder, and it stays part of it; a name without one yields
  // the bare league file name.
  const std::size_t slash = bulletinName.find_last_of("\\/");
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view{} : bulletinName.substr(0, slash + 1);
  return std::string(folder) + std::string(leagueFile);
}

// Gives three heading lines, one line for each place or a single no-scores line, then a rule and
// the rank line. A change to this sequence needs the same change in LeagueBulletinColours.
std::vector<std::string> LeagueBulletinLines(const LeagueTopTen& table, const LocalTime& stamp) {
  const Shown shown(table);
  const std::string rule(kRuleWidth, '=');
  std::vector<std::string> lines{Centred(shown.Title()), Centred(bulletin::Stamp(stamp)), rule};
  for (std::size_t p = 1; p <= shown.places.size(); ++p) {
    const LeagueTopTen::Place& place = shown.places[p - 1];
    std::string line = Blanks(EntryIndent(p)) + Entry(p, place.name);
    // The name part fills 36 characters and the board 30, which puts the score field at column 67.
    line = Padded(std::move(line), kBoardColumn - 1) + Padded(place.board, kBoardNameWidth);
    lines.push_back(line + bulletin::ScoreField(place.total));
  }
  if (shown.places.empty()) lines.push_back(Centred(kNoScores));
  lines.push_back(rule);
  lines.push_back(Centred(RankText(table, shown)));
  return lines;
}

// Three places give 3 + 3 + 2 colours, an empty table 3 + 1 + 2. The raw table can be counted
// because Shown applies the same cap and skips no place for its content.
std::vector<int> LeagueBulletinColours(const LeagueTopTen& table) {
  std::vector<int> colours{kTitleColour, kStampColour, kRuleColour};
  const std::size_t places = std::min(table.places.size(), kLeaguePlaces);
  for (std::size_t p = 1; p <= places; ++p) colours.push_back(p == 1 ? kFirstColour : kPlaceColour);
  if (places == 0) colours.push_back(kPlaceColour);
  colours.insert(colours.end(), {kRuleColour, kRankColour});
  return colours;
}

std::string LeaguePlainText(const LeagueTopTen& table, const LocalTime& stamp) {
  return files::JoinLines(LeagueBulletinLines(table, stamp));
}

// Keeps the columns of the plain lines but bridges the gaps with cursor moves instead of blanks,
// so it cannot reuse those lines.
std::string LeagueAnsiText(const LeagueTopTen& table, const LocalTime& stamp) {
  const Shown shown(table);
  std::vector<std::string> lines{bulletin::AnsiCentred("1;37;40", shown.Title()),
                                 bulletin::AnsiCentred("1;32;40", bulletin::Stamp(stamp)),
                                 bulletin::AnsiRule()};
  for (std::size_t p = 1; p <= shown.places.size(); ++p) {
    const LeagueTopTen::Place& place = shown.places[p - 1];
    // The entry's length decides the next move: " 1. Anna" has 8 characters, so 36 - 10 - 8 = 18
    // columns lead to the board. The subtraction is unsigned and depends on the cut made in Shown;
    // a name of more than 22 characters would wrap it to a huge number.
    const std::string entry = Entry(p, place.name);
    // The name and the board fit their fields, so each move is of one
    // column at least; a board that fills its field needs none.
    const std::size_t toBoard = kBoardColumn - 1 - EntryIndent(p) - entry.size();
    const std::size_t toScore = kBoardNameWidth - place.board.size();
    std::string line = bulletin::Sgr(p == 1 ? "1;31;40" : "1;36;40") +
                       bulletin::Forward(static_cast<long long>(EntryIndent(p))) + entry +
                       bulletin::Forward(static_cast<long long>(toBoard)) + place.board;
    // Terminals take a move of 0 as one column, which would shift the total to the right.
    if (toScore > 0) line += bulletin::Forward(static_cast<long long>(toScore));
    lines.push_back(line + bulletin::ScoreField(place.total));
  }
  if (shown.places.empty()) lines.push_back(bulletin::AnsiCentred("1;36;40", kNoScores));
  lines.push_back(bulletin::AnsiRule());
  lines.push_back(bulletin::AnsiCentred("1;32;40", RankText(table, shown)));
  return files::JoinLines(lines);
}

std::string LeagueHtmlText(const LeagueTopTen& table, const LocalTime& stamp) {
  using bulletin::ColourStyle;
  using bulletin::HtmlText;
  const Shown shown(table);
  // Already escaped from here on, both in the heading and as handed to HtmlPage. Names and other
  // texts have to pass through HtmlText before they are joined with tags, since body holds
  // finished markup.
  const std::string title = HtmlText(shown.Title());
  const std::string rule = "<hr" + ColourStyle(kRuleColour) + ">";
  std::vector<std::string> body{
      "<h1" + ColourStyle(kTitleColour) + ">" + title + "</h1>",
      "<p" + ColourStyle(kStampColour) + ">" + HtmlText(bulletin::Stamp(stamp)) + "</p>", rule};
  // Without places a paragraph replaces the table, so no empty table is written.
  if (shown.places.empty()) {
    body.push_back("<p" + ColourStyle(kPlaceColour) + ">" + HtmlText(kNoScores) + "</p>");
  } else {
    body.push_back("<table>");
    for (std::size_t p = 1; p <= shown.places.size(); ++p) {
      const LeagueTopTen::Place& place = shown.places[p - 1];
      body.push_back("<tr" + ColourStyle(p == 1 ? kFirstColour : kPlaceColour) + "><td>" +
                     std::to_string(p) + ".</td><td>" + HtmlText(place.name) + "</td><td>" +
                     HtmlText(place.board) + "</td><td>" + TextOfNumber(place.total) +
                     "</td></tr>");
    }
    body.push_back("</table>");
  }
  body.push_back(rule);
  body.push_back("<p" + ColourStyle(kRankColour) + ">" + HtmlText(RankText(table, shown)) + "</p>");
  return bulletin::HtmlPage(title, body);
}

}  // namespace zandor
