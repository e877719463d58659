// The league's files of a door directory.
#include "game/store/league_board.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

#include "game/rules/champions.hpp"
#include "game/rules/days.hpp"
#include "game/store/game_store.hpp"
#include "league/deal.hpp"
#include "record/name_fit.hpp"

namespace zandor {

namespace {

using league::Kind;
using league::Packet;

constexpr std::size_t kMaxConfigBytes = 16 * 1024;

std::string Join(std::string_view directory, std::string_view name) {
  return league::FolderPath(directory, name);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Two packets that say the same, whatever their serials.
bool SameContent(Packet a, const Packet& b) {
  a.serial = b.serial;
  return a == b;
}

// The mailer sends whatever stands in a box, perhaps the moment it appears:
// a packet is written whole in the door directory and renamed into the box,
// so the box never shows a packet half written, nor a temporary of one. A
// box on another file system gets its packet as every file is written.
void WriteIntoBox(const std::string& doorDirectory, const std::string& box,
                  const std::string& name, const std::string& text) {
  std::error_code ignored;
  // A new member's box: the mailer's set-up names it, the door makes it.
  std::filesystem::create_directories(box, ignored);
  const std::string target = league::FolderPath(box, name);
  const std::string staged = Join(doorDirectory, "zlbox.pkt");
  files::WriteFileAtomic(staged, text);
  if (std::rename(staged.c_str(), target.c_str()) == 0) return;
  files::RemoveIfExists(staged);
  files::WriteFileAtomic(target, text);
}

std::string MonthSuffix(int month) { return "." + std::to_string(month); }
std::string DaysFile(int month) { return "zldays" + MonthSuffix(month); }
std::string MonthFile(int month) { return "zlmonth" + MonthSuffix(month); }
std::string StandingsFile(int month) { return "zlstand" + MonthSuffix(month); }
std::string OwnFile(int month) { return "zlscore" + MonthSuffix(month); }
std::string HeldScoresFile(std::string_view board, int month) {
  return "zlheld-" + std::string(board) + MonthSuffix(month);
}
// A file changed in the last kSettleSeconds.
constexpr int kSettleSeconds = 120;
bool StillArriving(const std::string& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  return std::filesystem::file_time_type::clock::now() - written <
         std::chrono::seconds(kSettleSeconds);
}

// The board whose month packets and standings a board takes: the hub's.
std::string HubOf(const league::Config& config) {
  return config.role == league::Role::kHub ? config.board : config.hub;
}

}  // namespace

std::optional<league::Config> ReadLeagueConfig(std::string_view directory,
                                               const std::function<void(std::string_view)>& warn) {
  const std::string path = Join(directory, league::kConfigFile);
  if (!files::Exists(path)) return std::nullopt;
  const league::ConfigRead read =
      league::ParseConfig(files::ReadUpTo(path, kMaxConfigBytes), league::kConfigFile);
  if (!read.config && warn) {
    for (const std::string& problem : read.problems) warn(problem);
    warn(std::string(league::kConfigFile) + " cannot be used: the board plays outside the league");
  }
  return read.config;
}

std::string WhyFailed(const DoorError& error) {
  if (!error.shown.empty()) return error.shown;
  return "error " + std::to_string(error.code) + (error.detail.empty() ? "" : " (" + error.detail + ")");
}

int LeagueMonthOfDate(std::string_view dateText) {
  if (dateText.size() != 10) return 0;
  int month = 0;
  int year = 0;
  for (const char c : dateText.substr(0, 2)) {
    if (c < '0' || c > '9') return 0;
    month = month * 10 + (c - '0');
  }
  for (const char c : dateText.substr(6, 4)) {
    if (c < '0' || c > '9') return 0;
    year = year * 10 + (c - '0');
  }
  if (month < 1 || month > 12) return 0;
  return league::MonthOf(year, month);
}

LeagueBoard::LeagueBoard(std::string directory, const league::Config& config, int month,
                         std::function<void(std::string_view)> warn)
    : directory_(std::move(directory)), config_(config), month_(month), warn_(std::move(warn)) {}

std::string LeagueBoard::In(std::string_view name) const { return Join(directory_, name); }

std::string LeagueBoard::Box(std::string_view member) const {
  return league::FolderPath(Join(directory_, config_.outbound), member);
}

LeagueBoard::DayRecord LeagueBoard::ReadDays() const {
  DayRecord days{};
  const std::string name = In(DaysFile(month_));
  if (!files::Exists(name)) return days;
  for (const std::string& line : files::ReadLines(name)) {
    // "<day> league" or "<day> own"; anything else a damaged line, passed over.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0 || blank > 2) continue;
    int day = 0;
    bool digits = true;
    for (const char c : line.substr(0, blank)) {
      digits = digits && c >= '0' && c <= '9';
      day = day * 10 + (c - '0');
    }
    const std::string word = line.substr(blank + 1);
    if (!digits || day < 1 || day > league::kMonthDays) continue;
    if (word == "league") days[static_cast<std::size_t>(day)] = Dealt::kLeague;
    if (word == "own") days[static_cast<std::size_t>(day)] = Dealt::kOwn;
  }
  return days;
}

void LeagueBoard::MarkDay(int day, Dealt dealt) {
  DayRecord days = ReadDays();
  if (days[static_cast<std::size_t>(day)] == dealt) return;
  days[static_cast<std::size_t>(day)] = dealt;
  std::vector<std::string> lines;
  for (int d = 1; d <= league::kMonthDays; ++d) {
    const Dealt how = days[static_cast<std::size_t>(d)];
    if (how != Dealt::kNotYet) lines.push_back(std::to_string(d) + (how == Dealt::kLeague ? " league" : " own"));
  }
  files::WriteLinesAtomic(In(DaysFile(month_)), lines);
}

league::DaySet LeagueBoard::LeagueDays() const {
  league::DaySet set;
  const DayRecord days = ReadDays();
  for (int d = 1; d <= league::kMonthDays; ++d) {
    if (days[static_cast<std::size_t>(d)] == Dealt::kLeague) set.set(static_cast<std::size_t>(d));
  }
  return set;
}

std::optional<Packet> LeagueBoard::Held(const std::string& file, Kind kind,
                                        const std::string& board) const {
  const std::string name = In(file);
  if (!files::Exists(name)) return std::nullopt;
  const league::Expect expect{config_.key, config_.league, kind, {board}, std::nullopt};
  league::Judged judged = league::Judge(files::ReadUpTo(name, league::kMaxPacketBytes + 1), expect);
  // A held packet that no longer passes (the key changed) is held no more.
  if (!judged.packet || judged.packet->month != month_) return std::nullopt;
  return std::move(judged.packet);
}

std::optional<Packet> LeagueBoard::MonthPacket() const {
  return Held(MonthFile(month_), Kind::kMonth, HubOf(config_));
}

std::uint64_t LeagueBoard::NextSerial(const std::optional<Packet>& previous) const {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const std::uint64_t clock = now > 0 ? static_cast<std::uint64_t>(now) : 0;
  return previous ? std::max(previous->serial + 1, clock) : clock;
}

Packet LeagueBoard::Header(Kind kind) const {
  Packet p;
  p.kind = kind;
  p.league = config_.league;
  p.month = month_;
  p.board = config_.board;
  p.boardName = config_.name;
  return p;
}

bool LeagueBoard::EnsureMonthPacket() {
  if (config_.role != league::Role::kHub || MonthPacket()) return false;
  Packet p = Header(Kind::kMonth);
  p.seed = league::NewSeed();
  p.serial = NextSerial(std::nullopt);
  files::WriteFileAtomic(In(MonthFile(month_)), league::Encode(p, config_.key));
  return true;
}

LeagueBoard::Intake LeagueBoard::TakeInbound() {
  Intake intake;
  const std::string inbound = In(config_.inbound);
  std::error_code error;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(inbound, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;
    // A link or a folder of a packet's name is not what a mailer leaves.
    if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
    if (league::IsInboundPacketName(name, config_.role)) names.push_back(name);
  }
  if (error) {
    Warn("league inbound folder " + inbound + " cannot be read: " + error.message());
    return intake;
  }
  // In name order: the same order on every run.
  std::sort(names.begin(), names.end());
  const bool hub = config_.role == league::Role::kHub;
  for (const std::string& name : names) {
    const std::string path = league::FolderPath(inbound, name);
    const Kind kind = hub ? Kind::kScores : (name.ends_with(".mon") ? Kind::kMonth : Kind::kStandings);
    std::string bytes;
    try {
      bytes = files::ReadUpTo(path, league::kMaxPacketBytes + 1);
    } catch (const DoorError& e) {
      Warn("league packet " + name + " cannot be read: " + WhyFailed(e));
      continue;
    }
    league::Expect expect{config_.key, config_.league, kind, {}, std::nullopt};
    if (hub) {
      expect.boards = config_.members;
    } else {
      expect.boards = {config_.hub};
    }
    league::Judged judged = league::Judge(bytes, expect);
    // A packet cut short has no signature line yet. A mailer that writes
    // under the packet's own name may still be writing it: a young one is
    // left for the next look rather than refused and taken from under it.
    if (!judged.packet && judged.refusal == league::Refusal::kUnsigned && StillArriving(path)) {
      continue;
    }
    std::string heldFile;
    if (judged.packet) {
      const Packet& p = *judged.packet;
      heldFile = hub ? HeldScoresFile(p.board, p.month)
                     : (kind == Kind::kMonth ? MonthFile(p.month) : StandingsFile(p.month));
      LeagueBoard forMonth(directory_, config_, p.month, nullptr);
      const std::optional<Packet> held = forMonth.Held(heldFile, kind, p.board);
      if (held && held->serial > p.serial) {
        judged = {std::nullopt, league::Refusal::kOlder, ""};
      } else if (held && held->serial == p.serial) {
        heldFile.clear();  // the same packet again: nothing changes
      }
    }
    if (!judged.packet) {
      Warn(league::RefusalLine(name, judged));
      ++intake.refused;
    } else {
      if (!heldFile.empty()) files::WriteFileAtomic(In(heldFile), bytes);
      ++intake.taken;
    }
    // Taken in or refused, it has been judged: the mailer's next copy is
    // judged again.
    try {
      files::RemoveIfExists(path);
    } catch (const DoorError& e) {
      Warn("league packet " + name + " cannot be removed from inbound: " + WhyFailed(e));
    }
  }
  return intake;
}

Packet LeagueBoard::OwnScores() const {
  Packet p = Header(Kind::kScores);
  p.days = LeagueDays();
  if (p.days.none()) return p;
  const std::string users = In(kUserFile);
  if (files::Exists(users)) {
    const files::RecordFile file(users, kUserRecordLength, false);
    const long count = std::min<long>(file.Count(), 32767);
    std::set<std::string> names;
    for (long n = 1; n <= count; ++n) {
      const UserRecord user = UserFromRecord(file.Read(n));
      if (IsFreeUser(user)) continue;
      const std::string playerFile = In(PlayerFileName(static_cast<std::int16_t>(n)));
      if (!files::Exists(playerFile)) continue;
      const PlayerFileRead read = ReadPlayerFileLines(files::ReadLines(playerFile), 1);
      std::int32_t total = 0;
      bool played = false;
      for (int d = 1; d <= league::kMonthDays; ++d) {
        if (!p.days.test(static_cast<std::size_t>(d))) continue;
        const DayEntry& day = read.days[static_cast<std::size_t>(d - 1)];
        if (day.HandsPlayed() <= 0) continue;
        played = true;
        total += day.dayCredits;
      }
      const std::string name = Trimmed(FitName(user.userName));
      if (!played || name.empty() || !names.insert(name).second) continue;
      p.players.push_back({config_.board, total, name});
    }
  }
  std::sort(p.players.begin(), p.players.end(), [](const auto& a, const auto& b) {
    return a.total != b.total ? a.total > b.total : a.name < b.name;
  });
  if (p.players.size() > league::kMaxPlayers) p.players.resize(league::kMaxPlayers);
  const std::string scores = In(kScoreFile);
  if (files::Exists(scores)) {
    const files::RecordFile file(scores, DailyChampion::kLength, false);
    for (int d = 1; d <= league::kMonthDays; ++d) {
      if (!p.days.test(static_cast<std::size_t>(d))) continue;
      const DailyChampion champion = DailyChampion::FromRecord(file.Read(d));
      const std::string name = Trimmed(FitName(champion.name));
      // A day's high is above 0 once anyone has taken it.
      if (champion.highScore > 0 && !name.empty()) {
        p.champions.push_back({d, config_.board, champion.highScore, name});
      }
    }
  }
  return p;
}

bool LeagueBoard::WriteOwnScores() {
  Packet own = OwnScores();
  const std::optional<Packet> held = Held(OwnFile(month_), Kind::kScores, config_.board);
  if (held && SameContent(own, *held)) return false;
  // Nothing played on league days yet, and nothing sent before: nothing to say.
  if (!held && own.players.empty() && own.champions.empty() && own.days.none()) return false;
  own.serial = NextSerial(held);
  const std::string text = league::Encode(own, config_.key);
  if (config_.role == league::Role::kMember) {
    WriteIntoBox(directory_, In(config_.outbound), league::ScorePacketName(month_, config_.board),
                 text);
  }
  // Held once it is in the box: a box that could not be written is written
  // again after the next call, changed or not.
  files::WriteFileAtomic(In(OwnFile(month_)), text);
  return true;
}

std::vector<Packet> LeagueBoard::HeldScores() const {
  std::vector<Packet> scores;
  for (const std::string& member : config_.members) {
    if (auto held = Held(HeldScoresFile(member, month_), Kind::kScores, member)) {
      scores.push_back(std::move(*held));
    }
  }
  if (auto own = Held(OwnFile(month_), Kind::kScores, config_.board)) scores.push_back(std::move(*own));
  return scores;
}

bool LeagueBoard::WriteStandings(bool force) {
  Packet merged = league::MergeScores(HeldScores(), Header(Kind::kStandings));
  const std::optional<Packet> held = Held(StandingsFile(month_), Kind::kStandings, config_.board);
  if (!force && held && SameContent(merged, *held)) return false;
  merged.serial = NextSerial(held);
  const std::string text = league::Encode(merged, config_.key);
  const std::optional<Packet> month = MonthPacket();
  const std::string monthText = month ? files::ReadAll(In(MonthFile(month_))) : std::string();
  for (const std::string& member : config_.members) {
    if (!monthText.empty()) WriteIntoBox(directory_, Box(member), league::MonthPacketName(month_), monthText);
    WriteIntoBox(directory_, Box(member), league::StandingsPacketName(month_), text);
  }
  // Held last: a merge that failed on a box writes every box again next run.
  files::WriteFileAtomic(In(StandingsFile(month_)), text);
  return true;
}

league::Standings LeagueBoard::Standings() const {
  const std::optional<Packet> standings =
      Held(StandingsFile(month_), Kind::kStandings, HubOf(config_));
  const std::optional<Packet> own = Held(OwnFile(month_), Kind::kScores, config_.board);
  Packet view = standings ? *standings : Header(Kind::kStandings);
  if (own) view = league::WithBoardScores(view, *own);
  league::Standings out = league::StandingsOf(view, LeagueDays(), config_.board);
  out.league = config_.league;
  out.month = month_;
  out.ownName = config_.name;
  out.fromHub = standings.has_value();
  return out;
}

LeagueMergeResult RunLeagueMerge(std::string_view directory, files::LockWaiter& waiter, int month,
                                 const std::function<void(std::string_view)>& warn) {
  const std::optional<league::Config> config = ReadLeagueConfig(directory, warn);
  const auto stop = [](std::string words) {
    DoorError e{err::kIllegalFunctionCall, 0, ""};
    e.shown = std::move(words);
    throw e;
  };
  const std::string where = Join(directory, league::kConfigFile);
  if (!config) stop(where + " is missing or cannot be used (see TESSLY.ERR)");
  if (config->role != league::Role::kHub) stop(where + " is a member's: only the hub merges");
  LeagueMergeResult result;
  files::DirLock lock(waiter, directory);
  LeagueBoard board(std::string(directory), *config, month, warn);
  result.issued = board.EnsureMonthPacket();
  result.intake = board.TakeInbound();
  board.WriteOwnScores();
  result.wrote = board.WriteStandings(result.issued);
  // The hub's own figures of the month before are its last score packet of
  // that month: the roll-over may have reset its player files since.
  LeagueBoard before(std::string(directory), *config, league::MonthBefore(month), warn);
  if (before.HoldsScores()) result.wroteMonthBefore = before.WriteStandings(false);
  return result;
}

}  // namespace zandor
