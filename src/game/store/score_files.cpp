// The score files of the door directory and the month roll-over.
#include <optional>
#include <string>

#include "game/rules/door_identity.hpp"
#include "game/rules/names.hpp"
#include "record/name_fit.hpp"
#include "game/store/game_store.hpp"
#include "platform/errors.hpp"
#include "platform/shell.hpp"

namespace zandor {

namespace {

constexpr int kScoreFileRecords = 50;
constexpr int kTScoreRecords = 10;
constexpr std::size_t kTScoreLength = 24;

// True for an empty file too: only a last line without its end counts.
bool EndsWithLineEnd(std::string_view name) {
  const std::optional<char> last = files::LastByte(name);
  return !last || *last == '\n';
}

// score.fil with all its records and top.fil, whatever became of them: a
// missing table comes back whole, and one cut short (a full disk, a sysop's
// tool) gets its missing records as empty days, keeping every byte it has;
// without that a caller's high score would grow the file record by record
// and every day before it would show a blank champion. Under the lock.
void EnsureScoreTable(const GameStore& store) {
  const std::string empty = EmptyRecordBytes(DailyChampion::kLength, kScoreFileRecords);
  const std::string scoreFile = store.PathOf(kScoreFile);
  if (!files::Exists(scoreFile)) {
    files::WriteFileAtomic(scoreFile, empty);
  } else if (files::FileSize(scoreFile) < static_cast<std::int64_t>(empty.size())) {
    const std::string old = files::ReadAll(scoreFile);
    if (old.size() < empty.size()) {
      files::WriteFileAtomic(scoreFile, old + empty.substr(old.size()));
    }
  }
  const std::string topFile = store.PathOf(kTopFile);
  if (!files::Exists(topFile)) files::WriteFileAtomic(topFile, "");
}

// The part of PrepareScoreFiles that reads and changes shared files, up to
// the roll-over.
struct DateState {
  std::string monthName;
  bool newMonth = false;
};

DateState DateUnderLock(const GameStore& store, std::string& today, const Clock& clock) {
  const std::string tscoreFile = store.PathOf(kTScoreFile);
  if (!files::Exists(tscoreFile)) {
    files::WriteFileAtomic(tscoreFile, EmptyRecordBytes(kTScoreLength, kTScoreRecords));
  }
  const std::string dailyFile = store.PathOf(kDailyFile);
  if (!files::Exists(dailyFile)) files::WriteLinesAtomic(dailyFile, {today});
  EnsureScoreTable(store);

  std::string stored = StoredDate(files::ReadLines(dailyFile));
  const bool noDate = stored.empty();
  if (noDate) stored = today;
  // The date was read before the wait for the lock: another node that held
  // it may have rolled the month over since, and this call must not roll
  // the new month back over its files.
  if (MonthOfDate(stored) != MonthOfDate(today)) today = DateText(clock.Now());
  const double storedMonth = MonthOfDate(stored);
  const double currentMonth = MonthOfDate(today);

  const bool newMonth = currentMonth != storedMonth;
  // A new month's date waits for its winner (MonthRollOver).
  if ((today != stored || noDate) && !newMonth) files::WriteLinesAtomic(dailyFile, {today});
  return {std::string(MonthName(static_cast<int>(currentMonth))), newMonth};
}

}  // namespace

std::string GameStore::SharedLockProblem() const { return files::DirLockProblem(directory_); }

std::string GameStore::PrepareScoreFiles() {
  DateState date;
  std::string today = DateText(clock_.Now());
  // Everything from reading daily.fil to the end of the roll-over is one
  // step under the lock: the first node of a new month rewrites daily.fil
  // and runs the reset, and every node after it finds the month current.
  {
    files::DirLock lock(lockWaiter_, directory_);
    date = DateUnderLock(*this, today, clock_);
    if (date.newMonth) MonthRollOver(today);
  }
  callMonth_ = MonthOfDate(today);
  callDate_ = today;
  // What a door killed in mid-write left behind; every start looks once,
  // outside the shared lock that every start waits for.
  files::RemoveDeadTemporaries(directory_);
  return date.monthName;
}

void GameStore::CheckMonth() const {
  // A missing or empty daily.fil has seen no start since it went, so no
  // roll-over either: every start writes the date under this lock.
  const std::string dailyFile = PathOf(kDailyFile);
  if (!callMonth_ || !files::Exists(dailyFile)) return;
  const std::string stored = StoredDate(files::ReadLines(dailyFile));
  if (!stored.empty() && MonthOfDate(stored) != *callMonth_) throw MonthOver{};
}

void GameStore::MonthRollOver(const std::string& today) {
  const std::string winnersFile = PathOf(kWinnersFile);
  if (!files::Exists(winnersFile)) files::WriteFileAtomic(winnersFile, "");
  const std::string dataFile = PathOf(TopTenDataName(kDoorAbbrev));
  if (files::Exists(dataFile)) {
    const std::optional<std::string> firstPlace = FirstPlaceLine(files::ReadAll(dataFile));
    if (firstPlace) {
      // Rewritten whole rather than appended to: a power cut in the middle
      // of an append could leave half a line, which the roll-over done
      // again would keep. A log cut short mid-line (an editor, a full disk)
      // must not swallow the month's line: it goes on a line of its own.
      std::string log = files::ReadAll(winnersFile);
      if (!EndsWithLineEnd(winnersFile)) log += "\r\n";
      // The log is a bulletin too: the copied name is text, like every name.
      files::WriteFileAtomic(winnersFile, log + files::JoinLines({WithoutControls(*firstPlace)}));
    }
  }
  // The script may take a while, and the door waits for it without its
  // usual wait: what it said so far leaves first.
  if (beforeScript_) beforeScript_();
  if (scripts_ != nullptr && scripts_->Run(PathOf(kResetScript))) {
    // What the script moved and wrote, nobody else syncs: without this a
    // power cut could bring last month's register and player files back
    // beside the new date, or lose the folder they were moved into.
    files::SyncFileSystem(directory_);
  }
  // The new date only once the winner and the reset are on the disk: a
  // power cut before it rolls the month over again (the winner's line
  // twice), never leaves last month's files to be played on as the new
  // month's. Written after the script, so that one which removed the date
  // cannot hide from the calls still running that their month is over.
  files::WriteLinesAtomic(PathOf(kDailyFile), {today});
}

void GameStore::CreateScoreTable() {
  files::DirLock lock(lockWaiter_, directory_);
  std::string bytes = EmptyRecordBytes(DailyChampion::kLength, kScoreFileRecords);
  const std::string scoreFile = PathOf(kScoreFile);
  // Only the 50 records are rewritten; anything a sysop's tool put after
  // them stays.
  if (files::Exists(scoreFile)) {
    const std::string old = files::ReadAll(scoreFile);
    if (old.size() > bytes.size()) bytes += old.substr(bytes.size());
  }
  files::WriteFileAtomic(scoreFile, bytes);
  files::WriteFileAtomic(PathOf(kTopFile), "");
}

ChampionTable GameStore::LoadDailyChampions() {
  files::DirLock lock(lockWaiter_, directory_);
  EnsureScoreTable(*this);
  const files::RecordFile file(PathOf(kScoreFile), DailyChampion::kLength);
  ChampionTable champions;
  for (int day = 1; day <= kChampionDays; ++day) {
    const DailyChampion champion = DailyChampion::FromRecord(file.Read(day));
    // Shown to every caller: whatever a damaged file holds stays text.
    champions.championName[static_cast<std::size_t>(day)] = PlayerName(champion.name);
    champions.championScore[static_cast<std::size_t>(day)] = champion.highScore;
  }
  return champions;
}

void GameStore::RecordDailyHigh(int day, std::string_view name, std::int16_t credits) {
  // Read, compare and write back as one step, so that a higher score another
  // node writes at the same moment is never overwritten by a lower one.
  files::DirLock lock(lockWaiter_, directory_);
  CheckMonth();
  EnsureScoreTable(*this);
  files::RecordFile file(PathOf(kScoreFile), DailyChampion::kLength);
  const DailyChampion champion = DailyChampion::FromRecord(file.Read(day));
  file.Write(day, WithDailyHigh(champion, name, credits).ToRecord());
}

}  // namespace zandor
