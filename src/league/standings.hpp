// The league's standings as a board holds them, for the screens and
// bulletins: ranked players and boards, the league's champion of each
// league day, and which days of the month this board played the league deal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "league/packet.hpp"

namespace zandor::league {

struct RankedPlayer {
  std::string name;  // through the name filter of every other file
  std::string board;
  std::string boardName;
  std::int32_t total = 0;  // month total over the board's league days
  bool operator==(const RankedPlayer&) const = default;
};

struct RankedBoard {
  std::string id;
  std::string name;
  std::int64_t total = 0;  // its players' totals together
  bool operator==(const RankedBoard&) const = default;
};

struct LeagueChampion {
  std::string name;
  std::string board;
  std::string boardName;
  std::int16_t score = 0;
  bool operator==(const LeagueChampion&) const = default;
};

struct Standings {
  std::string league;
  int month = 0;  // yyyymm
  std::string ownBoard;
  std::string ownName;
  // Best first: players by total, then name, then board; boards by total,
  // then id.
  std::vector<RankedPlayer> players;
  std::vector<RankedBoard> boards;
  // Index = day of the month (1..31).
  std::array<std::optional<LeagueChampion>, kMonthDays + 1> champions{};
  // This board's own league days: dealt from the league seed.
  DaySet leagueDays;
  // Whether the hub's standings for the month are held; without them the
  // board knows only its own scores.
  bool fromHub = false;

  // 1-based place of this board among the boards; nothing when it has none.
  std::optional<std::size_t> OwnBoardRank() const;
};

// The hub's merge: the newest score packet of every board for one month
// (the hub's own among them) into one standings packet, ranked, kept within
// a packet's bounds (the best players stay).
Packet MergeScores(const std::vector<Packet>& scores, const Packet& header);

// The standings with one board's newer score packet in place of what they
// held of that board: a board sees its own callers' newest totals before
// the hub's next merge comes back.
Packet WithBoardScores(const Packet& standings, const Packet& scores);

// A standings packet as the screens read it.
Standings StandingsOf(const Packet& standings, const DaySet& ownLeagueDays,
                      std::string_view ownBoard);

}  // namespace zandor::league
