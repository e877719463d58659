// Every file of the door directory damaged in every common way, one at a
// time, under a whole local call: the door must still end by itself, either
// after normal play or with one line in its error log, and must never
// overwrite a good neighbour with something it made up from the damage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::FakePlatform;
using support::TempDir;

// The door directory the day after a call that stopped at hand 6 of day 12
// with 240 credits, one deck a day; last month's date in daily.fil, so the
// call also rolls the month over (without a reset script, which would move
// the files away).
void PrepareDoorDirectory() {
  fs::copy(ZANDOR_ASSETS_DIR, ".", fs::copy_options::recursive);
  fs::remove("reset.bat");
  fs::copy(std::string(ZANDOR_FIXTURES_DIR) + "/game/call/after", ".",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  files::WriteLinesAtomic("zandor.cfg",
                          {"DOOR.SYS", "Test BBS", "Sysop", "Name", "", "", "1", "100"});
  files::WriteLinesAtomic("daily.fil", {"02-27-1994"});
  files::WriteLinesAtomic("winners.fil", {" 310 ,Anna Lee"});
}

// The files under test, as the door names them.
const std::vector<std::string> kDoorFiles = {"open.fil", "user.zdr",  "player1.dat", "SAVE1.12",
                                             "deck12.1", "score.fil", "daily.fil",   "winners.fil",
                                             "ZDR.BUL",  "play.ans",  "player.doc"};

enum class Damage {
  kMissing,
  kEmpty,
  kCutShort,
  kGarbageLine,
  kTooBig,
  kNegative,
  kNulBytes,
  kDirectory,
  kFifo,
  kEnormous
};

struct DamageKind {
  Damage damage;
  const char* name;
};
const DamageKind kDamages[] = {
    {Damage::kMissing, "Missing"},        {Damage::kEmpty, "Empty"},
    {Damage::kCutShort, "CutShort"},      {Damage::kGarbageLine, "GarbageLine"},
    {Damage::kTooBig, "TooBigFor16Bits"}, {Damage::kNegative, "Negative"},
    {Damage::kNulBytes, "NulBytes"},      {Damage::kDirectory, "Directory"},
    {Damage::kFifo, "Fifo"},              {Damage::kEnormous, "Enormous"},
};

const std::string kGarbage = "\x01\xfe}{~`@^|*%\x1b[2J \xb0\xdb no number here";

bool IsText(const std::string& bytes) { return bytes.find("\r\n") != std::string::npos; }

// Each number line of a text file (blanks, then a digit or "-") as the given
// number in print form; a file without such lines gets one in front.
std::string ReplaceNumbers(const std::string& bytes, long long number) {
  std::vector<std::string> lines = files::SplitLines(bytes);
  bool replaced = false;
  for (std::string& line : lines) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos ||
        !(std::isdigit(static_cast<unsigned char>(line[first])) || line[first] == '-')) {
      continue;
    }
    const std::size_t end = line.find_first_not_of("-0123456789", first + 1);
    line = files::PrintNumber(number) + (end == std::string::npos ? "" : line.substr(end));
    replaced = true;
  }
  if (!replaced) return files::PrintNumber(number) + "\r\n" + bytes;
  return files::JoinLines(lines);
}

void Apply(Damage damage, const std::string& name) {
  const std::string bytes = TempDir::Read(name);
  switch (damage) {
    case Damage::kMissing:
      fs::remove(name);
      return;
    case Damage::kEmpty:
      TempDir::Write(name, "");
      return;
    case Damage::kCutShort: {
      // Half way, and never just after a line end: a record cut in two.
      std::size_t cut = bytes.size() / 2 + 1;
      if (cut > 0 && bytes[cut - 1] == '\n') --cut;
      TempDir::Write(name, bytes.substr(0, cut));
      return;
    }
    case Damage::kGarbageLine: {
      if (IsText(bytes)) {
        TempDir::Write(name, kGarbage + bytes.substr(bytes.find('\n')));
      } else {
        std::string damaged = bytes;
        damaged.replace(0, std::min(kGarbage.size(), damaged.size()), kGarbage);
        TempDir::Write(name, damaged);
      }
      return;
    }
    case Damage::kTooBig:
      TempDir::Write(name, ReplaceNumbers(bytes, 70000));
      return;
    case Damage::kNegative:
      TempDir::Write(name, ReplaceNumbers(bytes, -5));
      return;
    case Damage::kNulBytes: {
      std::string damaged = bytes;
      const std::size_t from = damaged.size() / 3;
      damaged.replace(from, std::min<std::size_t>(8, damaged.size() - from), 8, '\0');
      TempDir::Write(name, damaged);
      return;
    }
    case Damage::kDirectory:
      fs::remove(name);
      fs::create_directory(name);
      return;
    case Damage::kFifo:
      // Nobody at its other end: a read that waited for one would hang.
      fs::remove(name);
      ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
      return;
    case Damage::kEnormous: {
      std::string line(50 * 1024 * 1024, '7');
      line += "\r\n";
      TempDir::Write(name, line);
      return;
    }
  }
}

// The keys of a short call: no instructions, today's day (the 12th, hand 6),
// one hand of 10 credits, Q at the next wager, leave, see the top ten. Where
// a damaged file changes the questions, the keys land on other questions;
// the idle limit ends whatever is left.
const std::vector<std::string> kPlayingCall = {"n", "\r", "1", "0",  "\r", "\r",
                                               "q", "\r", "n", "\r", "\r"};
// The instructions read, left at their first page, then Q at the calendar.
// Without instructions to show, the same keys pick today and quit its game
// at once, which leaves the day as it was.
const std::vector<std::string> kReadingCall = {"y", "e", "\r", "q", "\r", "n", "\r", "\r"};

const std::vector<std::string>& KeysFor(const std::string& damagedFile) {
  return damagedFile == "player.doc" ? kReadingCall : kPlayingCall;
}

using Snapshot = std::map<std::string, std::string>;

Snapshot TakeSnapshot() {
  Snapshot snapshot;
  for (const std::string& name : kDoorFiles) {
    if (fs::is_regular_file(name)) snapshot[name] = files::ReadAll(name);
  }
  return snapshot;
}

struct CallResult {
  int exitCode = -1;
  std::int64_t fakeMs = 0;
  std::vector<std::string> errorLog;
  bool saidGoodbye = false;
};

CallResult RunCall(const std::vector<std::string>& keys) {
  FakePlatform fake;
  for (const std::string& key : keys) fake.console.PressKeyAfter(500, key);
  Door door(fake.platform, "zandor.cfg LOCAL");
  CallResult result;
  const std::int64_t start = fake.clock.MonotonicMs();
  result.exitCode = door.Run();
  result.fakeMs = fake.clock.MonotonicMs() - start;
  if (fs::is_regular_file("TESSLY.ERR")) result.errorLog = files::ReadLines("TESSLY.ERR");
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += fake.console.Cells().RowText(row);
  result.saidGoodbye = screen.find("Returning you to DOS") != std::string::npos;
  return result;
}

// What an undamaged directory holds after a call with the same keys.
const Snapshot& GoodCallResult(const std::vector<std::string>& keys) {
  static std::map<std::vector<std::string>, Snapshot> results;
  const auto known = results.find(keys);
  if (known != results.end()) return known->second;
  TempDir dir;
  PrepareDoorDirectory();
  const CallResult result = RunCall(keys);
  EXPECT_TRUE(result.errorLog.empty()) << result.errorLog.front();
  return results[keys] = TakeSnapshot();
}

// A file's bytes for a failure message: short, with controls escaped.
std::string Shown(const std::string& bytes) {
  std::string out;
  for (char ch : bytes.substr(0, 160)) {
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 32 && u < 127) {
      out += ch;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    }
  }
  return out + (bytes.size() > 160 ? "... (" + std::to_string(bytes.size()) + " bytes)" : "");
}

// Files a call may rightly leave unlike both the directory before it and the
// good call, because the damage changes the game itself rather than
// spreading into them.
std::set<std::string> RightlyChanged(const std::string& file, Damage damage) {
  const bool unreadable =
      damage == Damage::kGarbageLine || damage == Damage::kTooBig || damage == Damage::kNegative;
  // A missing register is a new month: the daily champions start afresh.
  if (file == "user.zdr" && damage == Damage::kMissing) return {"score.fil"};
  // The caller's own record is unreadable: a new player, who plays the day
  // afresh and may beat the day's high and the month's total.
  if (file == "user.zdr" && unreadable) return {"score.fil", "ZDR.BUL"};
  // Without a player file the caller is new to the month and the day.
  if (file == "player1.dat" && damage == Damage::kMissing) {
    return {"SAVE1.12", "score.fil", "ZDR.BUL"};
  }
  // Without its deck file the day gets new cards.
  if (file == "deck12.1" && damage == Damage::kMissing) {
    return {"player1.dat", "SAVE1.12", "score.fil", "ZDR.BUL"};
  }
  // The roll-over copies the first place of the top ten as it stands.
  if (file == "ZDR.BUL" && (damage == Damage::kTooBig || damage == Damage::kNegative)) {
    return {"winners.fil"};
  }
  return {};
}

// A saved game never marks a card past its hand as seen: the odds of the
// next game rest on those marks.
void ExpectSavedGameFitsItsHand(const std::string& bytes) {
  const std::vector<std::string> lines = files::SplitLines(bytes);
  ASSERT_EQ(lines.size(), 53u);
  const int hand = std::stoi(lines[0]);
  for (int p = 3 * hand + 1; p <= 52; ++p) {
    EXPECT_NE(std::stoi(lines[static_cast<std::size_t>(p)]), 1) << "position " << p;
  }
}

struct DamageCase {
  std::string file;
  DamageKind kind;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.file << " " << c.kind.name; }

class DamagedFile : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, EndsCleanlyAndLeavesTheOtherFilesGood) {
  const DamageCase& c = GetParam();
  const std::vector<std::string>& keys = KeysFor(c.file);
  const Snapshot& good = GoodCallResult(keys);
  TempDir dir;
  PrepareDoorDirectory();
  const Snapshot before = TakeSnapshot();
  Apply(c.kind.damage, c.file);
  const Snapshot damaged = TakeSnapshot();

  const CallResult result = RunCall(keys);

  EXPECT_EQ(result.exitCode, 0);
  // The call is a dozen keys and one idle limit of 240 seconds at most.
  EXPECT_LT(result.fakeMs, 20 * 60 * 1000);
  // Damage the door works around leaves a warning that names the file and
  // the call goes on; anything else ends it with one error line.
  std::vector<std::string> errors;
  for (const std::string& line : result.errorLog) {
    if (line.starts_with("Tessaly: WARNING ")) {
      EXPECT_TRUE(line.starts_with("Tessaly: WARNING " + c.file + " damaged")) << line;
    } else {
      EXPECT_TRUE(line.starts_with("Tessaly: ERROR # ")) << line;
      if (c.kind.damage == Damage::kFifo) {
        // The real cause, not "not found".
        EXPECT_TRUE(line.ends_with(c.file + " is a FIFO (named pipe), not a file")) << line;
      }
      errors.push_back(line);
    }
  }
  EXPECT_LE(result.errorLog.size() - errors.size(), 1u) << "one warning for the damaged file";
  if (errors.empty()) {
    EXPECT_TRUE(result.saidGoodbye);
  } else {
    EXPECT_EQ(errors.size(), 1u);
  }
  const Snapshot after = TakeSnapshot();
  const std::set<std::string> rightlyChanged = RightlyChanged(c.file, c.kind.damage);
  for (const std::string& name : kDoorFiles) {
    if (name == c.file) continue;
    SCOPED_TRACE(name);
    const auto now = after.find(name);
    ASSERT_NE(now, after.end()) << "lost";
    if (rightlyChanged.contains(name)) continue;
    const auto old = before.find(name);
    const auto played = good.find(name);
    const bool asBefore = old != before.end() && old->second == now->second;
    const bool asPlayed = played != good.end() && played->second == now->second;
    EXPECT_TRUE(asBefore || asPlayed) << Shown(now->second);
  }
  if (c.file == "winners.fil" && result.errorLog.empty()) {
    // The month's first place is added as a line of its own, whatever the
    // log ended with.
    const std::vector<std::string> log = files::ReadLines("winners.fil");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), " 240 ,Sysop");
  }
  const auto save = after.find("SAVE1.12");
  const auto saveBefore = damaged.find("SAVE1.12");
  if (save != after.end() && (saveBefore == damaged.end() || saveBefore->second != save->second)) {
    SCOPED_TRACE("SAVE1.12 as written");
    ExpectSavedGameFitsItsHand(save->second);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  }
}

std::vector<DamageCase> AllCases() {
  std::vector<DamageCase> cases;
  for (const std::string& file : kDoorFiles) {
    for (const DamageKind& kind : kDamages) cases.push_back({file, kind});
  }
  return cases;
}

std::string CaseName(const testing::TestParamInfo<DamageCase>& info) {
  std::string name;
  for (char ch : info.param.file) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name + "_" + info.param.kind.name;
}

INSTANTIATE_TEST_SUITE_P(EveryFileEveryDamage, DamagedFile, testing::ValuesIn(AllCases()),
                         CaseName);

TEST(DamagedFile, ASavedGameWithoutItsPlayerFileStartsTheDayAfresh) {
  // Restoring it would take the day's credits from a day table that has
  // none: the caller would start with nothing to wager.
  TempDir dir;
  PrepareDoorDirectory();
  fs::remove("player1.dat");
  const CallResult result = RunCall(kPlayingCall);
  EXPECT_TRUE(result.errorLog.empty());
  const std::vector<std::string> lines = files::ReadLines("player1.dat");
  ASSERT_EQ(lines.size(), 124u);
  // Day 12: deck 1, hand 1 (5 and 6 of clubs, 5 of diamonds) won at 16:1
  // with 10 of the 100 start credits, then Q.
  const std::vector<std::string> day12(lines.begin() + 44, lines.begin() + 48);
  EXPECT_EQ(day12, (std::vector<std::string>{" 1 ", " 1 ", " 0 ", " 260 "}));
}

}  // namespace
}  // namespace zandor
