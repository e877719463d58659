/*
 * Checks the league's top ten bulletin as plain, ANSI and HTML text against results written out by
 * hand. The bulletin cases start from TwoPlaces, change the fields under test and render with the
 * fixed kStamp, so the outcome does not hang on the clock. LeagueBulletinLines gives the lines
 * without colour and LeagueBulletinColours one colour for each; the ANSI text brings the two
 * together. Several cases strip the centring blanks first, so that they compare words alone.
 */
#include "game/rules/league_top_ten.hpp"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.hpp"

namespace zandor {
namespace {

const LocalTime kStamp{1994, 3, 12, 14, 5, 9, 0};

std::string B(std::size_t n) { return std::string(n, ' '); }

std::string AnsiRule() { return "\x1b[1;33;40m" + std::string(79, '\xcd'); }

// One name is in capitals and one in small letters, so recasing shows both ways; the negative
// score checks that the sign stays inside its field.
LeagueTopTen TwoPlaces() {
  LeagueTopTen t;
  t.league = "Test League";
  t.month = 199403;
  t.places = {{"ANNA O'HARA", "The Rusty Anchor", 4120}, {"bo", "Harbour", -5}};
  t.ownBoard = "Harbour";
  t.ownRank = 2;
  t.boards = 3;
  return t;
}

// What follows the last separator is replaced, be it a backslash or a slash; a bare file name
// gives a bare file name.
TEST(LeagueBulletinPath, BesideThePlainTopTenBulletin) {
  const std::pair<const char*, const char*> cases[] = {
      {"ZDR.BLT", "LEAGUE.BUL"},
      {"PCB\\GEN\\BLT5", "PCB\\GEN\\LEAGUE.BUL"},
      {"/srv/bbs/top.blt", "/srv/bbs/LEAGUE.BUL"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(LeagueBulletinPath(in, kLeaguePlainBulletin), out);
}

TEST(LeagueBulletin, PlainAndAnsiByteForByte) {
  const std::string plain = B(21) + "Test League Top Ten Scores, March 1994\r\n" + B(22) +
                            "Last updated on 03-12-1994 at 14:05\r\n" + std::string(79, '=') +
                            "\r\n" + B(10) + " 1. Anna O'Hara" + B(11) + "The Rusty Anchor" + B(14) +
                            "      4120\r\n" + B(10) + " 2. Bo" + B(20) + "Harbour" + B(23) +
                            "        -5\r\n" + std::string(79, '=') + "\r\n" + B(19) +
                            "Harbour is 2nd of 3 boards in the league.\r\n";
  EXPECT_EQ(LeaguePlainText(TwoPlaces(), kStamp), plain);
  // Margins and the gaps between fields become cursor moves of the same width, while the blanks in
  // front of a score are sent as they are.
  const std::string ansi =
      "\x1b[1;37;40m\x1b[21CTest League Top Ten Scores, March 1994\r\n"
      "\x1b[1;32;40m\x1b[22CLast updated on 03-12-1994 at 14:05\r\n" +
      AnsiRule() +
      "\r\n"
      "\x1b[1;31;40m\x1b[10C 1. Anna O'Hara\x1b[11CThe Rusty Anchor\x1b[14C      4120\r\n"
      "\x1b[1;36;40m\x1b[10C 2. Bo\x1b[20CHarbour\x1b[23C        -5\r\n" +
      AnsiRule() +
      "\r\n"
      "\x1b[1;32;40m\x1b[19CHarbour is 2nd of 3 boards in the league.\r\n";
  EXPECT_EQ(LeagueAnsiText(TwoPlaces(), kStamp), ansi);
  // Colour 15 is sent as 1;37, 10 as 1;32, 14 as 1;33, 12 as 1;31 and 11 as 1;36; first place has
  // a colour of its own.
  EXPECT_EQ(LeagueBulletinColours(TwoPlaces()), (std::vector<int>{15, 10, 14, 12, 11, 14, 10}));
}

TEST(LeagueBulletin, TenPlacesAtMostWithTheirDotsInLineAndFullFields) {
  LeagueTopTen t = TwoPlaces();
  t.places.clear();
  const std::string board30(30, 'b');
  for (int p = 1; p <= 12; ++p) t.places.push_back({"PLAYER NUMBER TWELVE X", board30, p});
  const std::vector<std::string> lines = LeagueBulletinLines(t, kStamp);
  // Twelve places go in and ten come out, with three lines above and two below. This must stop the
  // test on a mismatch, since lines[12] is read next.
  ASSERT_EQ(lines.size(), 3u + 10 + 2);
  // The name is cut to its field of 20; the board fills its own.
  EXPECT_EQ(lines[3], B(10) + " 1. Player Number Twelve" + B(2) + board30 + "         1");
  // The margin gives up one blank for the second digit, so both dots stand at index 12.
  EXPECT_EQ(lines[12], B(9) + " 10. Player Number Twelve" + B(2) + board30 + "        10");
  EXPECT_EQ(lines[12].find('.'), lines[3].find('.'));
  // No cursor move of 0, which a terminal takes as one column.
  const std::string ansi = LeagueAnsiText(t, kStamp);
  EXPECT_EQ(ansi.find("\x1b[0C"), std::string::npos);
  EXPECT_NE(ansi.find("\x1b[9C 10. Player Number Twelve\x1b[2C" + board30 + "        10\r\n"),
            std::string::npos);
  EXPECT_EQ(LeagueBulletinColours(t).size(), lines.size());
}

TEST(LeagueBulletin, TheBoardsRankInWords) {
  struct Case {
    std::size_t rank, boards;
    std::string words;
  };
  // 11 and 12 take th although they end in 1 and 2, while 22 takes nd; rank 0 stands for a board
  // with no scores.
  const Case cases[] = {
      {1, 1, "Harbour is 1st of 1 board in the league."},
      {3, 4, "Harbour is 3rd of 4 boards in the league."},
      {11, 13, "Harbour is 11th of 13 boards in the league."},
      {12, 30, "Harbour is 12th of 30 boards in the league."},
      {22, 30, "Harbour is 22nd of 30 boards in the league."},
      {0, 3, "Harbour has no league scores yet this month."},
  };
  for (const Case& c : cases) {
    LeagueTopTen t = TwoPlaces();
    t.ownRank = c.rank;
    t.boards = c.boards;
    const std::string last = LeagueBulletinLines(t, kStamp).back();
    EXPECT_EQ(last.substr(last.find_first_not_of(' ')), c.words);
  }
}

TEST(LeagueBulletin, TheTitleNamesTheMonthWhenThereIsOne) {
  LeagueTopTen t = TwoPlaces();
  // The month is the year times 100 plus the month, so 202713 would be month 13 and is left out
  // like 0, comma included.
  for (const auto& [month, title] : {std::pair{202712, "Test League Top Ten Scores, December 2027"},
                                     std::pair{0, "Test League Top Ten Scores"},
                                     std::pair{202713, "Test League Top Ten Scores"}}) {
    t.month = month;
    const std::string first = LeagueBulletinLines(t, kStamp).front();
    EXPECT_EQ(first.substr(first.find_first_not_of(' ')), title) << month;
  }
}

TEST(LeagueBulletin, NoScoresYetSaysSo) {
  LeagueTopTen t = TwoPlaces();
  t.places.clear();
  t.ownRank = 0;
  const std::vector<std::string> lines = LeagueBulletinLines(t, kStamp);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], B(24) + "No league scores yet this month.");
  EXPECT_EQ(LeagueBulletinColours(t), (std::vector<int>{15, 10, 14, 11, 14, 10}));
  EXPECT_NE(LeagueAnsiText(t, kStamp).find("\x1b[1;36;40m\x1b[24CNo league scores yet this month."),
            std::string::npos);
  EXPECT_NE(LeagueHtmlText(t, kStamp).find(">No league scores yet this month.</p>"),
            std::string::npos);
}

TEST(LeagueBulletin, NamesFromPacketsAreTextEverywhere) {
  // What a packet could carry past a careless hub: control bytes, markup.
  LeagueTopTen t = TwoPlaces();
  t.league = "L\x1b[2J";
  t.places = {{"<script>x\x1b[6n", "B\x07<b>&\"", 1}, {"J\x84RG", "Caf\x82", 2}};
  t.ownBoard = "Own\x1b]0;T\x07";
  const std::string plain = LeaguePlainText(t, kStamp);
  const std::string ansi = LeagueAnsiText(t, kStamp);
  // The ANSI text has escape bytes of its own, so the search is for the sequences the names
  // carried; the HTML below may hold no escape byte at all.
  for (const std::string& text : {plain, ansi}) {
    EXPECT_EQ(text.find_first_of("\x07"), std::string::npos);
    EXPECT_EQ(text.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(text.find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(text.find("\x1b]"), std::string::npos);
  }
  EXPECT_NE(plain.find(" 1. <Script>X [6N"), std::string::npos);
  EXPECT_NE(plain.find("Own ]0;T is 2nd"), std::string::npos);

  const std::string html = LeagueHtmlText(t, kStamp);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find('\x1b'), std::string::npos);
  EXPECT_NE(html.find("<title>L [2J Top Ten Scores, March 1994</title>"), std::string::npos);
  static const std::regex row("<tr[^>]*><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td></tr>");
  std::vector<std::array<std::string, 4>> rows;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator();
       ++it) {
    rows.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4]});
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::array<std::string, 4>{"1.", "&lt;Script&gt;X [6N", "B &lt;b&gt;&amp;&quot;", "1"}));
  // Code page 437 on the board, UTF-8 on the page; names in the top ten's
  // case, where a byte above 127 ends a word.
  EXPECT_EQ(rows[1], (std::array<std::string, 4>{"2.", "J\xc3\xa4Rg", "Caf\xc3\xa9", "2"}));
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("href="), std::string::npos);
}

}  // namespace
}  // namespace zandor
