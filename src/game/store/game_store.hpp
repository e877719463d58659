// The game's files in the door directory, which every node shares. This is
// the only game code that touches files and the only code that takes the
// directory lock: each operation that reads and changes a shared file takes
// it itself, for that one step. The lock is not re-entrant, so no operation
// calls another that takes it.
//
// Every file of an operation is named through PathOf: the names below and
// those of the rules (player<N>.dat, deck<d>.<k>, ...) in the store's
// directory, and a path the files hold (the bulletin's, from the top-ten
// data file) from there. A door in its current directory (".") names them
// exactly as written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/cards.hpp"
#include "game/rules/champions.hpp"
#include "game/rules/days.hpp"
#include "game/rules/league_top_ten.hpp"
#include "game/rules/settings.hpp"
#include "game/rules/top_ten.hpp"
#include "league/league_config.hpp"
#include "league/standings.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/shell.hpp"

namespace zandor {

class LeagueBoard;

inline constexpr std::string_view kOpenCounterFile = "open.fil";
inline constexpr std::string_view kUserFile = "user.zdr";
inline constexpr std::string_view kScoreFile = "score.fil";
inline constexpr std::string_view kDailyFile = "daily.fil";
inline constexpr std::string_view kWinnersFile = "winners.fil";
inline constexpr std::string_view kTScoreFile = "tscore.fil";
inline constexpr std::string_view kTopFile = "top.fil";
inline constexpr std::string_view kResetScript = "reset.bat";

// A write refused because the month rolled over since this call prepared
// the score files: the register, the player files, the champions and the
// top ten now belong to the new month, and whatever the call still holds is
// of the old one. Not a failure of the files, so not a DoorError.
struct MonthOver {};

// The caller's place in the register.
struct PlayerClaim {
  std::int16_t playerNumber = 0;
  UserRecord user;
};

// The day in play as its files keep it.
struct DayToSave {
  std::int16_t playerNumber = 0;
  std::int16_t chosenDay = 0;
  std::int16_t handNumber = 0;
  CardMarks cardSeen{};
  bool goesOn = false;  // hands and credits left: the saved game stays
};

class GameStore {
 public:
  // The month's reset script runs through the runner scripts points to when
  // the month rolls over (none without one). warn gets one line for the
  // sysop's error log (a damaged file made good); beforeScript runs before
  // the reset script, which the door waits for outside its usual wait.
  // Either may be empty.
  // directory is the door's, where its game files are; "." for the one the
  // door was started in.
  GameStore(std::string directory, files::LockWaiter& lockWaiter, Clock& clock,
            ScriptRunner* const& scripts, std::function<void(std::string_view)> warn,
            std::function<void()> beforeScript);

  // A file of the door directory: name there, or as it is when absolute.
  std::string PathOf(std::string_view name) const { return files::InDirectory(directory_, name); }

  // ---- Start-up ----
  // The game's settings from the door's open configuration file, which is
  // closed after them. configPath and firstLine (the line number of the first
  // settings line) name a line whose number is too large.
  static Settings ReadSettings(files::TextReader& config, std::string_view configPath,
                               int firstLine);
  // In local mode: the settings lines of the configuration file the command
  // names (after its drop-file lines), the defaults where it has none.
  static Settings LocalSettings(std::string_view configName, int firstLine);
  // Whether the directory lock works here: "" when it does, else why not.
  std::string SharedLockProblem() const;
  // The opening-screen counter as read; open.fil goes on to the next.
  std::int16_t TakeOpenCounter();
  // tscore.fil, daily.fil, score.fil and top.fil created when missing
  // (score.fil completed when short), daily.fil brought up to date and the
  // month roll-over done when the month changed: one node does the
  // roll-over, the rest find daily.fil rewritten. Then the temporaries of
  // doors that died in mid-write are swept away. The month's name.
  // From here on every operation that writes the month's files (the
  // register, player files and saved games, decks, champions, the top ten)
  // throws MonthOver, writing nothing, once daily.fil shows another month.
  std::string PrepareScoreFiles();
  // The date PrepareScoreFiles found or rolled the month over to: the
  // call's date, whatever the clock says later in the call.
  const std::string& CallDate() const { return callDate_; }
  // user.zdr with 50 free records, unless another node made it meanwhile;
  // true when this call made it.
  bool CreateUserFile();
  // score.fil with 50 empty records and an empty top.fil.
  void CreateScoreTable();
  // A first start: the register and with it an empty score table.
  void CreateRegisterIfMissing();
  // The caller by name, claiming a free record for a new caller (the
  // register grows by one free record when none is left).
  PlayerClaim ClaimPlayer(std::string_view playerName);
  void WriteUserRecord(std::int16_t playerNumber, const UserRecord& user);
  // The player's own lock, held for the whole call so that a player plays
  // on one line at a time: empty when another call of the same player holds
  // it. The kernel drops it with the process, however the call ends. A
  // number is the player's for one month only, so the lock is the month's
  // byte of player<N>.lck: a call still running from the old month does not
  // lock out the new month's player of that number.
  UniqueFd TakePlayerLock(std::int16_t playerNumber) const;

  // ---- The caller's days ----
  // The player file's days, when there is one. A damaged day counts as
  // played out; the file is rewritten that way and the sysop warned once.
  // A file cut short (empty, or ending before its last day: what a power cut
  // on a disk that ignores syncs leaves) is no record of play: the days read
  // whole stay, the rest count as not played yet, the sysop is warned and
  // nothing is written back.
  std::optional<MonthDays> LoadDays(std::int16_t playerNumber, std::int16_t deckLimit);
  // The cards seen of the saved game of a day; nothing when there is none or
  // it is damaged (the sysop is warned).
  std::optional<CardMarks> LoadSavedMarks(std::int16_t playerNumber, int day);
  // The day in play on disk before it returns: the saved game while the day
  // goes on (renamed first), then the player file; once the day is over,
  // the player file and the saved game removed. In this order a door killed
  // between two writes never leaves a day that shows hands played without
  // the game to go on with, nor a day over that still has one.
  void SaveDay(const DayToSave& day, const MonthDays& days);
  void SavePlayerFile(std::int16_t playerNumber, const MonthDays& days);

  // ---- The champions ----
  // Days 1..31 from score.fil (made whole first); the names pass the same
  // filter as the caller's own.
  ChampionTable LoadDailyChampions();
  // The day's record becomes (name, credits) when credits beat its high score.
  void RecordDailyHigh(int day, std::string_view name, std::int16_t credits);

  // ---- The decks ----
  // The deck file of a day and deck, when there is one. One lost card code is
  // restored and the file written again.
  std::optional<DeckCards> LoadDeck(int day, int deck);
  // The deck of these codes, written as the day and deck's file; when another
  // node wrote that file meanwhile its deck is the one every player of the day
  // meets, and fromFile says so.
  DeckCards DealDeck(int day, int deck, const std::array<std::int16_t, kDeckSize>& codes,
                     bool& fromFile);

  // ---- The top ten ----
  // Enters the caller's month total and rewrites the data file and the three
  // bulletins, all under the lock so that no other node's entry is lost.
  TopTenTable UpdateTopTen(std::string_view playerName, std::int32_t total,
                           std::string_view doorTitle);
  // Where the plain bulletin is, from the data file when there is one
  // (bulletinName stays as it is without one). A damaged data file is
  // deleted: false.
  bool ReadBulletinName(std::string& bulletinName);
  // The plain bulletin's lines; one of fewer than 14 is a DoorError.
  std::vector<std::string> ReadBulletin(std::string_view bulletinName);

  // ---- The league (league.cfg in the door directory) ----
  // Without league.cfg none of these touches a file, and the board plays as
  // it does alone. None of them ends a call: what goes wrong is warned of.
  // The deck of a day and deck as this board deals it: with the league's
  // month packet held and the day not dealt by the board itself, the
  // league's deal (written as the deck file, the day recorded as a league
  // day); else as LoadDeck reads it, and the day recorded as the board's own.
  std::optional<DeckCards> LoadDayDeck(int day, int deck);
  // What reached the inbound folder taken in, under the lock (on the hub,
  // the month packet issued when the month has none).
  void ImportLeague();
  // ImportLeague, then the standings as this board holds them; nothing
  // without a usable league.cfg.
  std::optional<league::Standings> LeagueStandings();
  // The league's top ten for the caller's page, taken in as LeagueStandings
  // takes it; nothing until the board holds the hub's standings.
  std::optional<LeagueTopTen> LeagueTopTenNow();
  // The days the calendar marks as the league's: those dealt from the
  // league seed and, while the month packet is held, those not dealt yet
  // (their first deal will be the league's; a day with a deck on the disk
  // is dealt already). Nothing without a usable league.cfg.
  struct LeagueDays {
    std::string league;
    league::DaySet days;
  };
  std::optional<LeagueDays> LeagueCalendar();

 private:
  void Warn(const std::string& warning) const {
    if (warn_) warn_(warning);
  }
  // Under the lock, before a write of the month's files: MonthOver when
  // another node rolled the month over since PrepareScoreFiles.
  void CheckMonth() const;
  // The month's first place appended to winners.fil, today's date into
  // daily.fil, then the reset script; under PrepareScoreFiles' lock.
  void MonthRollOver(const std::string& today);
  // The plain bulletin, the data file, the ANSI bulletin and the web page;
  // under UpdateTopTen's lock.
  void WriteTopTen(const TopTenTable& table, std::string_view doorTitle);
  // league.cfg as read once for the call; nullptr without a usable one.
  const league::Config* League();
  int LeagueMonth() const;
  // This board's score packet, under the caller's lock, when its figures
  // changed; a failure is warned of.
  void WriteLeagueScores();
  // The league bulletins brought up to date with what the board holds,
  // under the caller's lock; a failure is warned of.
  void RefreshLeagueBulletins(const LeagueBoard& board);

  std::string directory_;
  files::LockWaiter& lockWaiter_;
  Clock& clock_;
  ScriptRunner* const& scripts_;
  std::function<void(std::string_view)> warn_;
  std::function<void()> beforeScript_;
  // The month of daily.fil as PrepareScoreFiles left it; nothing before.
  std::optional<double> callMonth_;
  std::string callDate_;
  std::optional<league::Config> league_;
  bool leagueRead_ = false;
  // A bulletin folder that cannot be written is told of once a call.
  bool leagueBulletinsWarned_ = false;
};

}  // namespace zandor
