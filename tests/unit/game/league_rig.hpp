// A member board of a league in the current directory, and what its hub's
// mailer brings it: the month packet and the standings, signed as the hub
// signs them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "league/packet.hpp"
#include "support/temp_dir.hpp"

namespace zandor::league_rig {

inline constexpr std::string_view kKey = "a key the league shares";
inline constexpr int kMonth = 199403;  // the month of the fakes' clock

// "anchor", a member of "central"'s league, with its folders.
inline void MakeMemberBoard() {
  std::filesystem::create_directories("in");
  std::filesystem::create_directories("out");
  support::TempDir::Write("league.cfg",
                          "league = Test League\nboard = anchor\nname = The Anchor\n"
                          "role = member\nhub = central\ninbound = in\noutbound = out\nkey = " +
                              std::string(kKey) + "\n");
}

inline league::Packet FromHub(league::Kind kind, std::uint64_t serial) {
  league::Packet p;
  p.kind = kind;
  p.league = "Test League";
  p.month = kMonth;
  p.board = "central";
  p.boardName = "Central";
  p.serial = serial;
  return p;
}

// The month packet in the inbound folder.
inline void SendMonth() {
  league::Packet p = FromHub(league::Kind::kMonth, 1);
  p.seed.fill(7);
  support::TempDir::Write("in/" + league::MonthPacketName(kMonth), league::Encode(p, kKey));
}

// Standings of the three boards with these players, in the inbound folder.
inline void SendStandings(std::vector<league::PlayerScore> players, std::uint64_t serial) {
  league::Packet p = FromHub(league::Kind::kStandings, serial);
  p.days.set(12);
  p.members = {{"anchor", "The Anchor"}, {"central", "Central"}, {"harbour", "Harbour"}};
  p.players = std::move(players);
  support::TempDir::Write("in/" + league::StandingsPacketName(kMonth), league::Encode(p, kKey));
}

}  // namespace zandor::league_rig
