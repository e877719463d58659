// The month's top ten: the data file ZDR.BUL and the plain bulletin, the
// ANSI bulletin and the web page made from it; the merge of a caller's total.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"

namespace zandor {

struct TopTenTable {
  // First line of the data file: where the plain bulletin goes. Stays set for
  // the rest of the call.
  std::string bulletinName;
  std::array<std::int32_t, 10> score{};
  std::array<std::string, 10> name{};
};

inline constexpr std::size_t kBulletinLines = 14;
// The plain bulletin's widest line, its rules of "=".
inline constexpr std::size_t kBulletinWidth = 79;
// The foreground of each line of the plain bulletin on the caller's screen.
inline constexpr std::array<int, kBulletinLines> kBulletinColours = {15, 10, 14, 12, 11, 11, 11,
                                                                     11, 11, 11, 11, 11, 11, 14};
// A data file shorter than this is damaged.
inline constexpr std::int64_t kTopTenDamagedBelow = 10;  // bytes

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
// A new data file's lines: the plain bulletin ZDR.BLT, ten empty places.
std::vector<std::string> NewTopTenLines(std::string_view doorAbbrev);
// A table from the data file's lines (at least 11).
TopTenTable ParseTopTen(const std::vector<std::string>& lines);
// The table after the caller's month total is entered.
void EnterTotal(TopTenTable& table, std::string_view fullName, std::int32_t total);

}  // namespace zandor
