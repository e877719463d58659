// Many nodes of a BBS running the door at once in one directory: real
// processes, started together, each doing its share of one kind of update.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/screens/hand_play.hpp"
#include "game/screens/game.hpp"
#include "game/store/game_store.hpp"
#include "game/rules/names.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/shell.hpp"
#include "record/number_text.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::TempDir;

constexpr int kNodes = 16;

// One node's door, on fakes except for the files, which are the real shared
// directory, and the reset script, which runs. Each node's clock stands at
// its own second, so that anything seeded from the time differs between
// nodes.
struct Node {
  explicit Node(int number, LocalTime now) {
    now.second = number % 60;
    fake.clock.Set(now);
    fake.platform.scripts = &scripts;
    support::MakeRemoteAnsiCaller(door.caller);
    door.caller.fullName = "CALLER NUMBER " + std::to_string(number);
  }
  FakePlatform fake;
  SystemScriptRunner scripts;
  Door door{fake.platform, ""};
  Game& game = door.game;
};

// One kind of simultaneous update: what the directory holds first, what
// each node does, and what must hold when all of them are done.
struct Operation {
  const char* what;
  LocalTime now;
  std::function<void()> prepare;
  std::function<void(Game&, int node)> run;
  std::function<void()> check;
};

// Daily highs: every node records a run of scores over the days; no day
// may end below the best score any node recorded for it.
constexpr int kHighRounds = 24;
int HighDay(int node, int round) { return 1 + (node * 5 + round) % 31; }
std::int16_t HighScore(int node, int round) {
  return static_cast<std::int16_t>((node * 7919 + round * 104729) % 30000);
}

void CheckDailyHighs() {
  std::array<std::int16_t, 32> best{};
  std::array<std::string, 32> who{};
  for (int node = 0; node < kNodes; ++node) {
    for (int round = 0; round < kHighRounds; ++round) {
      const int day = HighDay(node, round);
      if (HighScore(node, round) > best[day]) {
        best[day] = HighScore(node, round);
        who[day] = "CALLER NUMBER " + std::to_string(node);
      }
    }
  }
  const files::RecordFile file(kScoreFile, DailyChampion::kLength, false);
  for (int day = 1; day <= 31; ++day) {
    const DailyChampion c = DailyChampion::FromRecord(file.Read(day));
    EXPECT_EQ(c.highScore, best[day]) << "day " << day;
    EXPECT_EQ(TrimBlanks(c.name), who[day].substr(0, 20)) << "day " << day;
  }
}

// Top ten: sixteen callers leave at once; the ten best must all be listed.
std::int32_t TopTotal(int node) { return 1000 + node * 37 % kNodes * 100; }

void CheckTopTen() {
  std::vector<std::pair<std::int32_t, std::string>> expected;
  for (int node = 0; node < kNodes; ++node) {
    std::string name = "CALLER NUMBER " + std::to_string(node);
    NameCase(name);
    expected.emplace_back(TopTotal(node), name);
  }
  std::sort(expected.begin(), expected.end(), std::greater<>());
  const TopTenTable table = ParseTopTen(files::ReadLines("ZDR.BUL"));
  for (std::size_t p = 0; p < 10; ++p) {
    EXPECT_EQ(table.score[p], expected[p].first) << "place " << p + 1;
    EXPECT_EQ(table.name[p], expected[p].second) << "place " << p + 1;
  }
  EXPECT_EQ(files::ReadLines("ZDR.BLT").size(), 14u);
  EXPECT_EQ(files::ReadLines("ZDRG.BLT").size(), 14u);
}

void CheckOneRollOver() {
  EXPECT_EQ(TempDir::Read("winners.fil"), " 4120 ,Anna Lee\r\n");
  EXPECT_EQ(TempDir::Read("reset-runs.txt"), "ran\n");
  EXPECT_EQ(TempDir::Read("daily.fil"), "07-01-1994\r\n");
}

// New callers: each claims a record of the register; no two share one.
void ClaimRecord(Game& game, int node) {
  game.FindPlayer();
  files::WriteFileAtomic("player-of-node." + std::to_string(node),
                         TextOfNumber(game.state.playerNumber));
}

void CheckClaims() {
  std::set<int> numbers;
  for (int node = 0; node < kNodes; ++node) {
    numbers.insert(Int16OfText(TempDir::Read("player-of-node." + std::to_string(node))));
  }
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kNodes)) << "a player number was shared";
  const files::RecordFile file(kUserFile, kUserRecordLength, false);
  std::set<std::string> names;
  for (int n : numbers) names.insert(TrimBlanks(file.Read(n).GetText(0, 20)));
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_EQ(names.count("CALLER NUMBER " + std::to_string(node)), 1u) << node;
  }
}

// The first deal of one deck of one day: every node plays the same cards.
constexpr int kDealDay = 12;

void DealFirstHand(Game& game, int node) {
  game.state.playerNumber = static_cast<std::int16_t>(node + 1);
  game.state.chosenDay = kDealDay;
  game.state.currentDeck = 1;
  DayTable table = game.Table();
  PrepareDeck(table);
  std::string order;
  for (std::int16_t code : game.deck.deckCard) order += TextOfNumber(code) + " ";
  files::WriteFileAtomic("deal-of-node." + std::to_string(node), order);
}

void CheckOneDeck() {
  const std::string deal = TempDir::Read("deal-of-node.0");
  for (int node = 1; node < kNodes; ++node) {
    EXPECT_EQ(TempDir::Read("deal-of-node." + std::to_string(node)), deal) << node;
  }
  const std::vector<std::string> lines = files::ReadLines(DeckFileName(kDealDay, 1));
  std::string onDisk;
  for (std::size_t i = 0; i < lines.size(); i += 3)
    onDisk += TextOfNumber(Int16OfText(lines[i])) + " ";
  EXPECT_EQ(onDisk, deal);
}

std::vector<std::string> LeftoverTemporaries() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"daily highs on one day", LocalTime{1994, 3, 12, 14, 5, 0, 0},
       [] {
         Node node(0, LocalTime{});
         node.game.store.CreateScoreTable();
       },
       [](Game& game, int node) {
         for (int round = 0; round < kHighRounds; ++round) {
           game.store.RecordDailyHigh(HighDay(node, round), game.caller().fullName,
                           HighScore(node, round));
         }
       },
       CheckDailyHighs},
      {"top-ten updates", LocalTime{1994, 3, 12, 14, 5, 0, 0}, [] {},
       [](Game& game, int node) { game.EnterTopTen(TopTotal(node)); }, CheckTopTen},
      {"the first start of a new month", LocalTime{1994, 7, 1, 0, 0, 0, 0},
       [] {
         TempDir::Write("daily.fil", "06-30-1994\r\n");
         TempDir::Write("ZDR.BUL", "ZDR.BLT\r\n 4120 ,Anna Lee\r\n");
         TempDir::Write("reset.bat", "echo ran >> reset-runs.txt\n");
       },
       [](Game& game, int) { game.PrepareScoreFiles(); }, CheckOneRollOver},
      {"new callers claiming records", LocalTime{1994, 3, 12, 14, 5, 0, 0},
       [] {
         Node node(0, LocalTime{});
         node.game.store.CreateUserFile();
       },
       ClaimRecord, CheckClaims},
      {"the first deal of one deck", LocalTime{1994, 3, 12, 14, 5, 0, 0}, [] {}, DealFirstHand,
       CheckOneDeck},
  };
  return operations;
}

// Runs one operation on kNodes processes that start together.
void RunOnManyNodes(const Operation& op) {
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char byte = 0;
      // Every node waits at the gate until the last one is forked.
      while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      int code = 0;
      try {
        Node n(node, op.now);
        op.run(n.game, node);
      } catch (const DoorError&) {
        code = 2;
      } catch (...) {
        code = 3;
      }
      _exit(code);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // opens the gate
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << op.what << ": node failed";
  }
}

TEST(ManyNodes, NoUpdateIsLostAndNothingIsShared) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.what);
    TempDir dir;
    op.prepare();
    RunOnManyNodes(op);
    op.check();
    EXPECT_EQ(LeftoverTemporaries(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zandor
