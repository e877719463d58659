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

#include <cstdlib>
#include <filesystem>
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
#include "support/crash_states.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::ChangeRecorder;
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
int CallerNumber(const std::string& users) {
  const std::string key = UserKey(PlayerName(kCaller));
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

    std::set<std::pair<DirState, Seen>> checked;
    const std::size_t failedBefore = failed, exploredBefore = explored;
    for (std::size_t done = 0; done <= run.changes.size(); ++done) {
      ++moments;
      // The cut comes after the change before it, with what was shown by
      // the next one (or by the end of the call).
      const Seen seen = SeenBy(run.sends, done < run.changes.size() ? run.changes[done].seen
                                                                      : run.sends.size());
      for (const DirState& state : support::CrashStates(x.before, run.changes, done, thorough)) {
        if (!checked.insert({state, seen}).second) continue;
        ++explored;
        const std::vector<std::string> problems = Problems(x, state, seen);
        if (problems.empty()) continue;
        if (++failed <= 12) {
          ADD_FAILURE() << scenario.name << ": a cut after change " << done << " ("
                        << (done > 0 ? run.changes[done - 1].Describe() : "none")
                        << "), with " << seen.results << " results shown: " << problems.front()
                        << (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) +
                                                      " more)"
                                                : "");
        }
      }
    }
    std::cout << "power cuts, " << scenario.name << ": " << run.changes.size() + 1 << " moments, "
              << explored - exploredBefore << " states, " << failed - failedBefore
              << " with a loss\n";
  }
  std::cout << "power cuts: " << moments << " moments, " << explored
            << " distinct states explored" << (thorough ? " (thorough)" : "") << ", " << failed
            << " with a loss\n";
  EXPECT_EQ(failed, 0u);
}

}  // namespace
}  // namespace zandor
