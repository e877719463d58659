// The caller register, the player files and the saved games.
#include "game/players.hpp"

#include <algorithm>
#include <optional>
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

namespace {

// A figure of a player file or saved game as the game writes it: blanks, an
// optional "-", digits, blanks; nothing for a line that holds anything else
// or a number past 16 bits.
std::optional<std::int16_t> FigureOfLine(const std::vector<std::string>& lines, std::size_t at) {
  if (at >= lines.size()) return std::nullopt;
  const std::string& line = lines[at];
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return std::nullopt;
  const bool negative = line[i] == '-';
  if (negative) ++i;
  long value = 0;
  std::size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (line[i] - '0');
    if (value > 32768) return std::nullopt;
  }
  if (digits == 0 || line.find_first_not_of(" \t", i) != std::string::npos) return std::nullopt;
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

// A day that cannot be read counts as played out: its hands fill the day's
// limit (the hands read as won stay won), and its credits stay when they can
// be read. A limit the two counts cannot hold marks the credits lost instead.
DayEntry PlayedOutDay(std::optional<std::int16_t> won, std::optional<std::int16_t> credits,
                      std::int16_t deckLimit) {
  const std::int32_t limit = DayHandLimit(deckLimit);
  const std::int32_t wonRead = won.has_value() && *won >= 0 ? *won : 0;
  DayEntry day;
  if (limit > 0 && limit <= 2 * 32767) {
    std::int32_t keptWon = std::min(wonRead, limit);
    std::int32_t lost = limit - keptWon;
    if (lost > 32767) {
      lost = 32767;
      keptWon = limit - lost;
    }
    day.handsWon = static_cast<std::int16_t>(keptWon);
    day.handsLost = static_cast<std::int16_t>(lost);
    day.dayCredits = credits.has_value() && *credits >= 0 ? *credits : 0;
  } else {
    day.handsWon = static_cast<std::int16_t>(wonRead);
    day.handsLost = 1;
    day.dayCredits = 0;
  }
  day.deckNumber = static_cast<std::int16_t>(day.HandsPlayed() / 14 + 1);
  return day;
}

std::vector<std::string> PlayerFileLines(const PlayerTables& players, std::int32_t& monthTotal) {
  std::vector<std::string> lines;
  lines.reserve(kPlayerFileLines);
  monthTotal = 0;
  for (const DayEntry& day : players.days) {
    for (std::int16_t value : {day.deckNumber, day.handsWon, day.handsLost, day.dayCredits}) {
      lines.push_back(files::PrintNumber(value));
    }
    monthTotal += day.dayCredits;
  }
  return lines;
}

// A saved game's marks fit the hand it resumes: every card of the earlier
// hands seen, at most the hand's two outer cards besides, nothing after.
bool SeenFitsHand(const std::array<std::int16_t, kDeckSize>& seen, int hand) {
  for (int j = 0; j < kDeckSize; ++j) {
    const std::int16_t mark = seen[static_cast<std::size_t>(j)];
    if (j < 3 * (hand - 1) && mark != 1) return false;
    if (j >= 3 * hand - 1 && mark != 0) return false;
  }
  return true;
}

}  // namespace

void ReadPlayerFile(Game& game) {
  const std::string name = PlayerFileName(game.state.playerNumber);
  if (!files::Exists(name)) return;
  const std::vector<std::string> lines = files::ReadLines(name);
  // The deck number of each day is not read (it follows from the hands), so
  // damage there costs nothing; the other three figures make the day.
  std::array<DayEntry, 31> days{};
  std::string damaged;
  int damagedDays = 0;
  for (int d = 1; d <= 31; ++d) {
    const std::size_t at = static_cast<std::size_t>(4 * (d - 1));
    const auto won = FigureOfLine(lines, at + 1);
    const auto lost = FigureOfLine(lines, at + 2);
    const auto credits = FigureOfLine(lines, at + 3);
    DayEntry& day = days[static_cast<std::size_t>(d - 1)];
    if (won && lost && credits && *won >= 0 && *lost >= 0 && *credits >= 0) {
      day = {0, *won, *lost, *credits};
      day.deckNumber = static_cast<std::int16_t>(day.HandsPlayed() / 14 + 1);
    } else {
      // Playing such a day again would deal its cards again, or start it in
      // debt: it is over, with what could be read of it.
      day = PlayedOutDay(won, credits, game.state.deckLimit);
      damaged += " " + TextOfNumber(d);
      ++damagedDays;
    }
  }
  game.players.days = days;
  if (damaged.empty()) return;
  game.bbs().LogWarning(name + " damaged, day" + (damagedDays > 1 ? "s" : "") + damaged +
                        " counted as played out");
  // Written back as read, so the sysop is told once and not on every call.
  std::int32_t total = 0;
  files::WriteLinesAtomic(name, PlayerFileLines(game.players, total));
}

void LoadSavedGame(Game& game) {
  GameState& s = game.state;
  const DayEntry& day = game.players.Day(s.chosenDay);
  // The day table counts the hands played; a saved game of a day that shows
  // none (the player file was lost or replaced) has nothing to resume.
  if (day.HandsPlayed() <= 0) return;
  // The day goes on after its last settled hand, whether or not its saved
  // game is still there: a day once dealt is never dealt again.
  s.currentDeck = day.deckNumber;
  s.currentWon = day.handsWon;
  s.currentLost = day.handsLost;
  s.credits = day.dayCredits;
  const int hand = static_cast<int>(day.HandsPlayed() % kHandsPerDeck) + 1;
  s.handNumber = static_cast<std::int16_t>(hand);
  s.cardSeen = SeenBeforeHand(hand);

  const std::string name = SavedGameFileName(s.playerNumber, s.chosenDay);
  if (!files::Exists(name)) return;
  const std::vector<std::string> lines = files::ReadLines(name);
  const auto handRead = FigureOfLine(lines, 0);
  bool sound = lines.size() >= kSavedGameLines && handRead && *handRead >= 1 && *handRead <= 14;
  std::array<std::int16_t, kDeckSize> seen{};
  for (std::size_t i = 0; sound && i < seen.size(); ++i) {
    const auto mark = FigureOfLine(lines, i + 1);
    sound = mark && (*mark == 0 || *mark == 1);
    if (sound) seen[i] = *mark;
  }
  if (!sound) {
    game.bbs().LogWarning(name + " damaged, cards seen counted from the hands played");
    return;
  }
  // Marks of a deck finished since (saved after its last hand) are not this
  // hand's: the hand decides.
  if (SeenFitsHand(seen, hand)) s.cardSeen = seen;
}

namespace {

void WriteUserRecordBack(Game& game) {
  files::DirLock lock(game.term().lockWaiter());
  files::RecordFile file(kUserFile, kUserRecordLength);
  file.Write(game.state.playerNumber, ToRecord(game.players.user));
}

void WritePlayerFile(Game& game, bool dayChosen, files::Sync sync = files::Sync::kToDisk) {
  GameState& s = game.state;
  if (dayChosen) {
    game.players.Day(s.chosenDay) = {s.currentDeck, s.currentWon, s.currentLost, s.credits};
  }
  files::WriteLinesAtomic(PlayerFileName(s.playerNumber),
                          PlayerFileLines(game.players, s.monthTotal), sync);
}

void WriteSavedGame(Game& game, files::Sync sync) {
  const GameState& s = game.state;
  std::vector<std::string> lines;
  lines.reserve(kSavedGameLines);
  lines.push_back(files::PrintNumber(s.handNumber));
  for (std::int16_t seen : s.cardSeen) lines.push_back(files::PrintNumber(seen));
  files::WriteLinesAtomic(SavedGameFileName(s.playerNumber, s.chosenDay), lines, sync);
}

}  // namespace

bool DayGoesOn(const Game& game) {
  const GameState& s = game.state;
  const std::int32_t played = std::int32_t{s.currentWon} + s.currentLost;
  // The same tests the calendar refuses a day by.
  if (played > 0 && s.credits == 0) return false;
  return played != DayHandLimit(s.deckLimit);
}

void SaveDayInPlay(Game& game, files::Sync sync) {
  const std::string saved = SavedGameFileName(game.state.playerNumber, game.state.chosenDay);
  // In this order a door killed between the two writes never leaves a day
  // that shows hands played without the game to go on with, nor a day over
  // that still has one.
  if (DayGoesOn(game)) {
    WriteSavedGame(game, sync);
    WritePlayerFile(game, true, sync);
  } else {
    WritePlayerFile(game, true, sync);
    files::RemoveIfExists(saved);
  }
}

void SaveDayOnDoorEnd(Game& game) {
  PlayerTables& players = game.players;
  if (!players.dayInPlay) return;
  // Once only, even when the end comes again while this runs.
  players.dayInPlay = false;
  try {
    // The register record is left alone: it has not changed since the call
    // found it, and the caller is gone.
    SaveDayInPlay(game);
    RecordDailyHigh(game, game.state.chosenDay, PlayerName(game.caller().fullName),
                    game.state.credits);
  } catch (const DoorError&) {
    // Every settled hand is on disk already; the door's end goes on.
  }
}

bool EndOfGame(Game& game, bool dayChosen) {
  GameState& s = game.state;
  Terminal& term = game.term();
  WriteUserRecordBack(game);
  if (dayChosen) {
    SaveDayInPlay(game);
    RecordDailyHigh(game, s.chosenDay, PlayerName(game.caller().fullName), s.credits);
  } else {
    WritePlayerFile(game, false);
  }
  game.players.dayInPlay = false;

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
