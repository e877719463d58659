// The league's top ten as this board shows it: the caller's league page and
// the league bulletins LEAGUE.BUL (plain), LEAGUE.ANS (ANSI) and LEAGUE.HTM
// (a web page), in the look of the board's own top ten.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"

namespace zandor {

inline constexpr std::string_view kLeaguePlainBulletin = "LEAGUE.BUL";
inline constexpr std::string_view kLeagueAnsiBulletin = "LEAGUE.ANS";
inline constexpr std::string_view kLeagueHtmlBulletin = "LEAGUE.HTM";
inline constexpr std::size_t kLeaguePlaces = 10;

// The league's standings as they reach the bulletins, with names as the
// league's packets carry them: the texts below pass every name through the
// name filter of every other file.
struct LeagueTopTen {
  struct Place {
    std::string name;
    std::string board;  // the display name of the player's board
    std::int32_t total = 0;
  };
  std::string league;
  int month = 0;              // yyyymm: the title names it, so last month's stay told apart
  std::vector<Place> places;  // best first; those past the tenth are not shown
  std::string ownBoard;       // this board's display name
  std::size_t ownRank = 0;    // this board's place among the boards; 0 when it has none
  std::size_t boards = 0;     // how many boards the standings rank
};

// A league bulletin's path: in the folder of the plain top-ten bulletin.
// ZDR.BLT -> LEAGUE.BUL; PCB\GEN\BLT5 -> PCB\GEN\LEAGUE.BUL.
std::string LeagueBulletinPath(std::string_view bulletinName, std::string_view leagueFile);

// The plain bulletin's lines, which the caller's league page shows too, and
// each line's colour on that page.
std::vector<std::string> LeagueBulletinLines(const LeagueTopTen& table, const LocalTime& stamp);
std::vector<int> LeagueBulletinColours(const LeagueTopTen& table);

// File contents, byte for byte.
std::string LeaguePlainText(const LeagueTopTen& table, const LocalTime& stamp);
std::string LeagueAnsiText(const LeagueTopTen& table, const LocalTime& stamp);
std::string LeagueHtmlText(const LeagueTopTen& table, const LocalTime& stamp);

}  // namespace zandor
