// A power cut at every moment of a call. Each call below is run once with
// every file change recorded; then, for each moment, every state the disk
// may come back in (see support/crash_states.hpp) is set up and the door is
// started on it as the caller's next call, which picks the day again and
// quits at its wager. What the caller had been shown by the moment of the
// cut must have survived it: no hand whose result was shown is dealt again,
// no other day, player, daily champion, top-ten place or monthly winner is
// lost, every file still reads, and no debris is taken for a record of play.
//
// The bounded run explores the extremes of each moment; ZANDOR_CRASH_THOROUGH=1
// (make crash-explore) every order in which the unsynced changes may have
// reached the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/rules/champions.hpp"
#include "game/rules/days.hpp"
#include "game/rules/names.hpp"
#include "game/rules/top_ten.hpp"
#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "platform/shell.hpp"
#include "support/crash_states.hpp"
#include "support/cue_link.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::ChangeRecorder;
using support::CueLink;
using support::DirState;
using support::FakePlatform;
using support::TempDir;

const std::string kFixtures = std::string(ZANDOR_FIXTURES_DIR);
const std::string kCaller = "JOHN Q PUBLIC";  // the DOOR.SYS fixture's caller
constexpr int kDay = 12;                      // the fake clock's today

std::string DropFile() { return files::ReadAll(kFixtures + "/drop/door52/DOOR.SYS"); }

files::Record UserRecordOf(const std::string& name) {
  return UserToRecord(ClaimedUserRecord(PlayerName(name), "03-01-1994"));
}

// The door directory after some play this month: Anna Lee (player 2) has
// played days 3 and 7; day 12 has its deck. Whether the caller is player 1,
// resumed at hand 6 of day 12 with 240 credits, or new, the scenario says.
void PrepareDirectory(bool callerKnown, bool newMonth) {
  fs::copy(ZANDOR_ASSETS_DIR, ".", fs::copy_options::recursive);
  fs::remove("reset.bat");
  fs::copy(kFixtures + "/game/call/after", ".",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  files::WriteLinesAtomic("door.cfg", {"DOOR.SYS", "Test BBS", "Sam", "Sysop", "", "", "1", "100"});
  TempDir::Write("DOOR.SYS", DropFile());
  std::string users = TempDir::Read("user.zdr");
  users.replace(kUserRecordLength, kUserRecordLength, UserRecordOf("Anna Lee").bytes());
  if (callerKnown) {
    users.replace(0, kUserRecordLength, UserRecordOf(kCaller).bytes());
  } else {
    users.replace(0, kUserRecordLength, UserToRecord(FreeUserRecord()).bytes());
    fs::remove("player1.dat");
    fs::remove("SAVE1.12");
  }
  TempDir::Write("user.zdr", users);
  MonthDays anna{};
  anna[2] = {1, 9, 5, 410};
  anna[6] = {1, 14, 0, 980};
  files::WriteLinesAtomic("player2.dat", PlayerFileLines(anna));
  files::WriteLinesAtomic("winners.fil", {" 310 ,Anna Lee"});
  if (newMonth) files::WriteLinesAtomic("daily.fil", {"02-27-1994"});
}

struct Scenario {
  const char* name;
  bool callerKnown;
  bool newMonth;
  std::vector<std::string> keys;
};

// The next call of every state: no instructions, day 12, Q at its wager, no
// other day, no top ten.
const std::vector<std::string> kResumeKeys = {"n", "12", "q\r", "n", "n"};

struct CallRun {
  std::vector<std::string> sends;
  std::vector<support::FileChange> changes;
};

CallRun RunCall(const std::vector<std::string>& keys, bool record) {
  FakePlatform fake;
  fake.link.AnswerCursorRequests(true);
  std::int64_t gap = 5000;  // the opening screen first
  for (const std::string& key : keys) {
    fake.link.TypeAfter(gap, key);
    gap = 500;
  }
  CallRun run;
  {
    std::optional<ChangeRecorder> recorder;
    if (record) recorder.emplace([&fake] { return fake.link.Sends().size(); });
    Door door(fake.platform, "door.cfg");
    EXPECT_EQ(door.Run(), 0);
    if (recorder) run.changes = recorder->changes();
  }
  run.sends = fake.link.Sends();
  return run;
}

// What the caller had been shown by a moment of the call.
struct Seen {
  int results = 0;         // hand results
  bool gameEnded = false;  // "play another day?": the game's end is saved
  bool topTen = false;     // the top-ten question: the caller's place is entered
  bool operator<(const Seen& o) const {
    return std::tie(results, gameEnded, topTen) < std::tie(o.results, o.gameEnded, o.topTen);
  }
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

Seen SeenBy(const std::vector<std::string>& sends, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < sends.size(); ++i) text += sends[i];
  return {Count(text, "You win") + Count(text, "You lose!"),
          text.find("play another day") != std::string::npos,
          text.find("see the Top Ten List") != std::string::npos};
}

// The caller's player number in a register; 0 when not there.
int CallerNumber(const std::string& users, const std::string& caller = kCaller) {
  const std::string key = UserKey(PlayerName(caller));
  for (std::size_t at = 0; at + kUserRecordLength <= users.size(); at += kUserRecordLength) {
    if (users.compare(at, key.size(), key) == 0) {
      return static_cast<int>(at / kUserRecordLength) + 1;
    }
  }
  return 0;
}

MonthDays DaysIn(const DirState& state, int player) {
  const auto file = state.find(PlayerFileName(static_cast<std::int16_t>(player)));
  if (file == state.end()) return {};
  return ReadPlayerFileLines(files::SplitLines(file->second), 1).days;
}

// The deck follows from the hands.
auto Figures(const DayEntry& day) {
  return std::tie(day.handsWon, day.handsLost, day.dayCredits);
}

DailyChampion ChampionOf(const DirState& state, int day) {
  const auto file = state.find("score.fil");
  std::string record(DailyChampion::kLength, '\0');
  if (file != state.end() && file->second.size() >= day * DailyChampion::kLength) {
    record = file->second.substr((day - 1) * DailyChampion::kLength, DailyChampion::kLength);
  }
  return DailyChampion::FromRecord(files::Record(record));
}

std::map<std::string, std::int32_t> PlacesIn(const DirState& state) {
  std::map<std::string, std::int32_t> places;
  const auto file = state.find(TopTenDataName("ZDR"));
  if (file == state.end()) return places;
  const TopTenTable table = ParseTopTen(files::SplitLines(file->second));
  for (std::size_t i = 0; i < table.name.size(); ++i) {
    if (table.score[i] != 0) places[table.name[i]] = table.score[i];
  }
  return places;
}

// The run of one scenario, for the checks of each of its states.
struct Explored {
  const Scenario& scenario;
  DirState before;
  DirState after;  // the call's end without a cut
  int resultsInCall = 0;
  int playedBefore = 0;
};

// What is wrong with a state the cut may leave, and with the next call on it.
std::vector<std::string> Problems(const Explored& x, const DirState& state, const Seen& seen) {
  std::vector<std::string> problems;
  const auto fail = [&problems](const std::string& what) { problems.push_back(what); };
  const auto same = [](const DirState& a, const DirState& b, const std::string& name) {
    const auto i = a.find(name);
    const auto j = b.find(name);
    return (i == a.end()) == (j == b.end()) && (i == a.end() || i->second == j->second);
  };
  // Files the BBS reads while no door runs.
  for (const std::string& name : {std::string("DOOR.SYS"), std::string("winners.fil")}) {
    if (!same(state, x.before, name) && !same(state, x.after, name)) {
      fail(name + " is neither as before the call nor as after it");
    }
  }
  for (const std::string& name : {std::string("ZDR.BLT"), AnsiBulletinName("ZDR.BLT")}) {
    const auto bulletin = state.find(name);
    if (bulletin != state.end() && files::SplitLines(bulletin->second).size() < kBulletinLines) {
      fail(name + " has fewer than 14 lines");
    }
  }
  const auto page = state.find(HtmlBulletinName("ZDR.BLT"));
  if (page != state.end() && page->second.find("</html>") == std::string::npos) {
    fail("the web page is cut short");
  }
  const auto users = state.find("user.zdr");
  if (users == state.end() || users->second.size() < x.before.at("user.zdr").size()) {
    fail("user.zdr lost records");
  } else if (users->second.compare(kUserRecordLength, kUserRecordLength,
                                   x.before.at("user.zdr"), kUserRecordLength,
                                   kUserRecordLength) != 0) {
    fail("user.zdr lost Anna Lee");
  } else if (seen.results > 0 && CallerNumber(users->second) == 0) {
    fail("user.zdr lost the caller who has played a hand");
  }

  TempDir dir;
  support::WriteDirectory(state);
  TempDir::Write("DOOR.SYS", DropFile());
  RunCall(kResumeKeys, false);
  const DirState next = support::ReadDirectory();
  if (next.contains("TESSLY.ERR")) fail("TESSLY.ERR: " + next.at("TESSLY.ERR"));
  if (PlayerFileLines(DaysIn(next, 2)) != PlayerFileLines(DaysIn(x.before, 2))) fail("Anna Lee's days changed");
  const int number = next.contains("user.zdr") ? CallerNumber(next.at("user.zdr")) : 0;
  const MonthDays days = DaysIn(next, number);
  const MonthDays daysBefore = DaysIn(x.before, x.scenario.callerKnown ? 1 : 0);
  for (int d = 1; d <= 31; ++d) {
    const auto i = static_cast<std::size_t>(d - 1);
    if (d != kDay && Figures(days[i]) != Figures(daysBefore[i])) {
      fail("day " + std::to_string(d) + " changed");
    }
  }
  const int played = days[kDay - 1].HandsPlayed();
  const int least = x.playedBefore + seen.results;
  const int most = x.playedBefore + std::min(seen.results + 1, x.resultsInCall);
  if (played < least || played > most) {
    fail("day 12 stands at " + std::to_string(played) + " hands played, not " +
         std::to_string(least) + (most > least ? " or " + std::to_string(most) : ""));
  }
  for (int d = 1; d <= 31; ++d) {
    const DailyChampion was = ChampionOf(x.before, d);
    const DailyChampion now = ChampionOf(next, d);
    const DailyChampion made = ChampionOf(x.after, d);
    if (now.highScore < was.highScore || (seen.gameEnded && now.highScore < made.highScore)) {
      fail("the champion of day " + std::to_string(d) + " was lost");
    }
  }
  const std::map<std::string, std::int32_t> places = PlacesIn(next);
  for (const auto& [name, score] : PlacesIn(seen.topTen ? x.after : x.before)) {
    const auto kept = places.find(name);
    if (kept == places.end() || kept->second < score) fail("top-ten place of " + name + " lost");
  }
  const std::string winners = next.contains("winners.fil") ? next.at("winners.fil") : "";
  if (!winners.starts_with(x.after.at("winners.fil"))) fail("winners.fil lost its line");
  return problems;
}

bool Thorough() {
  const char* thorough = std::getenv("ZANDOR_CRASH_THOROUGH");
  return thorough != nullptr && std::string(thorough) == "1";
}

// Cuts the power after every change of a recorded run and checks each
// distinct state the disk may come back in, with what the caller of sends
// had been shown by then: the cut comes after the change before it, with
// what was shown by the next one (or by the end of the run).
void ExploreCuts(const DirState& before, const std::vector<support::FileChange>& changes,
                 const std::vector<std::string>& sends, const std::string& label,
                 std::size_t& explored, std::size_t& failed,
                 const std::function<std::vector<std::string>(const DirState&, const Seen&)>& check) {
  std::set<std::pair<DirState, Seen>> checked;
  for (std::size_t done = 0; done <= changes.size(); ++done) {
    const Seen seen = SeenBy(sends, done < changes.size() ? changes[done].seen : sends.size());
    for (const DirState& state : support::CrashStates(before, changes, done, Thorough())) {
      if (!checked.insert({state, seen}).second) continue;
      ++explored;
      const std::vector<std::string> problems = check(state, seen);
      if (problems.empty() || ++failed > 12) continue;
      ADD_FAILURE() << label << ": a cut after change " << done << " ("
                    << (done > 0 ? changes[done - 1].Describe() : "none") << "), with "
                    << seen.results << " results shown: " << problems.front()
                    << (problems.size() > 1
                            ? " (and " + std::to_string(problems.size() - 1) + " more)"
                            : "");
    }
  }
}

TEST(PowerCut, AtEveryMomentOfACallCostsAtMostTheHandInProgress) {
  // The keys of each call. Known caller: no instructions, day 12 (hand 6),
  // two hands of 10 with their pauses, Q, no other day, the top ten and its
  // pause. New caller: day 12's first hand, Q, no top ten. New month: the
  // roll-over at the start, then Q at the first wager of day 12.
  const std::vector<Scenario> scenarios = {
      {"regular caller and the top ten", true, false,
       {"n", "12", "10\r", "\r", "10\r", "\r", "q\r", "n", "y", "\r"}},
      {"new caller", false, false, {"n", "12", "10\r", "\r", "q\r", "n", "n"}},
      {"end of the month", true, true, {"n", "12", "q\r", "n", "n"}},
  };
  const bool thorough = Thorough();
  std::size_t explored = 0, moments = 0, failed = 0;
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    TempDir dir;
    PrepareDirectory(scenario.callerKnown, scenario.newMonth);
    Explored x{scenario, support::ReadDirectory(), {}, 0, 0};
    const CallRun run = RunCall(scenario.keys, true);
    x.after = support::ReadDirectory();
    x.resultsInCall = SeenBy(run.sends, run.sends.size()).results;
    x.playedBefore = DaysIn(x.before, scenario.callerKnown ? 1 : 0)[kDay - 1].HandsPlayed();
    ASSERT_FALSE(x.after.contains("TESSLY.ERR")) << x.after.at("TESSLY.ERR");
    ASSERT_GT(run.changes.size(), 10u);

    const std::size_t failedBefore = failed, exploredBefore = explored;
    moments += run.changes.size() + 1;
    ExploreCuts(x.before, run.changes, run.sends, scenario.name, explored, failed,
                [&x](const DirState& state, const Seen& seen) { return Problems(x, state, seen); });
    std::cout << "power cuts, " << scenario.name << ": " << run.changes.size() + 1 << " moments, "
              << explored - exploredBefore << " states, " << failed - failedBefore
              << " with a loss\n";
  }
  std::cout << "power cuts: " << moments << " moments, " << explored
            << " distinct states explored" << (thorough ? " (thorough)" : "") << ", " << failed
            << " with a loss\n";
  EXPECT_EQ(failed, 0u);
}


// The month's end on two nodes. Node A's caller (the DOOR.SYS fixture's,
// player 1 with day 5 behind him) starts on the last evening of January and
// settles two hands of day 31; then node B's caller makes February's first
// call: the roll-over with the shipped reset script, a new player, one hand
// of day 1, Q and the top ten. A plays on, is told the month is over, and
// leaves. Both nodes' changes are one sequence; after every cut each
// player calls again in February and quits at the wager of day 1.
constexpr LocalTime kLastEvening{2027, 1, 31, 23, 59, 40, 0};
constexpr LocalTime kFirstCall{2027, 2, 1, 0, 0, 10, 0};
constexpr LocalTime kNextCalls{2027, 2, 1, 0, 30, 0, 0};
const std::string kLateCaller = kCaller;
const std::string kFebruaryCaller = "BERT FEBRUARY";
const std::string kArchive = "month-2027-01/";
const std::string kNodeB = "nodeb.cfg";

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool Matches(const std::string& name, const std::string& stem, const std::string& end) {
  if (name.size() < stem.size() + end.size()) return false;
  return SameName(name.substr(0, stem.size()), stem) &&
         SameName(name.substr(name.size() - end.size()), end);
}

// What the shipped reset.bat does, step by step through the file system and
// told to the recorder the way the door's own changes are: the real script
// changes files behind the door's back, where no recorder hears it. Nothing
// here is synced, as nothing in the script is.
class SampleReset final : public ScriptRunner {
 public:
  files::ChangeWatcher* watcher = nullptr;

  bool Run(std::string_view scriptName) override {
    if (!files::Exists(scriptName)) return false;
    fs::create_directory(kArchive);
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file()) continue;
      const bool dotted = name.find('.') != std::string::npos;
      if (SameName(name, "user.zdr") || SameName(name, "score.fil") || SameName(name, "top.fil") ||
          Matches(name, "player", ".dat") || (dotted && Matches(name, "save", "")) ||
          (dotted && Matches(name, "deck", ""))) {
        Move(name);
      }
    }
    if (files::Exists("ZDR.BUL")) {
      const std::vector<std::string> lines = files::ReadLines("ZDR.BUL");
      Write(kArchive + "ZDR.BUL", files::ReadAll("ZDR.BUL"));
      std::vector<std::string> emptied = {lines.empty() ? "" : lines[0]};
      emptied.resize(11, "0,NO NAME");
      Write("ZDR.BUL.new", files::JoinLines(emptied));
      Move("ZDR.BUL.new", "ZDR.BUL");
    }
    const std::string log = "02-01-2027 00:00:10 month reset: last month's files are in month-2027-01\n";
    if (!files::Exists("reset.log")) Tell([](auto& w) { w.Created("reset.log"); });
    std::ofstream("reset.log", std::ios::app) << log;
    Tell([&](auto& w) { w.Wrote("reset.log", files::ChangeWatcher::kAtEnd, log); });
    return true;
  }

 private:
  template <typename F>
  void Tell(F report) {
    if (watcher != nullptr) report(*watcher);
  }
  void Move(const std::string& from, const std::string& to = "") {
    const std::string target = to.empty() ? kArchive + from : to;
    fs::rename(from, target);
    Tell([&](auto& w) { w.Renamed(from, target); });
  }
  void Write(const std::string& path, const std::string& bytes) {
    Tell([&](auto& w) { w.Created(path); });
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    Tell([&](auto& w) { w.Wrote(path, 0, bytes); });
  }
};

std::string DropFileOf(const std::string& name) {
  std::vector<std::string> drop = files::SplitLines(DropFile());
  drop[9] = name;
  drop[35] = name;
  drop[43] = "23:59";  // logged on a moment ago
  return files::JoinLines(drop);
}

// Each node's drop file as the BBS writes it for the call.
void WriteDropFiles() {
  fs::create_directories("nodeb");
  TempDir::Write("DOOR.SYS", DropFileOf(kLateCaller));
  TempDir::Write("nodeb/DOOR.SYS", DropFileOf(kFebruaryCaller));
}

void PrepareLastEvening() {
  fs::copy(ZANDOR_ASSETS_DIR, ".", fs::copy_options::recursive);
  const std::vector<std::string> config = {"DOOR.SYS", "Test BBS", "Sam", "Sysop", "", "", "1", "100"};
  files::WriteLinesAtomic("door.cfg", config);
  std::vector<std::string> nodeB = config;
  nodeB[0] = "nodeb/DOOR.SYS";
  files::WriteLinesAtomic(kNodeB, nodeB);
  WriteDropFiles();
  files::WriteLinesAtomic("daily.fil", {"01-30-2027"});
  std::string users = UserToRecord(FreeUserRecord()).bytes();
  users = UserRecordOf(kLateCaller).bytes() + users;
  TempDir::Write("user.zdr", users);
  MonthDays days{};
  days[4] = {1, 8, 6, 310};
  files::WriteLinesAtomic("player1.dat", PlayerFileLines(days));
}

struct Node {
  explicit Node(LocalTime now, const std::vector<std::string>& keys) {
    fake.clock.Set(now);
    fake.platform.scripts = &reset;
    fake.link.AnswerCursorRequests(true);
    std::int64_t gap = 5000;
    for (const std::string& key : keys) {
      fake.link.TypeAfter(gap, key);
      gap = 500;
    }
  }
  FakePlatform fake;
  SampleReset reset;
};

void CallAgain(const std::string& config) {
  Node node(kNextCalls, {"n", "1\r", "q\r", "n", "n"});
  Door door(node.fake.platform, config);
  EXPECT_EQ(door.Run(), 0);
}

struct RollOverRun {
  DirState before, after;
  std::vector<support::FileChange> changes;
  std::vector<std::string> sendsOfB;
  int resultsOfB = 0;
};

RollOverRun RunAcrossTheRollOver() {
  RollOverRun run;
  run.before = support::ReadDirectory();
  Node a(kLastEvening, {"n", "31", "10\r", "\r", "10\r", "\r", "10\r", "\r", "q\r", "n", "n"});
  Node b(kFirstCall, {"n", "1\r", "10\r", "\r", "q\r", "n", "y", "\r"});
  CueLink link(a.fake.link);
  Platform platform{a.fake.clock, a.fake.console, link, nullptr, nullptr, &a.reset};
  ChangeRecorder recorder([&b] { return b.fake.link.Sends().size(); });
  a.reset.watcher = b.reset.watcher = &recorder;
  link.At("Enter Wager", 3, [&] {
    Door door(b.fake.platform, kNodeB);
    EXPECT_EQ(door.Run(), 0);
  });
  Door door(platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_TRUE(link.Fired());
  run.changes = recorder.changes();
  run.after = support::ReadDirectory();
  run.sendsOfB = b.fake.link.Sends();
  run.resultsOfB = SeenBy(run.sendsOfB, run.sendsOfB.size()).results;
  return run;
}

// What is wrong after a cut, once both callers have called again.
std::vector<std::string> RollOverProblems(const RollOverRun& run, const DirState& state,
                                          const Seen& seenByB) {
  std::vector<std::string> problems;
  const auto fail = [&problems](const std::string& what) { problems.push_back(what); };
  TempDir dir;
  support::WriteDirectory(state);
  WriteDropFiles();
  CallAgain("door.cfg");
  CallAgain(kNodeB);
  const DirState next = support::ReadDirectory();
  if (next.contains("TESSLY.ERR")) fail("TESSLY.ERR: " + next.at("TESSLY.ERR"));
  // February is one day old: any other day in its files is January's.
  for (const auto& [name, bytes] : next) {
    if (name.find('/') != std::string::npos || !Matches(name, "player", ".dat")) continue;
    const MonthDays days = ReadPlayerFileLines(files::SplitLines(bytes), 1).days;
    for (int d = 2; d <= 31; ++d) {
      if (days[static_cast<std::size_t>(d - 1)].HandsPlayed() != 0) {
        fail(name + " holds January's day " + std::to_string(d));
      }
    }
  }
  for (int d = 2; d <= 31; ++d) {
    if (ChampionOf(next, d).highScore != 0) fail("score.fil holds January's champion of day " + std::to_string(d));
  }
  const std::map<std::string, std::int32_t> places = PlacesIn(next);
  if (places.contains(PlayerName(kLateCaller))) fail("the late caller's January total is in February's top ten");
  const std::string users = next.contains("user.zdr") ? next.at("user.zdr") : "";
  const int late = CallerNumber(users, kLateCaller);
  if (late == 0) {
    fail("the late caller is not in February's register after calling");
  } else if (DaysIn(next, late)[0].HandsPlayed() != 0) {
    fail("the late caller has played February's day 1");
  }
  const int bert = CallerNumber(users, kFebruaryCaller);
  const int played = bert == 0 ? 0 : DaysIn(next, bert)[0].HandsPlayed();
  const int most = std::min(seenByB.results + 1, run.resultsOfB);
  if (played < seenByB.results || played > most) {
    fail("February's caller stands at " + std::to_string(played) + " hands of day 1, not " +
         std::to_string(seenByB.results) + (most > seenByB.results ? " or " + std::to_string(most) : ""));
  }
  if (seenByB.gameEnded && ChampionOf(next, 1).highScore < ChampionOf(run.after, 1).highScore) {
    fail("the champion of February 1 was lost");
  }
  if (seenByB.topTen) {
    for (const auto& [name, score] : PlacesIn(run.after)) {
      const auto kept = places.find(name);
      if (kept == places.end() || kept->second < score) fail("top-ten place of " + name + " lost");
    }
  }
  for (const auto& [name, bytes] : next) {
    if (name.ends_with("ZDR.BUL") && ParseTopTen(files::SplitLines(bytes)).name.size() != 10) {
      fail(name + " does not hold ten places");
    }
  }
  return problems;
}

TEST(PowerCut, AcrossAnotherNodesMonthRollOverKeepsFebruaryFromJanuary) {
  TempDir dir;
  PrepareLastEvening();
  const RollOverRun run = RunAcrossTheRollOver();
  ASSERT_FALSE(run.after.contains("TESSLY.ERR")) << run.after.at("TESSLY.ERR");
  ASSERT_TRUE(run.after.contains(kArchive + "player1.dat")) << "the reset did not run";
  const int february = CallerNumber(run.after.at("user.zdr"), kFebruaryCaller);
  ASSERT_EQ(run.resultsOfB, 1);
  ASSERT_EQ(DaysIn(run.after, february)[0].HandsPlayed(), 1);

  std::size_t explored = 0, failed = 0;
  ExploreCuts(run.before, run.changes, run.sendsOfB, "two nodes", explored, failed,
              [&run](const DirState& state, const Seen& seen) {
                return RollOverProblems(run, state, seen);
              });
  std::cout << "power cuts, two nodes across the month's end: " << run.changes.size() + 1
            << " moments, " << explored << " states" << (Thorough() ? " (thorough)" : "")
            << ", " << failed << " with a loss\n";
  EXPECT_EQ(failed, 0u);
}

}  // namespace
}  // namespace zandor
