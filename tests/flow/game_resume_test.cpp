// A resumed day ended every way a call can end, then called again: the next
// call finds the day as a Q at the wager would have left it, at the same hand
// with the same cards and figures.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"
#include "platform/stop_signals.hpp"
#include "platform/unique_fd.hpp"
#include "support/cue_link.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::CueLink;
using support::FakePlatform;
using support::TempDir;

const std::string kFixtures = std::string(ZANDOR_FIXTURES_DIR);

// Day 12 of a caller on a BBS, two decks a day, resumed at hand 13 of deck 1
// with 8 hands won, 4 lost and 170 credits. Both decks of the day are dealt
// already, so every card is known. The seconds left (line 18) are written
// back from the minutes, so its text shows whether the file was written back.
const std::string kNotWrittenBack = "not written back";
void WriteDropFile(const std::string& minutesLeft) {
  std::vector<std::string> drop = files::ReadLines(kFixtures + "/drop/door52/DOOR.SYS");
  drop[17] = kNotWrittenBack;
  drop[18] = minutesLeft;
  std::string lf;
  for (const std::string& line : drop) lf += line + "\n";
  TempDir::Write("DOOR.SYS", lf);
}

void PrepareResumedDay(const std::string& minutesLeft) {
  fs::copy(ZANDOR_ASSETS_DIR, ".", fs::copy_options::recursive);
  files::WriteLinesAtomic("door.cfg", {"DOOR.SYS", "Test BBS", "Sam", "Sysop", "", "", "2", "100"});
  WriteDropFile(minutesLeft);
  fs::copy_file(kFixtures + "/game/call/deck12.1", "deck12.1");
  fs::copy_file(kFixtures + "/game/call/deck12.1", "deck12.2");
  std::vector<std::string> player(124, " 0 ");
  player[44] = " 1 ";
  player[45] = " 8 ";
  player[46] = " 4 ";
  player[47] = " 170 ";
  files::WriteLinesAtomic("player1.dat", player);
  std::vector<std::string> saved(53, " 0 ");
  saved[0] = " 13 ";
  for (int p = 1; p <= 38; ++p) saved[static_cast<std::size_t>(p)] = " 1 ";
  files::WriteLinesAtomic("SAVE1.12", saved);
}

// The caller's keys: no instructions, day 12, hand 13 for 10, the pause,
// hand 14 for 5, the pause, the new deck's pause, Q at deck 2's first hand,
// no other day, no top ten.
const std::vector<std::string> kKeys = {"n",  "12", "10\r", "\r", "5\r",
                                        "\r", "\r", "q\r",  "n",  "n"};
// How many of them a caller types before the Q: at hand 13, 14, deck 2.
constexpr std::size_t kQuitAt13 = 2, kQuitAt14 = 4, kQuitAtDeck2 = 7;
// The next call: day 12 and Q at its first wager.
const std::vector<std::string> kNextCall = {"n", "12", "q\r", "n", "n"};

// kHangupInLockWait: another node takes the directory's lock at the cue, the
// line drops once the door tells the caller it waits for it, and the other
// node lets go a moment later.
enum class Turn { kNone, kHangup, kSigterm, kSighup, kF8, kHangupInLockWait, kHangupSaveFails };

struct Call {
  std::vector<std::string> keys;
  std::string cue;  // the turn comes once the door has sent this
  int occurrence = 1;
  Turn turn = Turn::kNone;
};

// A call that goes as its keys say.
Call Keys(std::vector<std::string> keys) { return {std::move(keys), "", 1, Turn::kNone}; }

struct CallResult {
  GameState state;
  std::int16_t low = 0, high = 0;  // outer cards of the hand it stood at
  std::string sent;
  bool fired = false;
};

CallResult RunCall(const Call& call) {
  StopSignals& stops = StopSignals::Install();
  stops.Clear();
  FakePlatform fake;
  CueLink link(fake.link);
  Platform platform{fake.clock, fake.console, link, &stops};
  fake.link.AnswerCursorRequests(true);
  std::int64_t gap = 5000;  // the opening screen first
  for (const std::string& key : call.keys) {
    fake.link.TypeAfter(gap, key);
    gap = 500;
  }
  UniqueFd otherNode;
  std::thread lettingGo;
  if (call.turn != Turn::kNone) {
    link.At(call.cue, call.occurrence, [&, turn = call.turn] {
      if (turn == Turn::kHangupInLockWait) {
        otherNode.reset(open("zandor.lck", O_RDWR | O_CREAT | O_CLOEXEC, 0666));
        ASSERT_EQ(flock(otherNode.get(), LOCK_EX), 0);
        link.At(std::string(Terminal::kLockNotice), 1, [&] {
          fake.link.DropCarrier();
          lettingGo = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            otherNode.reset();
          });
        });
      }
      if (turn == Turn::kHangupSaveFails) {
        // The saved game cannot be replaced any more (a folder in its place,
        // as a full disk would refuse it).
        std::filesystem::remove("SAVE1.12");
        std::filesystem::create_directory("SAVE1.12");
      }
      if (turn == Turn::kHangup || turn == Turn::kHangupSaveFails) fake.link.DropCarrier();
      if (turn == Turn::kSigterm) raise(SIGTERM);
      if (turn == Turn::kSighup) raise(SIGHUP);
      if (turn == Turn::kF8) fake.console.PressKey(keys::Scan(keys::kF8));
    });
  }
  Door door(platform, "door.cfg");
  EXPECT_EQ(door.Run(), 0);
  if (lettingGo.joinable()) lettingGo.join();
  stops.Clear();
  CallResult result;
  result.state = door.game.state;
  const int p = 3 * result.state.handNumber - 2;
  if (p >= 1) {
    result.low = door.game.deck.deckCard[static_cast<std::size_t>(p - 1)];
    result.high = door.game.deck.deckCard[static_cast<std::size_t>(p)];
  }
  result.sent = fake.link.SentText();
  result.fired = link.Fired();
  return result;
}

std::vector<std::string> First(std::size_t n, std::vector<std::string> keys = kKeys) {
  keys.resize(n);
  return keys;
}

// What a directory holds after a call and the next one.
struct TwoCalls {
  CallResult next;
  std::string firstSent, scoreAfterFirst, dropAfterFirst, playerFile, savedGame;
};

TwoCalls RunTwoCalls(const Call& first, const std::string& minutesLeft) {
  TempDir dir;
  PrepareResumedDay(minutesLeft);
  TwoCalls result;
  const CallResult ending = RunCall(first);
  EXPECT_TRUE(first.turn == Turn::kNone || ending.fired) << first.cue;
  result.firstSent = ending.sent;
  result.scoreAfterFirst = TempDir::Read("score.fil");
  result.dropAfterFirst = TempDir::Read("DOOR.SYS");
  WriteDropFile("59");  // the BBS's file for the next call
  result.next = RunCall(Keys(kNextCall));
  result.playerFile = TempDir::Read("player1.dat");
  result.savedGame = TempDir::Read("SAVE1.12");
  EXPECT_FALSE(fs::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  return result;
}

TEST(ResumedDay, EveryEndOfTheCallKeepsTheDayAsAQuitAtTheWagerWould) {
  struct Ending {
    const char* name;
    Call call;
    std::string minutesLeft;
    const char* farewell;             // what the door says on its way out; "" for nothing
    std::size_t quitAt;               // the caller who typed Q instead
    std::int16_t hand, deck, played;  // where the next call stands
  };
  // clang-format off
  const std::vector<Ending> endings = {
      {"hang-up at the wager", {kKeys, "Enter Wager", 1, Turn::kHangup}, "59", "", kQuitAt13,
       13, 1, 12},
      {"SIGHUP at the wager", {kKeys, "Enter Wager", 1, Turn::kSighup}, "59", "", kQuitAt13, 13,
       1, 12},
      {"time used up at the wager", Keys(First(2)), "3", "Sorry, but your time has expired!",
       kQuitAt13, 13, 1, 12},
      {"carrier lost during the result", {kKeys, "You ", 1, Turn::kHangup}, "59", "",
       kQuitAt14, 14, 1, 13},
      {"hang-up at the pause", {kKeys, "to Continue", 1, Turn::kHangup}, "59", "", kQuitAt14,
       14, 1, 13},
      {"SIGTERM at the pause", {kKeys, "to Continue", 1, Turn::kSigterm}, "59", "", kQuitAt14,
       14, 1, 13},
      {"idle limit at the pause", Keys(First(3)), "59", "Keyboard timeout", kQuitAt14, 14, 1, 13},
      {"sysop's F8 at the next wager", {kKeys, "Enter Wager", 2, Turn::kF8}, "59",
       "Thank you for using", kQuitAt14, 14, 1, 13},
      {"hang-up while the deck changes", {kKeys, "Shuffling a new Deck", 1, Turn::kHangup},
       "59", "", kQuitAtDeck2, 1, 2, 14},
  };
  // clang-format on
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    std::vector<std::string> quitKeys = First(e.quitAt);
    quitKeys.insert(quitKeys.end(), {"q\r", "n", "n"});
    const TwoCalls quit = RunTwoCalls(Keys(quitKeys), e.minutesLeft);
    const TwoCalls ended = RunTwoCalls(e.call, e.minutesLeft);

    const GameState& s = ended.next.state;
    EXPECT_EQ(s.handNumber, e.hand);
    EXPECT_EQ(s.currentDeck, e.deck);
    EXPECT_EQ(s.currentWon + s.currentLost, e.played);
    EXPECT_EQ(s.credits, quit.next.state.credits);
    EXPECT_EQ(s.currentWon, quit.next.state.currentWon);
    EXPECT_EQ(s.cardSeen, quit.next.state.cardSeen);
    EXPECT_EQ(ended.next.low, quit.next.low);
    EXPECT_EQ(ended.next.high, quit.next.high);
    EXPECT_NE(ended.next.low, 0);
    // The day's files after the next call, and the daily high the ended call
    // recorded, are those of the caller who typed Q.
    EXPECT_EQ(ended.playerFile, quit.playerFile);
    EXPECT_EQ(ended.savedGame, quit.savedGame);
    EXPECT_EQ(ended.scoreAfterFirst, quit.scoreAfterFirst);
    if (*e.farewell != '\0') {
      EXPECT_NE(ended.firstSent.find(e.farewell), std::string::npos);
    } else {
      EXPECT_EQ(ended.firstSent.find("Thank you for using"), std::string::npos);
    }
    // Whatever ended it, the BBS got its drop file back.
    EXPECT_EQ(ended.dropAfterFirst.find(kNotWrittenBack), std::string::npos);
    EXPECT_NE(ended.dropAfterFirst.find("JOHN Q PUBLIC"), std::string::npos);
  }
}

// The month total in the top ten is the player file's, entered at every end
// of a call that played a day and when leaving by Q at the calendar; it
// replaces the caller's old, smaller place.
TEST(ResumedDay, TheTopTenGetsThePlayerFilesTotalAfterAHangUpAndAfterQ) {
  const auto prepare = [] {
    PrepareResumedDay("59");
    std::vector<std::string> top = {"ZDR.BLT", " 400 ,Anna Lee", " 50 ,John Q Public"};
    top.resize(11, " 0 ,NO NAME");
    files::WriteLinesAtomic("ZDR.BUL", top);
  };
  const auto listed = [] {
    const TopTenTable table = ParseTopTen(files::ReadLines("ZDR.BUL"));
    for (std::size_t p = 0; p < table.name.size(); ++p) {
      if (table.name[p] == "John Q Public") return table.score[p];
    }
    return -1;
  };
  const Call quitAtCalendar = Keys({"n", "q\r", "n"});
  {
    // A call before kept day 12 at 170 credits (killed outright, its total
    // entered nowhere): Q at the calendar enters the file's total.
    TempDir dir;
    prepare();
    RunCall(quitAtCalendar);
    EXPECT_EQ(listed(), 170);
  }
  {
    // Hand 13 settled for -10, then the line drops at hand 14's wager.
    TempDir dir;
    prepare();
    EXPECT_TRUE(RunCall({kKeys, "Enter Wager", 2, Turn::kHangup}).fired);
    EXPECT_EQ(Int16OfText(files::ReadLines("player1.dat")[47]), 160);
    EXPECT_EQ(listed(), 160);
    WriteDropFile("59");
    RunCall(quitAtCalendar);
    EXPECT_EQ(listed(), 160);
    EXPECT_FALSE(fs::exists("TESSLY.ERR")) << TempDir::Read("TESSLY.ERR");
  }
  {
    // Hand 13 settled for -10 and Q at hand 14; the caller leaves, and hangs
    // up while the top ten waits for another node.
    TempDir dir;
    prepare();
    const CallResult left = RunCall(
        {{"n", "12", "10\r", "\r", "q\r", "n"}, "play another day", 1, Turn::kHangupInLockWait});
    ASSERT_NE(left.sent.find(Terminal::kLockNotice), std::string::npos) << left.sent;
    EXPECT_EQ(listed(), 160);
  }
  {
    // Hand 13 settled for -10, then the line drops and the day's last save
    // fails: the settled hands are on disk, and their total still goes in.
    TempDir dir;
    prepare();
    EXPECT_TRUE(RunCall({kKeys, "Enter Wager", 2, Turn::kHangupSaveFails}).fired);
    EXPECT_EQ(Int16OfText(files::ReadLines("player1.dat")[47]), 160);
    EXPECT_EQ(listed(), 160);
  }
}

}  // namespace
}  // namespace zandor
