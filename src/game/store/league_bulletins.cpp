#include "game/store/league_bulletins.hpp"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/door_identity.hpp"
#include "game/rules/top_ten.hpp"
#include "game/store/game_store.hpp"

namespace zandor {

namespace {

// A bulletin bigger than this was not written by the door: it is replaced.
constexpr std::size_t kMaxBulletinBytes = 64 * 1024;
constexpr std::size_t kStampLine = 1;

// Where the plain top-ten bulletin is: line 1 of the data file, or where
// the door puts it when there is no usable data file (yet).
std::string PlainBulletinName(std::string_view directory) {
  const std::string data = files::InDirectory(directory, TopTenDataName(kDoorAbbrev));
  if (files::Exists(data) && files::FileSize(data) >= kTopTenDamagedBelow) {
    const std::vector<std::string> lines = files::ReadLines(data);
    if (!lines.empty() && !lines.front().empty()) return lines.front();
  }
  return NewTopTenLines(kDoorAbbrev).front();
}

std::vector<std::string> WithoutStamp(std::string_view text) {
  std::vector<std::string> lines = files::SplitLines(text);
  if (lines.size() > kStampLine) lines.erase(lines.begin() + kStampLine);
  return lines;
}

}  // namespace

LeagueTopTen LeagueTopTenOf(const league::Standings& standings) {
  LeagueTopTen table;
  table.league = standings.league;
  table.month = standings.month;
  for (const league::RankedPlayer& player : standings.players) {
    if (table.places.size() == kLeaguePlaces) break;
    table.places.push_back(
        {player.name, player.boardName.empty() ? player.board : player.boardName, player.total});
  }
  table.ownBoard = standings.ownName.empty() ? standings.ownBoard : standings.ownName;
  table.ownRank = standings.OwnBoardRank().value_or(0);
  table.boards = standings.boards.size();
  return table;
}

bool WriteLeagueBulletins(std::string_view directory, const LeagueBoard& board,
                          const LocalTime& now) {
  const league::Standings standings = board.Standings();
  if (!standings.fromHub) return false;
  const LeagueTopTen table = LeagueTopTenOf(standings);
  const std::string bulletinName = PlainBulletinName(directory);
  const std::string plainName =
      files::InDirectory(directory, LeagueBulletinPath(bulletinName, kLeaguePlainBulletin));
  const std::string ansiName =
      files::InDirectory(directory, LeagueBulletinPath(bulletinName, kLeagueAnsiBulletin));
  const std::string htmlName =
      files::InDirectory(directory, LeagueBulletinPath(bulletinName, kLeagueHtmlBulletin));
  const std::string plain = LeaguePlainText(table, now);
  // Written again only when the standings shown changed: a call that brings
  // nothing new leaves the stamp telling when they last did.
  if (files::IsReadableFile(plainName) && files::Exists(ansiName) && files::Exists(htmlName) &&
      WithoutStamp(files::ReadUpTo(plainName, kMaxBulletinBytes)) == WithoutStamp(plain)) {
    return false;
  }
  const std::string ansi = LeagueAnsiText(table, now);
  const std::string html = LeagueHtmlText(table, now);
  // The bulletins may live in the BBS's folder, which the start-up sweep
  // never looks at.
  files::RemoveDeadTemporariesOf({plainName, ansiName, htmlName}, directory);
  files::WriteFilesAtomic({{plainName, plain}, {ansiName, ansi}, {htmlName, html}});
  return true;
}

bool WriteLeagueBulletins(std::string_view directory, files::LockWaiter& waiter, int month,
                          const LocalTime& now, const std::function<void(std::string_view)>& warn) {
  const std::optional<league::Config> config = ReadLeagueConfig(directory, warn);
  if (!config) return false;
  files::DirLock lock(waiter, directory);
  return WriteLeagueBulletins(directory, LeagueBoard(std::string(directory), *config, month, warn),
                              now);
}

}  // namespace zandor

namespace zandor {

void GameStore::RefreshLeagueBulletins(const LeagueBoard& board) {
  std::string why;
  try {
    WriteLeagueBulletins(directory_, board, clock_.Now());
  } catch (const DoorError& e) {
    why = WhyFailed(e);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!why.empty() && !std::exchange(leagueBulletinsWarned_, true)) {
    Warn("league bulletins not written: " + why);
  }
}

std::optional<LeagueTopTen> GameStore::LeagueTopTenNow() {
  const std::optional<league::Standings> standings = LeagueStandings();
  if (!standings || !standings->fromHub) return std::nullopt;
  return LeagueTopTenOf(*standings);
}

std::optional<GameStore::LeagueDays> GameStore::LeagueCalendar() {
  const league::Config* config = League();
  const int month = LeagueMonth();
  if (config == nullptr || month == 0) return std::nullopt;
  LeagueDays shown{config->league, {}};
  try {
    files::DirLock lock(lockWaiter_, directory_);
    const LeagueBoard board(directory_, *config, month, warn_);
    const LeagueBoard::DayRecord days = board.ReadDays();
    const bool monthHeld = board.MonthPacket().has_value();
    for (int d = 1; d <= league::kMonthDays; ++d) {
      const LeagueBoard::Dealt how = days[static_cast<std::size_t>(d)];
      // A day whose first deck is on the disk already was met with the
      // board's own cards, before the board took part in the league.
      const bool comesFromTheSeed =
          how == LeagueBoard::Dealt::kNotYet && monthHeld && !files::Exists(PathOf(DeckFileName(d, 1)));
      if (how == LeagueBoard::Dealt::kLeague || comesFromTheSeed) {
        shown.days.set(static_cast<std::size_t>(d));
      }
    }
  } catch (const DoorError& e) {
    Warn("league days not read: " + WhyFailed(e));
  } catch (const std::exception& e) {
    Warn(std::string("league days not read: ") + e.what());
  }
  return shown;
}

}  // namespace zandor
