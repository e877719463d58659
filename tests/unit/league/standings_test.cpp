#include <gtest/gtest.h>

#include "league/standings.hpp"

namespace zandor::league {
namespace {

Packet ScoresOf(std::string board, std::string name, std::vector<PlayerScore> players,
                std::vector<DayChampion> champions) {
  Packet p;
  p.kind = Kind::kScores;
  p.league = "L";
  p.month = 202701;
  p.board = std::move(board);
  p.boardName = std::move(name);
  for (PlayerScore& s : players) s.board = p.board;
  for (DayChampion& c : champions) {
    c.board = p.board;
    p.days.set(static_cast<std::size_t>(c.day));
  }
  p.players = std::move(players);
  p.champions = std::move(champions);
  return p;
}

TEST(LeagueStandings, TheMergeRanksPlayersBoardsAndEachDaysBest) {
  Packet hub;
  hub.league = "L";
  hub.month = 202701;
  hub.board = "central";
  hub.boardName = "Central";
  const std::vector<Packet> scores = {
      ScoresOf("harbour", "Harbour", {{"", 300, "Cy"}, {"", 500, "Anna"}},
               {{1, "", 200, "Cy"}, {2, "", 90, "Anna"}}),
      ScoresOf("anchor", "Anchor", {{"", 500, "Anna"}, {"", 700, "Bo"}},
               {{1, "", 200, "Bo"}, {3, "", 50, "Anna"}}),
  };
  const Packet merged = MergeScores(scores, hub);
  EXPECT_EQ(merged.kind, Kind::kStandings);
  EXPECT_EQ(merged.days, DaySet().set(1).set(2).set(3));
  const Standings s = StandingsOf(merged, DaySet().set(1), "harbour");
  ASSERT_EQ(s.players.size(), 4u);
  // The same name on two boards is two players; equal totals go by name.
  EXPECT_EQ(s.players[0], (RankedPlayer{"Bo", "anchor", "Anchor", 700}));
  EXPECT_EQ(s.players[1], (RankedPlayer{"Anna", "anchor", "Anchor", 500}));
  EXPECT_EQ(s.players[2], (RankedPlayer{"Anna", "harbour", "Harbour", 500}));
  ASSERT_EQ(s.boards.size(), 2u);
  EXPECT_EQ(s.boards[0], (RankedBoard{"anchor", "Anchor", 1200}));
  EXPECT_EQ(s.boards[1], (RankedBoard{"harbour", "Harbour", 800}));
  EXPECT_EQ(s.OwnBoardRank(), 2u);
  EXPECT_EQ(s.ownName, "Harbour");
  // A tie on a day stays with the first board by id.
  EXPECT_EQ(s.champions[1], (LeagueChampion{"Bo", "anchor", "Anchor", 200}));
  EXPECT_EQ(s.champions[2], (LeagueChampion{"Anna", "harbour", "Harbour", 90}));
  EXPECT_FALSE(s.champions[4]);
  EXPECT_EQ(s.leagueDays, DaySet().set(1));
  // The merge does not depend on the order the packets came in.
  EXPECT_EQ(MergeScores({scores[1], scores[0]}, hub), merged);
}

}  // namespace
}  // namespace zandor::league
