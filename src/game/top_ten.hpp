// The month's top ten: the data file ZDR.BUL, the plain and ANSI bulletins
// made from it, the caller's look at the list, and name capitalisation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"

namespace zandor {

class Game;

struct TopTenTable {
  // First line of the data file: where the plain bulletin goes. Stays set for
  // the rest of the call.
  std::string bulletinName;
  std::array<std::int32_t, 10> score{};
  std::array<std::string, 10> name{};
};

// "ZDR.BUL" for the abbreviation "ZDR".
std::string TopTenDataName(std::string_view doorAbbrev);
// The ANSI bulletin beside the plain one: ZDR.BLT -> ZDRG.BLT,
// C:\PCB\GEN\BLT5 -> C:\PCB\GEN\BLT5G.
std::string AnsiBulletinName(std::string_view bulletinName);
// The web page beside the plain bulletin: ZDR.BLT -> ZDR.HTM, /var/www/top.blt
// -> /var/www/top.htm. A plain bulletin that is itself named .HTM keeps its
// name: the page goes to TOP.HTM.HTM rather than over it.
std::string HtmlBulletinName(std::string_view bulletinName);

// File contents, byte for byte, from a table and the time of the stamp.
std::string TopTenDataText(const TopTenTable& table);
std::string PlainBulletinText(const TopTenTable& table, std::string_view doorTitle,
                              const LocalTime& stamp);
std::string AnsiBulletinText(const TopTenTable& table, std::string_view doorTitle,
                             const LocalTime& stamp);
// The top ten as one self-contained HTML5 page for the BBS's web site: the
// colours of the ANSI bulletin, the CP437 names in UTF-8 and escaped, no
// scripts and nothing fetched from elsewhere.
std::string HtmlBulletinText(const TopTenTable& table, std::string_view doorTitle,
                             const LocalTime& stamp);
// A table from the data file's lines (at least 11).
TopTenTable ParseTopTen(const std::vector<std::string>& lines);
// The table after the caller's month total is entered.
void EnterTotal(TopTenTable& table, std::string_view fullName, std::int32_t total);

// Loads game.topTen from the data file, creating it when missing or damaged.
// Runs under the directory lock that its caller holds.
void LoadTopTen(Game& game);
// Enters the caller's month total and rewrites all three files, all under the
// directory lock so that no other node's entry is lost.
void UpdateTopTen(Game& game, std::int32_t total);
// Writes the plain bulletin, the data file, the ANSI bulletin and the web page
// (under the caller's lock too).
void WriteTopTen(Game& game);
// "ANNA O'HARA-LEE" -> "Anna O'Hara-Lee"; "FRED JONES III" -> "Fred Jones III".
void NameCase(std::string& name);
// Offers ("Y") and shows the plain bulletin.
void ShowTopTen(Game& game, std::string_view ask);

}  // namespace zandor
