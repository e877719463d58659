// The caller register, the player files and the saved games.
#include "game/players.hpp"

#include <algorithm>
#include <vector>

#include "game/game.hpp"
#include "game/score_tables.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kDateWidth = 10;
constexpr int kPlayerFileLines = 31 * 4;
constexpr int kSavedGameLines = 1 + 52;
constexpr std::int16_t kPlacePlayers = 50;
constexpr long kMaxPlayerNumber = 32767;

std::string Blanked(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

files::Record ToRecord(const UserRecord& user) {
  files::Record record(kUserRecordLength);
  record.PutText(0, kNameWidth, user.userName);
  record.PutText(kNameWidth, kDateWidth, user.userDate);
  return record;
}

UserRecord FromRecord(const files::Record& record) {
  return {record.GetText(0, kNameWidth), record.GetText(kNameWidth, kDateWidth)};
}

// A free record is exactly what CreateUserFile writes: the name "None" and the
// date 00/00/00. A caller may well be called "Nonesuch Smith" or even "None";
// their claimed records carry a real date and must never be handed to the
// next new caller.
bool IsFree(const UserRecord& user) {
  return user.userName == Blanked("None", kNameWidth) && user.userDate.starts_with("00/00/00");
}

// Lines of a text file the game wrote, each read as a 16-bit number; a file
// that ends early is Input Past End.
std::vector<std::int16_t> ReadNumbers(const std::string& name, int count) {
  const std::vector<std::string> lines = files::ReadLines(name);
  if (static_cast<int>(lines.size()) < count) {
    throw DoorError{err::kInputPastEnd, kPlacePlayers, name + " ends early"};
  }
  std::vector<std::int16_t> numbers;
  numbers.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    numbers.push_back(Int16OfText(lines[static_cast<std::size_t>(i)]));
  }
  return numbers;
}

}  // namespace

std::string PlayerFileName(std::int16_t playerNumber) {
  return "player" + TextOfNumber(playerNumber) + ".dat";
}

std::string SavedGameFileName(std::int16_t playerNumber, int day) {
  return "SAVE" + TextOfNumber(playerNumber) + "." + TextOfNumber(day);
}

UserRecord FreeUserRecord() {
  return {Blanked("None", kNameWidth), Blanked("00/00/00", kDateWidth)};
}

bool CreateUserFile(Game& game) {
  // Two first callers may both find the register missing; only the first to
  // take the lock makes it, so the other's claim is not wiped out.
  files::DirLock lock(game.term().lockWaiter());
  if (files::Exists(kUserFile)) return false;
  const std::string free = ToRecord(FreeUserRecord()).bytes();
  std::string bytes;
  for (int i = 0; i < kUserFileRecords; ++i) bytes += free;
  files::WriteFileAtomic(kUserFile, bytes);
  return true;
}

std::string PlayerName(std::string_view fullName) {
  std::string name(fullName);
  for (char& ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) ch = ' ';
  }
  return name;
}

void FindPlayer(Game& game) {
  PlayerTables& players = game.players;
  const std::string key = Blanked(PlayerName(game.caller().fullName), kNameWidth);
  // Looking up and claiming is one step under the lock: two new callers on
  // two nodes never get the same record.
  files::DirLock lock(game.term().lockWaiter());
  files::RecordFile file(kUserFile, kUserRecordLength);
  // A player number is 16 bits: records past 32767 can be nobody's.
  const long count = std::min<long>(file.Count(), kMaxPlayerNumber);
  players.firstFreeRecord = 0;
  for (long n = 1; n <= count; ++n) {
    const UserRecord user = FromRecord(file.Read(n));
    if (IsFree(user)) {
      // Nobody's record, even for a caller whose name reads "None".
      if (players.firstFreeRecord == 0) players.firstFreeRecord = static_cast<std::int16_t>(n);
      continue;
    }
    if (user.userName == key) {
      game.state.playerNumber = static_cast<std::int16_t>(n);
      players.user = user;
      return;
    }
  }
  // A full register grows by one record for this caller.
  long claimed = players.firstFreeRecord;
  if (claimed == 0) claimed = count + 1;
  if (claimed > kMaxPlayerNumber) {
    throw DoorError{err::kOverflow, kPlacePlayers, "user.zdr is full"};
  }
  players.user = {key, Blanked(DateText(game.term().platform().clock.Now()), kDateWidth)};
  file.Write(claimed, ToRecord(players.user));
  game.state.playerNumber = static_cast<std::int16_t>(claimed);
}

void ReadPlayerFile(Game& game) {
  const std::string name = PlayerFileName(game.state.playerNumber);
  if (!files::Exists(name)) return;
  const std::vector<std::int16_t> numbers = ReadNumbers(name, kPlayerFileLines);
  // The game never writes a number below 0 here: a file that holds one was
  // damaged, and playing on it would start a day in debt.
  if (std::any_of(numbers.begin(), numbers.end(), [](std::int16_t n) { return n < 0; })) {
    throw DoorError{err::kIllegalFunctionCall, kPlacePlayers, name + " holds a negative number"};
  }
  for (int d = 1; d <= 31; ++d) {
    DayEntry& day = game.players.Day(d);
    const std::size_t at = static_cast<std::size_t>(4 * (d - 1));
    day.handsWon = numbers[at + 1];
    day.handsLost = numbers[at + 2];
    day.dayCredits = numbers[at + 3];
    day.deckNumber = static_cast<std::int16_t>(day.HandsPlayed() / 14 + 1);
  }
}

void LoadSavedGame(Game& game) {
  GameState& s = game.state;
  const std::string name = SavedGameFileName(s.playerNumber, s.chosenDay);
  if (!files::Exists(name)) return;
  const DayEntry& day = game.players.Day(s.chosenDay);
  // A saved game rests on the day's line of the player file. When that line
  // shows no hand played (the player file was lost or replaced), there is
  // nothing to resume: restoring would start the day with no credits.
  if (day.HandsPlayed() <= 0) {
    files::Remove(name);
    return;
  }
  const std::vector<std::int16_t> numbers = ReadNumbers(name, kSavedGameLines);
  s.handNumber = numbers[0];
  for (std::size_t i = 0; i < s.cardSeen.size(); ++i) s.cardSeen[i] = numbers[i + 1];
  s.currentDeck = day.deckNumber;
  s.currentWon = day.handsWon;
  s.currentLost = day.handsLost;
  s.credits = day.dayCredits;
  files::Remove(name);
}

namespace {

void WriteUserRecordBack(Game& game) {
  files::DirLock lock(game.term().lockWaiter());
  files::RecordFile file(kUserFile, kUserRecordLength);
  file.Write(game.state.playerNumber, ToRecord(game.players.user));
}

void WritePlayerFile(Game& game, bool dayChosen) {
  GameState& s = game.state;
  std::vector<std::string> lines;
  lines.reserve(kPlayerFileLines);
  s.monthTotal = 0;
  for (int d = 1; d <= 31; ++d) {
    DayEntry& day = game.players.Day(d);
    if (dayChosen && d == s.chosenDay)
      day = {s.currentDeck, s.currentWon, s.currentLost, s.credits};
    for (std::int16_t value : {day.deckNumber, day.handsWon, day.handsLost, day.dayCredits}) {
      lines.push_back(files::PrintNumber(value));
    }
    s.monthTotal += day.dayCredits;
  }
  files::WriteLinesAtomic(PlayerFileName(s.playerNumber), lines);
}

void WriteSavedGame(Game& game) {
  const GameState& s = game.state;
  std::vector<std::string> lines;
  lines.reserve(kSavedGameLines);
  lines.push_back(files::PrintNumber(s.handNumber));
  for (std::int16_t seen : s.cardSeen) lines.push_back(files::PrintNumber(seen));
  files::WriteLinesAtomic(SavedGameFileName(s.playerNumber, s.chosenDay), lines);
}

}  // namespace

bool EndOfGame(Game& game, bool dayChosen) {
  GameState& s = game.state;
  Terminal& term = game.term();
  WriteUserRecordBack(game);
  WritePlayerFile(game, dayChosen);
  if (dayChosen && s.currentWon + s.currentLost < DayHandLimit(s.deckLimit)) WriteSavedGame(game);
  if (dayChosen) RecordDailyHigh(game, s.chosenDay, PlayerName(game.caller().fullName), s.credits);

  term.DisplayText(std::string(41, ' '), 15, 5, 0, 0, 22, 1, 0, 0, 0, 0);
  for (;;) {
    term.GetInput(1, 180, 15, 5, 1, "Do you wish to play another day? (Y/N) ", 15, 5, 22, 1, 0);
    const std::string answer = UpperCase(term.inputAnswer);
    if (answer == "N") return false;
    if (answer == "Y") break;
  }
  s.handNumber = 0;
  s.currentWon = 0;
  s.currentLost = 0;
  s.currentDeck = 0;
  s.cardSeen.fill(0);
  return true;
}

}  // namespace zandor
