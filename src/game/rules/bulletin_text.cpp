#include "game/rules/bulletin_text.hpp"

#include <algorithm>
#include <iterator>

#include "platform/cp437.hpp"
#include "record/number_text.hpp"

namespace zandor::bulletin {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kRuleByte = "\xcd";  // double horizontal line
constexpr std::size_t kRuleWidth = 79;

constexpr std::array<std::string_view, 16> kPcColourCss = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

struct CharacterReference {
  char character;
  std::string_view text;
};
constexpr CharacterReference kReferences[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};

}  // namespace

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

std::size_t CentreIndent(std::string_view text) {
  return text.size() < 80 ? (80 - text.size()) / 2 : 0;
}

std::string Stamp(const LocalTime& t) {
  return "Last updated on " + DateText(t) + " at " + HoursMinutesText(t);
}

std::string ScoreField(std::int32_t score) {
  const std::string digits = TextOfNumber(score);
  if (digits.size() > 10) return "%" + digits;
  return Blanks(10 - digits.size()) + digits;
}

std::string Sgr(std::string_view attributes) {
  return std::string(1, kEsc) + "[" + std::string(attributes) + "m";
}

std::string Forward(long long columns) {
  return std::string(1, kEsc) + "[" + TextOfNumber(columns) + "C";
}

std::string AnsiCentred(std::string_view attributes, std::string_view text) {
  return Sgr(attributes) + Forward(static_cast<long long>(CentreIndent(text))) + std::string(text);
}

std::string AnsiRule() {
  std::string rule = Sgr("1;33;40");
  for (std::size_t i = 0; i < kRuleWidth; ++i) rule += kRuleByte;
  return rule;
}

std::string ColourStyle(int pcColour) {
  return " style=\"color:" + std::string(kPcColourCss[static_cast<std::size_t>(pcColour)]) + "\"";
}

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

std::string HtmlPage(std::string_view title, const std::vector<std::string>& body) {
  std::vector<std::string> lines{
      "<!DOCTYPE html>",
      "<html lang=\"en\">",
      "<head>",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      "<title>" + std::string(title) + "</title>",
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
      "<main>"};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.insert(lines.end(), {"</main>", "</body>", "</html>"});
  std::string page;
  for (const std::string& line : lines) page += line + "\n";
  return page;
}

}  // namespace zandor::bulletin
