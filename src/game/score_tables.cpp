// Score files of the door directory and the month roll-over.
#include "game/score_tables.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "game/game.hpp"
#include "platform/errors.hpp"
#include "platform/shell.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::int16_t kPlaceSharedLock = 15;
constexpr int kScoreFileRecords = 50;
constexpr int kChampionDays = 31;
constexpr int kTScoreRecords = 10;
constexpr std::size_t kTScoreLength = 24;

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

std::string EmptyRecordBytes(std::size_t length, int count) {
  files::Record record(length);
  record.PutText(0, DailyChampion::kNameWidth, kNoChampion);
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += record.bytes();
  return bytes;
}

// The stored date is the first field of daily.fil's first line; an empty
// file (left by an editor or a full disk of old) counts as no date at all.
std::string StoredDate(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  const std::string& line = lines.front();
  return line.substr(0, line.find(','));
}

// Months are compared as plain values: a damaged date with a huge number in
// front only differs from the current month, it does not stop every start
// with an overflow.
double MonthOfDate(std::string_view date) { return ValueOfText(date.substr(0, date.find('-'))); }

// The text the roll-over copies out of the top-ten data file: the first line
// is read up to a comma or its end and dropped, then the rest up to the next
// line end is the month's first place (an empty line stays an empty line).
// Nothing when the file ends before that.
std::optional<std::string> FirstPlaceLine(std::string_view text) {
  const std::size_t stop = text.find_first_of(",\r\n");
  if (stop == std::string_view::npos) return std::nullopt;
  std::size_t from = stop + 1;
  if (text[stop] == '\r' && from < text.size() && text[from] == '\n') ++from;
  if (from >= text.size()) return std::nullopt;
  std::string_view rest = text.substr(from);
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  return std::string(rest);
}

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
void EnsureScoreTable() {
  const std::string empty = EmptyRecordBytes(DailyChampion::kLength, kScoreFileRecords);
  if (!files::Exists(kScoreFile)) {
    files::WriteFileAtomic(kScoreFile, empty);
  } else if (files::FileSize(kScoreFile) < static_cast<std::int64_t>(empty.size())) {
    const std::string old = files::ReadAll(kScoreFile);
    if (old.size() < empty.size()) {
      files::WriteFileAtomic(kScoreFile, old + empty.substr(old.size()));
    }
  }
  if (!files::Exists(kTopFile)) files::WriteFileAtomic(kTopFile, "");
}

// The part of PrepareScoreFiles that reads and changes shared files.
void PrepareUnderLock(Game& game, const std::string& today) {
  if (!files::Exists(kTScoreFile)) {
    files::WriteFileAtomic(kTScoreFile, EmptyRecordBytes(kTScoreLength, kTScoreRecords));
  }
  if (!files::Exists(kDailyFile)) files::WriteLinesAtomic(kDailyFile, {today});
  EnsureScoreTable();

  std::string stored = StoredDate(files::ReadLines(kDailyFile));
  const bool noDate = stored.empty();
  if (noDate) stored = today;
  const double storedMonth = MonthOfDate(stored);
  const double currentMonth = MonthOfDate(today);
  game.state.monthName = MonthName(static_cast<int>(currentMonth));

  if (today != stored || noDate) {
    files::WriteLinesAtomic(kDailyFile, {today});
  }
  if (currentMonth != storedMonth) MonthRollOver(game);
}

}  // namespace

DailyChampion DailyChampion::FromRecord(const files::Record& record) {
  // A record past the end of a short file reads as zero bytes, and one cut
  // in two ends in them; the game only ever stores blank-filled names, so a
  // NUL is a blank, and it must never reach a caller's screen.
  std::string name = record.GetText(0, kNameWidth);
  std::replace(name.begin(), name.end(), '\0', ' ');
  return DailyChampion{std::move(name), record.GetInt16(kNameWidth)};
}

files::Record DailyChampion::ToRecord() const {
  files::Record record(kLength);
  record.PutText(0, kNameWidth, name);
  record.PutInt16(kNameWidth, highScore);
  return record;
}

std::string_view MonthName(int month) {
  if (month < 1 || month > 12) return "";
  return kMonthNames[static_cast<std::size_t>(month - 1)];
}

void CheckSharedLock(Game& game) {
  const std::string problem = files::DirLockProblem();
  if (problem.empty()) return;
  Terminal& term = game.term();
  term.ClearScreen(0);
  term.DisplayText("Sorry, this door cannot run right now: its game files cannot be locked.", 12,
                   0, 0, 1, 10, 1, 1, 1, 0, 0);
  term.DisplayText("Please let the sysop know.", 15, 0, 0, 0, 0, 0, 1, 1, 0, 0);
  term.Delay(3);
  // One failure, one line in the log: the words say what the sysop can do.
  throw DoorError{ErrorCodeFromErrno(ENOLCK), kPlaceSharedLock, problem,
                  "no working file locks: " + problem +
                      "; on a network share use NFSv4, or NFSv3 with its lock daemon"};
}

void PrepareScoreFiles(Game& game) {
  const std::string today = DateText(game.term().platform().clock.Now());
  // Everything from reading daily.fil to the end of the roll-over is one
  // step under the lock: the first node of a new month rewrites daily.fil
  // and runs the reset, and every node after it finds the month current.
  {
    files::DirLock lock(game.term().lockWaiter());
    PrepareUnderLock(game, today);
  }
  // What a door killed in mid-write left behind; every start looks once,
  // outside the shared lock that every start waits for.
  files::RemoveDeadTemporaries();
}

void MonthRollOver(Game& game) {
  if (!files::Exists(kWinnersFile)) files::WriteFileAtomic(kWinnersFile, "");
  const std::string dataFile = TopTenDataName(kDoorAbbrev);
  if (files::Exists(dataFile)) {
    const std::optional<std::string> firstPlace = FirstPlaceLine(files::ReadAll(dataFile));
    if (firstPlace) {
      // A log cut short mid-line (an editor, a full disk) must not swallow
      // the month's line: it goes on a line of its own.
      if (!EndsWithLineEnd(kWinnersFile)) files::AppendLine(kWinnersFile, "");
      // The log is a bulletin too: the copied name is text, like every name.
      files::AppendLine(kWinnersFile, PlayerName(*firstPlace));
    }
  }
  // The script may take a while, and the door waits for it without its
  // usual wait: what it said so far leaves first.
  game.term().platform().link.Flush();
  if (ScriptRunner* scripts = game.term().platform().scripts) scripts->Run(kResetScript);
}

void CreateScoreTable(Game& game) {
  files::DirLock lock(game.term().lockWaiter());
  std::string bytes = EmptyRecordBytes(DailyChampion::kLength, kScoreFileRecords);
  // Only the 50 records are rewritten; anything a sysop's tool put after
  // them stays.
  if (files::Exists(kScoreFile)) {
    const std::string old = files::ReadAll(kScoreFile);
    if (old.size() > bytes.size()) bytes += old.substr(bytes.size());
  }
  files::WriteFileAtomic(kScoreFile, bytes);
  files::WriteFileAtomic(kTopFile, "");
}

void LoadDailyChampions(Game& game) {
  files::DirLock lock(game.term().lockWaiter());
  EnsureScoreTable();
  const files::RecordFile file(kScoreFile, DailyChampion::kLength);
  for (int day = 1; day <= kChampionDays; ++day) {
    const DailyChampion champion = DailyChampion::FromRecord(file.Read(day));
    // Shown to every caller: whatever a damaged file holds stays text.
    game.champions.championName[static_cast<std::size_t>(day)] = PlayerName(champion.name);
    game.champions.championScore[static_cast<std::size_t>(day)] = champion.highScore;
  }
}

void RecordDailyHigh(Game& game, int day, std::string_view name, std::int16_t credits) {
  // Read, compare and write back as one step, so that a higher score another
  // node writes at the same moment is never overwritten by a lower one.
  files::DirLock lock(game.term().lockWaiter());
  EnsureScoreTable();
  files::RecordFile file(kScoreFile, DailyChampion::kLength);
  DailyChampion champion = DailyChampion::FromRecord(file.Read(day));
  if (champion.highScore < credits) {
    champion.name = std::string(name);
    champion.highScore = credits;
  }
  file.Write(day, champion.ToRecord());
}

}  // namespace zandor
