#include "game/rules/top_ten.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/names.hpp"
#include "platform/cp437.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::size_t kPlaces = 10;
constexpr std::size_t kDataLines = 11;
constexpr char kEsc = '\x1b';
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kNoName = "NO NAME";
constexpr std::string_view kRuleByte = "\xcd";  // double horizontal line

// One place in either bulletin.
struct PlaceStyle {
  std::size_t plainIndent;  // blanks before the entry
  std::size_t ansiIndent;
  std::size_t ansiScoreFrom;  // cursor move to the score is this minus the entry
};
constexpr PlaceStyle kPlaceStyle{10, 11, 49};
constexpr PlaceStyle kTenthStyle{9, 10, 50};
constexpr std::size_t kPlainScoreColumn = 57;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

std::size_t CentreIndent(std::string_view text) {
  return text.size() < 80 ? (80 - text.size()) / 2 : 0;
}

std::string Title(std::string_view doorTitle) { return std::string(doorTitle) + " Top Ten Scores"; }

std::string Stamp(const LocalTime& t) {
  return "Last updated on " + DateText(t) + " at " + HoursMinutesText(t);
}

// The score in a field of ten, right-aligned; a number too wide for the
// field is shown whole after a "%", as a numeric print format does.
std::string ScoreField(std::int32_t score) {
  const std::string digits = TextOfNumber(score);
  if (digits.size() > 10) return "%" + digits;
  return Blanks(10 - digits.size()) + digits;
}

std::string Entry(std::size_t place, const std::string& name) {
  return " " + TextOfNumber(static_cast<long long>(place)) + ". " + name;
}

const PlaceStyle& StyleOf(std::size_t place) {
  return place == kPlaces ? kTenthStyle : kPlaceStyle;
}

std::string Sgr(std::string_view attributes) {
  return std::string(1, kEsc) + "[" + std::string(attributes) + "m";
}

std::string Forward(long long columns) {
  return std::string(1, kEsc) + "[" + TextOfNumber(columns) + "C";
}

std::string PlainPlaceLine(std::size_t place, const std::string& name, std::int32_t score) {
  std::string line = Blanks(StyleOf(place).plainIndent) + Entry(place, name);
  // A tab to the score column that is already passed continues on the next
  // line, as it does on a printer.
  if (line.size() > kPlainScoreColumn - 1) {
    line += kCrLf;
    line += Blanks(kPlainScoreColumn - 1);
  } else {
    line += Blanks(kPlainScoreColumn - 1 - line.size());
  }
  return line + ScoreField(score);
}

std::string AnsiPlaceLine(std::size_t place, const std::string& name, std::int32_t score) {
  const std::string colour = Sgr(place == 1 ? "1;31;40" : "1;36;40");
  const std::string entry = Entry(place, name);
  const PlaceStyle& style = StyleOf(place);
  // A long name leaves no room before the score column. A negative move is
  // no sequence a terminal knows; a move of 0 is one column, as 1 is.
  const long long gap = std::max(
      0LL, static_cast<long long>(style.ansiScoreFrom) - static_cast<long long>(entry.size()));
  return colour + Forward(static_cast<long long>(style.ansiIndent)) + entry + colour +
         Forward(gap) + ScoreField(score);
}

// Either bulletin: title, stamp, rule, the ten places, rule.
std::string BulletinText(const TopTenTable& table, std::string titleLine, std::string stampLine,
                         const std::string& rule,
                         std::string (*placeLine)(std::size_t, const std::string&, std::int32_t)) {
  std::vector<std::string> lines{std::move(titleLine), std::move(stampLine), rule};
  for (std::size_t p = 0; p < kPlaces; ++p) {
    lines.push_back(placeLine(p + 1, table.name[p], table.score[p]));
  }
  lines.push_back(rule);
  return files::JoinLines(lines);
}

// The 16 PC text colours as a VGA screen shows them.
constexpr std::array<std::string_view, 16> kPcColourCss = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// Each part of the page takes the colour its line has in the bulletin
// (kBulletinColours: 15 title, 10 stamp, 14 rules, 12 place 1, 11 the others),
// which are the ANSI bulletin's colours too.
std::string ColourStyle(int pcColour) {
  return " style=\"color:" + std::string(kPcColourCss[static_cast<std::size_t>(pcColour)]) + "\"";
}

struct CharacterReference {
  char character;
  std::string_view text;
};
constexpr CharacterReference kReferences[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};

// Bulletin text for a page: each CP437 byte as the glyph a PC shows for it,
// and what HTML would take for markup as a character reference, so a name
// can never become a tag, an attribute or a script.
std::string HtmlText(std::string_view cp437) {
  std::string out;
  for (const char ch : cp437) {
    const auto* reference =
        std::find_if(std::begin(kReferences), std::end(kReferences),
                     [ch](const CharacterReference& r) { return r.character == ch; });
    out += reference != std::end(kReferences) ? std::string(reference->text)
                                              : Cp437ToUtf8(static_cast<unsigned char>(ch));
  }
  return out;
}

bool HasLowerOnly(std::string_view text) {
  const bool lower =
      std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  const bool upper =
      std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return lower && !upper;
}

}  // namespace

std::vector<std::string> NewTopTenLines(std::string_view doorAbbrev) {
  std::vector<std::string> lines{std::string(TrimBlanks(doorAbbrev)) + ".BLT"};
  for (std::size_t p = 0; p < kPlaces; ++p) lines.push_back("0," + std::string(kNoName));
  return lines;
}

std::string TopTenDataName(std::string_view doorAbbrev) { return TrimBlanks(doorAbbrev) + ".BUL"; }

std::string AnsiBulletinName(std::string_view bulletinName) {
  const std::size_t slash = bulletinName.find_last_of("\\/");
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view{} : bulletinName.substr(0, slash + 1);
  const std::string_view base = bulletinName.substr(directory.size());
  const std::size_t dot = base.find('.');
  std::string result(directory);
  if (dot == std::string_view::npos) {
    result += base.size() < 8 ? std::string(base) : std::string(base.substr(0, 7));
    return result + "G";
  }
  // An eight-letter name loses its last letter to the "G".
  const std::string_view stem = dot == 8 ? base.substr(0, 7) : base.substr(0, dot);
  return result + std::string(stem) + "G" + std::string(base.substr(dot));
}

std::string HtmlBulletinName(std::string_view bulletinName) {
  const std::size_t slash = bulletinName.find_last_of("\\/");
  const std::size_t baseFrom = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view base = bulletinName.substr(baseFrom);
  const std::size_t dot = base.rfind('.');
  std::string_view stem = dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot);
  // Web servers tell zdr.htm from ZDR.HTM: the page follows the name's case.
  const std::string_view extension = HasLowerOnly(stem) ? ".htm" : ".HTM";
  if (UpperCase(base.substr(stem.size())) == UpperCase(extension)) stem = base;
  return std::string(bulletinName.substr(0, baseFrom)) + std::string(stem) + std::string(extension);
}

std::string TopTenDataText(const TopTenTable& table) {
  std::vector<std::string> lines{table.bulletinName};
  for (std::size_t p = 0; p < kPlaces; ++p) {
    lines.push_back(files::PrintNumber(table.score[p]) + "," + table.name[p]);
  }
  return files::JoinLines(lines);
}

std::string PlainBulletinText(const TopTenTable& table, std::string_view doorTitle,
                              const LocalTime& stamp) {
  const std::string title = Title(doorTitle);
  const std::string stampText = Stamp(stamp);
  return BulletinText(table, Blanks(CentreIndent(title)) + title,
                      Blanks(CentreIndent(stampText)) + stampText, std::string(kBulletinWidth, '='),
                      PlainPlaceLine);
}

std::string AnsiBulletinText(const TopTenTable& table, std::string_view doorTitle,
                             const LocalTime& stamp) {
  const std::string title = Title(doorTitle);
  const std::string stampText = Stamp(stamp);
  std::string rule = Sgr("1;33;40");
  for (int i = 0; i < 79; ++i) rule += kRuleByte;
  return BulletinText(
      table, Sgr("1;37;40") + Forward(static_cast<long long>(CentreIndent(title))) + title,
      Sgr("1;32;40") + Forward(static_cast<long long>(CentreIndent(stampText))) + stampText, rule,
      AnsiPlaceLine);
}

std::string HtmlBulletinText(const TopTenTable& table, std::string_view doorTitle,
                             const LocalTime& stamp) {
  const std::string title = HtmlText(Title(doorTitle));
  const std::string rule = "<hr" + ColourStyle(kBulletinColours[2]) + ">";
  std::vector<std::string> lines{
      "<!DOCTYPE html>",
      "<html lang=\"en\">",
      "<head>",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      "<title>" + title + "</title>",
      "<style>",
      "body{margin:0;padding:24px 12px;background:#000000;"
      "font:bold 18px/1.6 \"DejaVu Sans Mono\",Menlo,Consolas,\"Courier New\",monospace}",
      "main{max-width:46em;margin:0 auto}",
      "h1,p{margin:0;font-size:inherit;text-align:center}",
      "hr{margin:8px 0;border:0;border-top:6px double}",
      "table{width:100%;border-collapse:collapse}",
      "td{padding:0 8px;vertical-align:top;white-space:pre-wrap;overflow-wrap:anywhere}",
      "td:first-child,td:last-child{width:5em;text-align:right;white-space:nowrap}",
      "</style>",
      "</head>",
      "<body>",
      "<main>",
      "<h1" + ColourStyle(kBulletinColours[0]) + ">" + title + "</h1>",
      "<p" + ColourStyle(kBulletinColours[1]) + ">" + HtmlText(Stamp(stamp)) + "</p>",
      rule,
      "<table>"};
  for (std::size_t p = 0; p < kPlaces; ++p) {
    lines.push_back("<tr" + ColourStyle(kBulletinColours[3 + p]) + "><td>" +
                    TextOfNumber(static_cast<long long>(p + 1)) + ".</td><td>" +
                    HtmlText(table.name[p]) + "</td><td>" + TextOfNumber(table.score[p]) +
                    "</td></tr>");
  }
  lines.insert(lines.end(), {"</table>", rule, "</main>", "</body>", "</html>"});
  std::string page;
  for (const std::string& line : lines) page += line + "\n";
  return page;
}

TopTenTable ParseTopTen(const std::vector<std::string>& lines) {
  if (lines.size() < kDataLines) {
    throw DoorError{err::kInputPastEnd, 0, "top-ten data file has fewer than 11 lines"};
  }
  TopTenTable table;
  table.bulletinName = lines[0];
  for (std::size_t p = 0; p < kPlaces; ++p) {
    const std::string& line = lines[p + 1];
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;  // score 0, no name
    table.score[p] = Int32OfText(line.substr(0, comma));
    // The names go into both bulletins and onto callers' screens: a damaged
    // data file must not carry a control byte there.
    table.name[p] = PlayerName(line.substr(comma + 1));
  }
  return table;
}

void EnterTotal(TopTenTable& table, std::string_view fullName, std::int32_t total) {
  const std::string caller = UpperCase(fullName);
  std::size_t last = kPlaces - 1;
  for (std::size_t p = 0; p < kPlaces; ++p) {
    if (UpperCase(table.name[p]) != caller) continue;
    if (table.score[p] >= total) return;
    last = p;
    break;
  }
  for (std::size_t p = 0; p < kPlaces; ++p) {
    if (table.score[p] >= total) continue;
    // Places p .. last-1 move down one; the old place last is overwritten,
    // which closes the gap of a caller who moves up.
    for (std::size_t q = last; q > p; --q) {
      table.score[q] = table.score[q - 1];
      table.name[q] = table.name[q - 1];
    }
    table.score[p] = total;
    table.name[p] = std::string(fullName);
    NameCase(table.name[p]);
    return;
  }
}

}  // namespace zandor
