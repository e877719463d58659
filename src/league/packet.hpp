// League packets: what boards of a league send each other through their
// mailers. Text, signed with HMAC-SHA256 under the league key:
//
//   ZANDOR-LEAGUE 1
//   kind: scores                  month | scores | standings
//   league: Zandor League
//   month: 2027-01
//   board: anchor                 the board that issued it
//   name: The Rusty Anchor
//   serial: 1798958260123         grows with every packet a board issues
//   seed: <64 hex digits>         month packets only
//   days: 1 2 5                   scores and standings ("-" for none)
//   member: anchor The Rusty Anchor        standings: every board in them
//   player: anchor 4120 Anna Smith         board, month total, name
//   champion: 3 anchor 1200 Anna Smith     day, board, credits, name
//   sig: <64 hex digits>          HMAC-SHA256 of every byte before this line
//
// Lines end with LF alone. A packet arrives from outside: every field is
// checked, and one that fails is refused whole.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_config.hpp"

namespace zandor::league {

inline constexpr std::string_view kMagic = "ZANDOR-LEAGUE 1";
// The bounds a packet must keep: what the hub writes keeps them too.
inline constexpr std::size_t kMaxPacketBytes = 64 * 1024;
inline constexpr std::size_t kMaxPlayers = 800;
inline constexpr std::size_t kMaxBoards = kMaxMembers + 1;
inline constexpr int kMonthDays = 31;

enum class Kind { kMonth, kScores, kStandings };

using Seed = std::array<unsigned char, 32>;
// Bit d for day d of the month (1..31).
using DaySet = std::bitset<32>;

struct PlayerScore {
  std::string board;
  std::int32_t total = 0;
  std::string name;
  bool operator==(const PlayerScore&) const = default;
};

struct DayChampion {
  int day = 0;
  std::string board;
  std::int16_t score = 0;
  std::string name;
  bool operator==(const DayChampion&) const = default;
};

struct BoardEntry {
  std::string id;
  std::string name;
  bool operator==(const BoardEntry&) const = default;
};

struct Packet {
  Kind kind = Kind::kScores;
  std::string league;
  int month = 0;  // yyyymm
  std::string board;
  std::string boardName;
  std::uint64_t serial = 0;
  Seed seed{};                       // month packets
  DaySet days;                       // scores: the board's league days; standings: any board's
  std::vector<BoardEntry> members;   // standings
  std::vector<PlayerScore> players;  // scores (board = the issuer) and standings
  std::vector<DayChampion> champions;
  bool operator==(const Packet&) const = default;
};

enum class Refusal {
  kUnsigned,
  kBadSignature,
  kUnknownBoard,
  kOtherLeague,
  kOlder,
  kOversized,
  kMalformed,
};
// The words of the error log's line: "league packet <file> refused: <words>".
std::string_view RefusalWords(Refusal refusal);

// What a board takes in: packets of one kind, of its league, signed with its
// key, from one of the boards named.
struct Expect {
  std::string_view key;
  std::string_view league;
  Kind kind = Kind::kScores;
  std::vector<std::string> boards;
  // The serial of the packet held for the same board and month, if any: an
  // older one is refused, the same one is taken again (a repeated transfer).
  std::optional<std::uint64_t> heldSerial;
};

struct Judged {
  std::optional<Packet> packet;
  Refusal refusal = Refusal::kMalformed;
  std::string detail;  // for the log line: which field, never a value of the key
};

// Text with its signature line appended: HMAC-SHA256 under key of every
// byte of body (which ends with a line end).
std::string Signed(std::string body, std::string_view key);
// The packet's text, signed. Its fields must keep the packet's bounds.
std::string Encode(const Packet& packet, std::string_view key);
Judged Judge(std::string_view bytes, const Expect& expect);

// The refusal line for the error log.
std::string RefusalLine(std::string_view fileName, const Judged& judged);

// yyyymm <-> "yyyy-mm".
std::string MonthText(int month);
int MonthOf(int year, int month);
// yyyymm of the month before.
int MonthBefore(int month);

// The names of packets in the mailers' boxes, made only from a checked
// month and board id.
std::string MonthPacketName(int month);               // zl202701.mon
std::string StandingsPacketName(int month);           // zl202701.std
std::string ScorePacketName(int month, std::string_view board);  // zs202701-anchor.zls
// Whether a file of an inbound folder is a packet this role takes in: the
// hub takes score packets, a member month packets and standings. Anything
// else (a mailer's half-received file) is left alone.
bool IsInboundPacketName(std::string_view name, Role role);

}  // namespace zandor::league
