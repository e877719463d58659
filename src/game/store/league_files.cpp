// The league as the door's calls meet it: the day's deal, what reaches the
// inbound folder, the board's score packet and the standings it holds.
#include "game/store/game_store.hpp"
#include "game/store/league_board.hpp"
#include "league/deal.hpp"

namespace zandor {

const league::Config* GameStore::League() {
  if (!leagueRead_) {
    leagueRead_ = true;
    try {
      league_ = ReadLeagueConfig(directory_, warn_);
    } catch (const DoorError& e) {
      Warn(std::string(league::kConfigFile) + " cannot be read: " + WhyFailed(e));
    }
  }
  return league_ ? &*league_ : nullptr;
}

int GameStore::LeagueMonth() const {
  return LeagueMonthOfDate(callDate_.empty() ? DateText(clock_.Now()) : callDate_);
}

std::optional<DeckCards> GameStore::LoadDayDeck(int day, int deck) {
  const league::Config* config = League();
  const int month = LeagueMonth();
  if (config != nullptr && month != 0) {
    std::optional<DeckCards> dealt;
    try {
      files::DirLock lock(lockWaiter_, directory_);
      CheckMonth();
      LeagueBoard board(directory_, *config, month, warn_);
      const LeagueBoard::Dealt how = board.ReadDays()[static_cast<std::size_t>(day)];
      const bool fileThere = files::Exists(PathOf(DeckFileName(day, deck)));
      if (how == LeagueBoard::Dealt::kOwn || (how == LeagueBoard::Dealt::kLeague && fileThere)) {
        // Dealt before, one way or the other: the deck file is the day's.
      } else if (how == LeagueBoard::Dealt::kNotYet &&
                 (fileThere || files::Exists(PathOf(DeckFileName(day, 1))))) {
        // Dealt before the board held the month packet: players of the day
        // met these cards, so the day stays the board's own.
        board.MarkDay(day, LeagueBoard::Dealt::kOwn);
      } else if (const std::optional<league::Packet> packet = board.MonthPacket()) {
        const auto codes = league::LeagueDeal(packet->seed, month / 100, month % 100, day, deck);
        std::array<std::int16_t, kDeckSize> deal{};
        std::copy(codes.begin(), codes.end(), deal.begin());
        dealt = DeckOfCodes(deal);
        files::WriteFileAtomic(PathOf(DeckFileName(day, deck)), DeckFileText(*dealt));
        board.MarkDay(day, LeagueBoard::Dealt::kLeague);
      } else {
        board.MarkDay(day, LeagueBoard::Dealt::kOwn);
      }
    } catch (const DoorError& e) {
      // The league's files failing must not stop the day: it is dealt as
      // the board deals alone.
      Warn("league deal of day " + std::to_string(day) + " failed: " + WhyFailed(e));
    }
    if (dealt) return dealt;
  }
  return LoadDeck(day, deck);
}

void GameStore::ImportLeague() {
  const league::Config* config = League();
  const int month = LeagueMonth();
  if (config == nullptr || month == 0) return;
  try {
    files::DirLock lock(lockWaiter_, directory_);
    LeagueBoard board(directory_, *config, month, warn_);
    // The hub's own board plays the league's deal from its first call of
    // the month, before the merge job has run.
    board.EnsureMonthPacket();
    // The hub's inbound is the merge job's.
    if (config->role == league::Role::kMember) board.TakeInbound();
    RefreshLeagueBulletins(board);
  } catch (const DoorError& e) {
    Warn("league packets not taken in: " + WhyFailed(e));
  } catch (const std::exception& e) {
    Warn(std::string("league packets not taken in: ") + e.what());
  }
}

std::optional<league::Standings> GameStore::LeagueStandings() {
  const league::Config* config = League();
  const int month = LeagueMonth();
  if (config == nullptr || month == 0) return std::nullopt;
  ImportLeague();
  try {
    files::DirLock lock(lockWaiter_, directory_);
    return LeagueBoard(directory_, *config, month, warn_).Standings();
  } catch (const DoorError& e) {
    Warn("league standings not read: " + WhyFailed(e));
  } catch (const std::exception& e) {
    Warn(std::string("league standings not read: ") + e.what());
  }
  league::Standings none;
  none.league = config->league;
  none.month = month;
  none.ownBoard = config->board;
  none.ownName = config->name;
  return none;
}

void GameStore::WriteLeagueScores() {
  const league::Config* config = League();
  const int month = LeagueMonth();
  if (config == nullptr || month == 0) return;
  try {
    LeagueBoard board(directory_, *config, month, warn_);
    board.WriteOwnScores();
    RefreshLeagueBulletins(board);
  } catch (const DoorError& e) {
    Warn("league score packet not written: " + WhyFailed(e));
  } catch (const std::exception& e) {
    Warn(std::string("league score packet not written: ") + e.what());
  }
}

}  // namespace zandor
