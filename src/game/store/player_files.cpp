// The caller register user.zdr, the player files of the month and the saved
// games of unfinished days.
#include <algorithm>

#include "game/store/game_store.hpp"
#include "platform/errors.hpp"

namespace zandor {

namespace {

constexpr std::int16_t kPlacePlayers = 50;
constexpr long kMaxPlayerNumber = 32767;

void WritePlayerFile(const GameStore& store, std::int16_t playerNumber, const MonthDays& days) {
  files::WriteLinesAtomic(store.PathOf(PlayerFileName(playerNumber)), PlayerFileLines(days));
}

}  // namespace

GameStore::GameStore(std::string directory, files::LockWaiter& lockWaiter, Clock& clock,
                     ScriptRunner* const& scripts, std::function<void(std::string_view)> warn,
                     std::function<void()> beforeScript)
    : directory_(std::move(directory)),
      lockWaiter_(lockWaiter),
      clock_(clock),
      scripts_(scripts),
      warn_(std::move(warn)),
      beforeScript_(std::move(beforeScript)) {}

bool GameStore::CreateUserFile() {
  // Two first callers may both find the register missing; only the first to
  // take the lock makes it, so the other's claim is not wiped out.
  files::DirLock lock(lockWaiter_, directory_);
  const std::string userFile = PathOf(kUserFile);
  if (files::Exists(userFile)) return false;
  const std::string free = UserToRecord(FreeUserRecord()).bytes();
  std::string bytes;
  for (int i = 0; i < kUserFileRecords; ++i) bytes += free;
  files::WriteFileAtomic(userFile, bytes);
  return true;
}

void GameStore::CreateRegisterIfMissing() {
  if (!files::Exists(PathOf(kUserFile)) && CreateUserFile()) CreateScoreTable();
}

PlayerClaim GameStore::ClaimPlayer(std::string_view playerName) {
  const std::string key = UserKey(playerName);
  // Looking up and claiming is one step under the lock: two new callers on
  // two nodes never get the same record.
  files::DirLock lock(lockWaiter_, directory_);
  CheckMonth();
  const std::string userFile = PathOf(kUserFile);
  files::RecordFile file(userFile, kUserRecordLength);
  // A player number is 16 bits: records past 32767 can be nobody's.
  const long count = std::min<long>(file.Count(), kMaxPlayerNumber);
  // A register shorter than it is made (a power cut on a disk that ignored
  // its syncs) may have lost claims: a number whose player file is there
  // still belongs to someone, and a new caller must not take over their days.
  const std::int64_t size = files::FileSize(userFile);
  const bool cutShort = size < static_cast<std::int64_t>(kUserFileRecords * kUserRecordLength) ||
                        size % static_cast<std::int64_t>(kUserRecordLength) != 0;
  long passedOver = 0;
  const auto takenByFiles = [&](long n) {
    const bool taken =
        cutShort && files::Exists(PathOf(PlayerFileName(static_cast<std::int16_t>(n))));
    if (taken) ++passedOver;
    return taken;
  };
  PlayerClaim claim;
  long firstFree = 0;
  for (long n = 1; n <= count; ++n) {
    const UserRecord user = UserFromRecord(file.Read(n));
    if (IsFreeUser(user)) {
      // Nobody's record, even for a caller whose name reads "None".
      if (firstFree == 0 && !takenByFiles(n)) firstFree = n;
      continue;
    }
    if (user.userName == key) {
      claim.playerNumber = static_cast<std::int16_t>(n);
      claim.user = user;
      return claim;
    }
  }
  // A full register grows by one record for this caller.
  long claimed = firstFree;
  if (claimed == 0) claimed = count + 1;
  while (firstFree == 0 && claimed <= kMaxPlayerNumber && takenByFiles(claimed)) ++claimed;
  if (passedOver > 0) {
    Warn(std::string(kUserFile) + " damaged, cut short: " + std::to_string(passedOver) +
         " player number(s) with a player file passed over");
  }
  if (claimed > kMaxPlayerNumber) {
    throw DoorError{err::kOverflow, kPlacePlayers, "user.zdr is full"};
  }
  claim.user = ClaimedUserRecord(playerName, DateText(clock_.Now()));
  file.Write(claimed, UserToRecord(claim.user));
  claim.playerNumber = static_cast<std::int16_t>(claimed);
  return claim;
}

void GameStore::WriteUserRecord(std::int16_t playerNumber, const UserRecord& user) {
  files::DirLock lock(lockWaiter_, directory_);
  CheckMonth();
  files::RecordFile file(PathOf(kUserFile), kUserRecordLength);
  file.Write(playerNumber, UserToRecord(user));
}

UniqueFd GameStore::TakePlayerLock(std::int16_t playerNumber) const {
  return files::TryLockFile(PathOf("player" + std::to_string(playerNumber) + ".lck"),
                            static_cast<std::int64_t>(callMonth_.value_or(0)));
}

std::optional<MonthDays> GameStore::LoadDays(std::int16_t playerNumber, std::int16_t deckLimit) {
  const std::string name = PlayerFileName(playerNumber);
  const std::string path = PathOf(name);
  if (!files::Exists(path)) return std::nullopt;
  const std::string bytes = files::ReadAll(path);
  std::vector<std::string> lines = files::SplitLines(bytes);
  if (!bytes.empty() && bytes.back() != '\n') lines.pop_back();  // a figure cut in two
  const std::size_t wholeDays = std::min<std::size_t>(lines.size() / 4, 31);
  if (wholeDays < 31) {
    // Debris, not play: what the days past the cut held is gone, and
    // counting them played out would take the month from the caller.
    lines.resize(4 * wholeDays);
    lines.resize(4 * 31, files::PrintNumber(0));
    const PlayerFileRead read = ReadPlayerFileLines(lines, deckLimit);
    Warn(name + " damaged, cut short: day" + (wholeDays < 30 ? "s " : " ") +
         std::to_string(wholeDays + 1) + (wholeDays < 30 ? " to 31" : "") +
         " counted as not played" +
         (read.damagedCount > 0 ? ", day" + std::string(read.damagedCount > 1 ? "s" : "") +
                                      read.damagedDays + " as played out"
                                : ""));
    return read.days;
  }
  const PlayerFileRead read = ReadPlayerFileLines(lines, deckLimit);
  if (read.damagedCount == 0) return read.days;
  Warn(name + " damaged, day" + (read.damagedCount > 1 ? "s" : "") + read.damagedDays +
       " counted as played out");
  // Written back as read, so the sysop is told once and not on every call.
  files::WriteLinesAtomic(path, PlayerFileLines(read.days));
  return read.days;
}

std::optional<CardMarks> GameStore::LoadSavedMarks(std::int16_t playerNumber, int day) {
  const std::string name = SavedGameFileName(playerNumber, day);
  const std::string path = PathOf(name);
  if (!files::Exists(path)) return std::nullopt;
  const std::optional<CardMarks> marks = SavedGameMarks(files::ReadLines(path));
  if (!marks) Warn(name + " damaged, cards seen counted from the hands played");
  return marks;
}

// The player's own files need the lock only to be sure that the month they
// belong to is still the one on disk: a roll-over holds it throughout.
void GameStore::SavePlayerFile(std::int16_t playerNumber, const MonthDays& days) {
  files::DirLock lock(lockWaiter_, directory_);
  CheckMonth();
  WritePlayerFile(*this, playerNumber, days);
}

void GameStore::SaveDay(const DayToSave& day, const MonthDays& days) {
  files::DirLock lock(lockWaiter_, directory_);
  CheckMonth();
  if (day.goesOn) {
    // Both in one wait for the disk: this runs after every hand.
    const std::string saved =
        files::JoinLines(SavedGameLines(day.handNumber, day.cardSeen));
    const std::string player = files::JoinLines(PlayerFileLines(days));
    files::WriteFilesAtomic({{PathOf(SavedGameFileName(day.playerNumber, day.chosenDay)), saved},
                             {PathOf(PlayerFileName(day.playerNumber)), player}});
  } else {
    WritePlayerFile(*this, day.playerNumber, days);
    files::RemoveIfExists(PathOf(SavedGameFileName(day.playerNumber, day.chosenDay)));
  }
}

}  // namespace zandor
