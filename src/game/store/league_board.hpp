// A board's league files in its door directory: what it holds (the month
// packet, the standings, its own last score packet, which days it dealt from
// the league seed; on the hub each member's newest score packet), what
// reaches its inbound folder and what it writes into its outbound boxes.
// Every operation here runs under the directory lock its caller holds.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "league/league_config.hpp"
#include "league/packet.hpp"
#include "league/standings.hpp"
#include "platform/files.hpp"

namespace zandor {

// league.cfg of a door directory: nothing when the board plays alone. A
// file the door cannot use is told to warn, one line a problem, and the
// board plays alone.
std::optional<league::Config> ReadLeagueConfig(std::string_view directory,
                                               const std::function<void(std::string_view)>& warn);

// What a failed file operation says, for a warning line.
std::string WhyFailed(const DoorError& error);

// The month of a date text mm-dd-yyyy as yyyymm; 0 when it is none.
int LeagueMonthOfDate(std::string_view dateText);

class LeagueBoard {
 public:
  LeagueBoard(std::string directory, const league::Config& config, int month,
              std::function<void(std::string_view)> warn);

  // How a day of the month was dealt: not yet, from the league seed, or by
  // the board's own shuffle.
  enum class Dealt : char { kNotYet = 0, kLeague = 'L', kOwn = 'O' };
  using DayRecord = std::array<Dealt, league::kMonthDays + 1>;
  DayRecord ReadDays() const;
  void MarkDay(int day, Dealt dealt);
  league::DaySet LeagueDays() const;

  // The month packet held for the month.
  std::optional<league::Packet> MonthPacket() const;
  // The hub's: the month packet, issued with a new seed when the month has
  // none. True when it was issued now.
  bool EnsureMonthPacket();

  // Every packet of this role in inbound taken in or refused, and removed.
  // Returns how many were taken in and refused.
  struct Intake {
    int taken = 0;
    int refused = 0;
  };
  Intake TakeInbound();

  // This board's scores as its files have them: each player's month total
  // over the league days, the champions of league days.
  league::Packet OwnScores() const;
  // The own score packet held anew when the scores changed, and a member's
  // written into its outbound box. True when it changed.
  bool WriteOwnScores();

  // The hub's merge of every member's newest score packet and its own,
  // held as the standings and written with the month packet into every
  // member's box when they changed (or forced). True when written.
  bool WriteStandings(bool force);
  // Whether any board's score packet for the month is held.
  bool HoldsScores() const { return !HeldScores().empty(); }

  // The standings as this board holds them, its own newest scores in them.
  league::Standings Standings() const;

 private:
  std::string In(std::string_view name) const;
  std::string Box(std::string_view member) const;
  std::optional<league::Packet> Held(const std::string& file, league::Kind kind,
                                     const std::string& board) const;
  std::vector<league::Packet> HeldScores() const;
  std::uint64_t NextSerial(const std::optional<league::Packet>& previous) const;
  league::Packet Header(league::Kind kind) const;
  void Warn(const std::string& words) const {
    if (warn_) warn_(words);
  }

  std::string directory_;
  const league::Config& config_;
  int month_;
  std::function<void(std::string_view)> warn_;
};

// What the hub's merge did, for the sysop.
struct LeagueMergeResult {
  bool issued = false;
  LeagueBoard::Intake intake;
  bool wrote = false;
  // The month before's standings merged again and sent: its last day's
  // score packets reach the hub after the month has turned.
  bool wroteMonthBefore = false;
};

// zandor --league-merge: under the door directory's lock, the month packet
// issued when the month has none, the members' score packets taken in, the
// hub's own scores and the standings written; the month before's standings
// merged again when what is held of it changed. A problem that stops it
// (league.cfg missing or not a hub's, a folder that cannot be written) is a
// DoorError with its words in shown.
LeagueMergeResult RunLeagueMerge(std::string_view directory, files::LockWaiter& waiter, int month,
                                 const std::function<void(std::string_view)>& warn);

}  // namespace zandor
