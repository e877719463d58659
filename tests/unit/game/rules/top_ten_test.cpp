#include "game/rules/top_ten.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"
#include "unit/game/top_ten_places.hpp"

namespace zandor {
namespace {

using top_ten_places::PageRows;
using top_ten_places::Place;
using top_ten_places::Places;

TEST(AnsiBulletinName, AddsGBeforeTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"ZDR.BLT", "ZDRG.BLT"},
      {"TOPTENXX.BLT", "TOPTENXG.BLT"},
      {"C:\\PCB\\GEN\\BLT5", "C:\\PCB\\GEN\\BLT5G"},
      {"BULLETIN", "BULLETIG"},
      {"/bbs/gen/top.txt", "/bbs/gen/topG.txt"},
      {"A.B.C", "AG.B.C"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(AnsiBulletinName(in), out) << in;
}

TEST(HtmlBulletinName, SameBaseNameWithHtm) {
  const std::pair<const char*, const char*> cases[] = {
      {"ZDR.BLT", "ZDR.HTM"},
      {"C:\\PCB\\GEN\\BLT5", "C:\\PCB\\GEN\\BLT5.HTM"},
      {"/var/www/html/top.blt", "/var/www/html/top.htm"},
      {"Top10.blt", "Top10.HTM"},
      {"zandor.top.txt", "zandor.top.htm"},
      {"TOP.HTM", "TOP.HTM.HTM"},  // never over the plain bulletin
      {"www/top.Htm", "www/top.Htm.htm"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(HtmlBulletinName(in), out) << in;
}

TEST(TopTenData, PlaceLineWithoutCommaIsAnEmptyPlace) {
  std::vector<std::string> lines{"X.BLT", " 9 ,Anna", "garbage 77"};
  for (int i = 0; i < 8; ++i) lines.push_back("1,Bo");
  const TopTenTable table = ParseTopTen(lines);
  EXPECT_EQ(table.bulletinName, "X.BLT");
  EXPECT_EQ(table.score[0], 9);
  EXPECT_EQ(table.name[0], "Anna");
  EXPECT_EQ(table.score[1], 0);
  EXPECT_EQ(table.name[1], "");
  lines.pop_back();
  try {
    ParseTopTen(lines);
    FAIL() << "a ten-line data file was accepted";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, err::kInputPastEnd);
  }
}

TEST(TopTenData, LongNamePushesThePlainScoreToTheNextLineAndKeepsAnsiValid) {
  TopTenTable table;
  table.bulletinName = "ZDR.BLT";
  table.score[0] = 7;
  table.name[0] = std::string(43, 'x');  // entry of 47 characters
  const std::string plain = PlainBulletinText(table, "Zandor Cards", LocalTime{});
  EXPECT_NE(
      plain.find(" 1. " + std::string(43, 'x') + "\r\n" + std::string(56, ' ') + "         7\r\n"),
      std::string::npos);
  // Entries of exactly 49 characters and longer: the move to the score
  // shrinks to 0 and never goes negative.
  for (std::size_t length : {45u, 60u}) {
    table.name[0] = std::string(length, 'x');
    const std::string ansi = AnsiBulletinText(table, "Zandor Cards", LocalTime{});
    EXPECT_NE(ansi.find(std::string(length, 'x') + "\x1b[1;31;40m\x1b[0C         7\r\n"),
              std::string::npos)
        << length;
  }
}

// The colour of the element around position at: the last colour style
// opened before it.
std::string ColourAt(const std::string& page, std::size_t at) {
  if (at == std::string::npos) return "(not on the page)";
  const std::string style = "style=\"color:";
  const std::size_t from = page.rfind(style, at);
  return from == std::string::npos ? "(no colour)" : page.substr(from + style.size(), 7);
}

TEST(HtmlBulletin, NamesShowAsTheirTextInUtf8) {
  const std::pair<const char*, const char*> cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"Ann & \"Bo\" O'Neil", "Ann &amp; &quot;Bo&quot; O&#39;Neil"},
      {"&amp;", "&amp;amp;"},
      {"Jos\x82 M\x81ller", "Jos\u00e9 M\u00fcller"},
      {"\x03\x04\x05\x06 \xcd\xba\xdb\x01", "\u2665\u2666\u2663\u2660 \u2550\u2551\u2588\u263a"},
  };
  TopTenTable table;
  for (std::size_t i = 0; i < std::size(cases); ++i) table.name[i] = cases[i].first;
  const std::string page = HtmlBulletinText(table, "Zandor <Cards>", LocalTime{});
  const auto rows = PageRows(page);
  ASSERT_EQ(rows.size(), 10u) << page;
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(rows[i][1], cases[i].second);
  EXPECT_NE(page.find("<title>Zandor &lt;Cards&gt; Top Ten Scores</title>"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Nothing a name held became markup, and no byte is left a control code.
  EXPECT_EQ(LowerCase(page).find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(std::count_if(page.begin(), page.end(),
                          [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
            0);
}

TEST(HtmlBulletin, EachPartInTheColourOfItsAnsiLine) {
  const std::map<std::string, std::string> css = {{"1;37;40", "#FFFFFF"},
                                                  {"1;32;40", "#55FF55"},
                                                  {"1;33;40", "#FFFF55"},
                                                  {"1;31;40", "#FF5555"},
                                                  {"1;36;40", "#55FFFF"}};
  TopTenTable table;
  for (std::size_t p = 0; p < 10; ++p) {
    table.name[p] = "Place" + std::to_string(p + 1);
    table.score[p] = static_cast<std::int32_t>(100 - p);
  }
  const LocalTime stamp{1994, 3, 12, 14, 5, 9, 0};
  const std::string page = HtmlBulletinText(table, "Zandor Cards", stamp);
  const std::vector<std::string> ansi =
      files::SplitLines(AnsiBulletinText(table, "Zandor Cards", stamp));
  ASSERT_EQ(ansi.size(), 14u);
  // The colour the ANSI bulletin sets first on a line, as the page writes it.
  auto ansiColour = [&](std::size_t line) {
    const std::string& text = ansi[line];
    return css.at(text.substr(2, text.find('m') - 2));
  };
  EXPECT_EQ(ColourAt(page, page.find(">Zandor Cards Top Ten Scores</h1>")), ansiColour(0));
  EXPECT_EQ(ColourAt(page, page.find(">Last updated on 03-12-1994 at 14:05<")), ansiColour(1));
  const std::size_t firstRule = page.find("<hr");
  const std::size_t lastRule = page.rfind("<hr");
  ASSERT_LT(firstRule, lastRule);
  EXPECT_EQ(ColourAt(page, page.find('>', firstRule)), ansiColour(2));
  EXPECT_EQ(ColourAt(page, page.find('>', lastRule)), ansiColour(13));
  for (std::size_t p = 0; p < 10; ++p) {
    EXPECT_EQ(ColourAt(page, page.find(">" + table.name[p] + "<")), ansiColour(3 + p)) << p + 1;
  }
  EXPECT_NE(page.find("background:#000000"), std::string::npos);
}

std::vector<Place> NumberedPlaces(std::initializer_list<std::int32_t> scores) {
  std::vector<Place> places;
  for (std::int32_t s : scores) places.push_back({s, "P" + std::to_string(places.size() + 1)});
  return places;
}

TEST(EnterTotal, MovesOfTheTable) {
  struct Case {
    const char* what;
    std::vector<Place> before;
    const char* caller;
    std::int32_t total;
    std::vector<Place> after;
  };
  const std::vector<Place> ten = NumberedPlaces({1000, 800, 600, 500, 300, 200, 100, 50, 20, 10});
  auto with = [](std::vector<Place> places, std::size_t index, Place p) {
    places[index] = std::move(p);
    return places;
  };
  // The list with the place at index from gone and p standing at index to:
  // a caller who moves up leaves no gap, and a new caller pushes the tenth
  // (from 9) off the list.
  auto moved = [](std::vector<Place> places, std::size_t from, std::size_t to, Place p) {
    places.erase(places.begin() + static_cast<std::ptrdiff_t>(from));
    places.insert(places.begin() + static_cast<std::ptrdiff_t>(to), std::move(p));
    return places;
  };
  const Case cases[] = {
      {"listed caller who did worse", with(ten, 4, {300, "John Q Public"}), "JOHN Q PUBLIC", 250,
       with(ten, 4, {300, "John Q Public"})},
      {"listed caller who equals the old total", with(ten, 4, {300, "John Q Public"}),
       "john q public", 300, with(ten, 4, {300, "John Q Public"})},
      {"listed caller at 5 who beats 2 to 5", with(ten, 4, {300, "John Q Public"}), "JOHN Q PUBLIC",
       900, moved(ten, 4, 1, {900, "John Q Public"})},
      {"new caller equal to place 3", ten, "JOHN Q PUBLIC", 600,
       moved(ten, 9, 3, {600, "John Q Public"})},
      {"new caller below a full list", ten, "JOHN Q PUBLIC", 10, ten},
      {"new caller above everyone", ten, "JOHN Q PUBLIC", 5000,
       moved(ten, 9, 0, {5000, "John Q Public"})},
      {"listed caller at 10 moving to 1", with(ten, 9, {10, "John Q Public"}), "JOHN Q PUBLIC",
       2000, moved(ten, 9, 0, {2000, "John Q Public"})},
      {"zero for a new caller over zeros", NumberedPlaces({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       "JOHN Q PUBLIC", 0, NumberedPlaces({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    TopTenTable table;
    for (std::size_t p = 0; p < 10; ++p) {
      table.score[p] = c.before[p].score;
      table.name[p] = c.before[p].name;
    }
    EnterTotal(table, c.caller, c.total);
    EXPECT_EQ(Places(table), c.after) << c.what;
  }
}

}  // namespace
}  // namespace zandor
