/*
 * Turns score packets into ranked standings, and a packet into the form the screens read.
 * MergeScores builds a standings packet from one score packet per board, WithBoardScores replaces
 * one board's part of it, and StandingsOf unpacks the result. PlayerFirst gives all three the same
 * player order. Champion days serve as array indexes, so packets must come in with days no greater
 * than 31.
 */
#include "league/standings.hpp"

#include <algorithm>
#include <map>

namespace zandor::league {

namespace {

// std::sort does not keep the order of equals, so name and then board settle equal totals; the
// ranking does not depend on the order rows came in.
bool PlayerFirst(const PlayerScore& a, const PlayerScore& b) {
  if (a.total != b.total) return a.total > b.total;
  if (a.name != b.name) return a.name < b.name;
  return a.board < b.board;
}

}  // namespace

// Relies on boards standing best first, as StandingsOf leaves them; boards level on total still
// get different places.
std::optional<std::size_t> Standings::OwnBoardRank() const {
  for (std::size_t i = 0; i < boards.size(); ++i) {
    if (boards[i].id == ownBoard) return i + 1;
  }
  return std::nullopt;
}

Packet MergeScores(const std::vector<Packet>& scores, const Packet& header) {
  // The header supplies league, month, issuer and serial; the content fields are emptied so
  // nothing it carried mixes into the merge.
  Packet merged = header;
  merged.kind = Kind::kStandings;
  merged.members.clear();
  merged.players.clear();
  merged.champions.clear();
  merged.days.reset();
  merged.seed = {};
  std::vector<const Packet*> boards;
  for (const Packet& packet : scores) boards.push_back(&packet);
  std::sort(boards.begin(), boards.end(),
            [](const Packet* a, const Packet* b) { return a->board < b->board; });
  std::array<std::optional<DayChampion>, kMonthDays + 1> best{};
  for (const Packet* packet : boards) {
    // Boards past the limit in id order are left out whole, with their players, days and
    // champions.
    if (merged.members.size() >= kMaxBoards) break;
    merged.members.push_back({packet->board, packet->boardName});
    merged.days |= packet->days;
    for (const PlayerScore& player : packet->players) merged.players.push_back(player);
    for (const DayChampion& champion : packet->champions) {
      std::optional<DayChampion>& day = best[static_cast<std::size_t>(champion.day)];
      // The first board in id order keeps a tie: the same on every run.
      if (!day || champion.score > day->score) day = champion;
    }
  }
  std::sort(merged.players.begin(), merged.players.end(), PlayerFirst);
  if (merged.players.size() > kMaxPlayers) merged.players.resize(kMaxPlayers);
  for (const std::optional<DayChampion>& champion : best) {
    if (champion) merged.champions.push_back(*champion);
  }
  return merged;
}

Packet WithBoardScores(const Packet& standings, const Packet& scores) {
  Packet out = standings;
  // The old rows go first; otherwise a player held at 4000 and sent again at 4120 would stand
  // twice and count 8120 towards the board.
  std::erase_if(out.players, [&](const PlayerScore& p) { return p.board == scores.board; });
  for (const PlayerScore& p : scores.players) out.players.push_back(p);
  std::sort(out.players.begin(), out.players.end(), PlayerFirst);
  if (out.players.size() > kMaxPlayers) out.players.resize(kMaxPlayers);
  const bool listed = std::any_of(out.members.begin(), out.members.end(),
                                  [&](const BoardEntry& m) { return m.id == scores.board; });
  if (!listed && out.members.size() < kMaxBoards) {
    out.members.push_back({scores.board, scores.boardName});
  }
  out.days |= scores.days;
  for (const DayChampion& c : scores.champions) {
    // On a tie the champion already held stays, whatever the board ids: 1200 against 1200 changes
    // nothing, 1250 replaces it.
    const auto same = std::find_if(out.champions.begin(), out.champions.end(),
                                   [&](const DayChampion& o) { return o.day == c.day; });
    if (same == out.champions.end()) {
      out.champions.push_back(c);
    } else if (c.score > same->score) {
      *same = c;
    }
  }
  std::sort(out.champions.begin(), out.champions.end(),
            [](const DayChampion& a, const DayChampion& b) { return a.day < b.day; });
  return out;
}

Standings StandingsOf(const Packet& standings, const DaySet& ownLeagueDays,
                      std::string_view ownBoard) {
  Standings out;
  out.league = standings.league;
  out.month = standings.month;
  out.ownBoard = ownBoard;
  out.leagueDays = ownLeagueDays;
  std::map<std::string, std::string> names;
  std::map<std::string, std::int64_t> totals;
  for (const BoardEntry& member : standings.members) {
    names[member.id] = member.name;
    totals[member.id] = 0;
  }
  // A board's own score packet can be read too: its issuer gets a row even when it sent no
  // players.
  if (standings.kind == Kind::kScores) {
    names[standings.board] = standings.boardName;
    totals[standings.board] = 0;
  }
  if (const auto own = names.find(out.ownBoard); own != names.end()) out.ownName = own->second;
  std::vector<PlayerScore> players = standings.players;
  std::sort(players.begin(), players.end(), PlayerFirst);
  for (const PlayerScore& player : players) {
    out.players.push_back({player.name, player.board, names[player.board], player.total});
    totals[player.board] += player.total;
  }
  // The map yields ids in ascending order and stable_sort keeps that among equal totals, so anchor
  // stands before harbor when both have 4120.
  for (const auto& [id, total] : totals) out.boards.push_back({id, names[id], total});
  std::stable_sort(out.boards.begin(), out.boards.end(),
                   [](const RankedBoard& a, const RankedBoard& b) { return a.total > b.total; });
  for (const DayChampion& champion : standings.champions) {
    out.champions[static_cast<std::size_t>(champion.day)] =
        LeagueChampion{champion.name, champion.board, names[champion.board], champion.score};
  }
  return out;
}

}  // namespace zandor::league
