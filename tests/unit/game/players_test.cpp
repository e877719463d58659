/*
 * Checks how a caller's record, month and unfinished day are kept on disk between calls.
 * FindPlayer turns the caller's name into a record number in user.zdr; that number names the
 * player file, with four lines for each of 31 days, and the saved game of a chosen day. Reading
 * and restoring work from the hands played, so a damaged or missing file is judged against those
 * counts. EndOfGame writes the day back, and the last test runs the whole round from quitting a
 * hand to resuming it. Number and day have to be set before the files are read or written.
 */
#include "game/screens/game.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/screens/calendar.hpp"
#include "game/screens/hand_play.hpp"
#include "game/store/game_store.hpp"
#include "game/screens/top_ten_screen.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::ScratchDir;
using support::TempDir;

// The clock is not set here: the fakes start at 03-12-1994 14:05:09, which is the date of new
// claims and the stamp of log lines in these tests. The deck limit and starting credits are put in
// both settings and state, because the tests call parts of the game directly.
struct GameRig : support::FakePlatform {
  explicit GameRig(const std::string& directory) : door(platform, "", directory) {
    support::MakeRemoteAnsiCaller(door.caller);
    door.caller.minutesLeft = 60;
    door.caller.timeLeft = 3000;  // the status refresh counts from midnight here
    game.settings = {.deckLimit = 1, .startCredits = 100};
    game.state.deckLimit = 1;
    game.state.startCredits = 100;
  }
  std::string Row(int row) const { return console.Cells().RowText(row); }
  Door door;
  Game& game = door.game;
};

// A record has 30 bytes: 20 for the name and 10 for the date. "None" is padded to 20, and the
// eight characters of the empty date to 10.
const std::string kFree = "None                00/00/00  ";

// resize pads a short name and would cut a long one at 20. The default date differs from the
// clock's, so a record that was found can be told from one claimed during the test.
std::string Claimed(const std::string& name, const std::string& date = "01-02-1994") {
  std::string record = name;
  record.resize(20, ' ');
  return record + date;
}

// Caller n owns record n, so the number expected for a name can be read off the name.
std::string Register(int claimed, int free) {
  std::string bytes;
  for (int i = 1; i <= claimed; ++i) bytes += Claimed("CALLER " + std::to_string(i));
  for (int i = 0; i < free; ++i) bytes += kFree;
  return bytes;
}

TEST(UserFile, IsMadeWithFiftyFreeRecordsOnlyWhenMissing) {
  ScratchDir dir;
  GameRig rig(dir.path());
  EXPECT_TRUE(rig.game.store.CreateUserFile());
  EXPECT_EQ(dir.Read("user.zdr"), Register(0, 50));
  dir.Write("user.zdr", Register(3, 47));
  EXPECT_FALSE(rig.game.store.CreateUserFile());
  EXPECT_EQ(dir.Read("user.zdr"), Register(3, 47));
}

TEST(FindPlayer, FindsTheCallerOrClaimsTheFirstFreeRecord) {
  struct Case {
    std::string fullName;
    std::int16_t number;
    std::string record;  // what that record holds afterwards
  };
  // Names are stored and compared by their first 20 characters, so this caller must find record 5
  // again and not claim a new one.
  const std::string longName = "BARTHOLOMEW FITZGERALD JR";  // 25 characters
  const Case cases[] = {
      {"CALLER 2", 2, Claimed("CALLER 2")},
      {"JOHN SMITH", 3, Claimed("JOHN SMITH")},
      {"JOHN", 4, Claimed("JOHN", "03-12-1994")},
      {longName, 5, Claimed(longName.substr(0, 20))},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // Six records: two callers, JOHN SMITH at 3, a free one at 4, the long name at 5 and a free
    // one at 6. JOHN must not be taken for JOHN SMITH; he claims 4, the first free one.
    dir.Write("user.zdr", Register(2, 0) + Claimed("JOHN SMITH") + kFree +
                                   Claimed(longName.substr(0, 20)) + kFree);
    GameRig rig(dir.path());
    rig.door.caller.fullName = c.fullName;
    rig.game.FindPlayer();
    EXPECT_EQ(rig.game.state.playerNumber, c.number) << c.fullName;
    const std::string bytes = dir.Read("user.zdr");
    // Six records of 30 bytes: neither finding nor claiming a free record makes the file longer.
    ASSERT_EQ(bytes.size(), 180u);
    EXPECT_EQ(bytes.substr(30 * (c.number - 1), 30), c.record) << c.fullName;
  }
}

TEST(FindPlayer, OnlyARecordAsCreatedIsFree) {
  // Callers whose names begin with "None", or are "None", own their records.
  struct Case {
    std::string fullName;
    std::int16_t number;
    std::string record;
  };
  const Case cases[] = {
      {"Nonesuch Smith", 1, Claimed("Nonesuch Smith")},
      {"None", 2, Claimed("None")},
      {"NEW CALLER", 3, Claimed("NEW CALLER", "03-12-1994")},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // Record 2 differs from the free record 3 only in its date, so the name "None" alone does not
    // make a record free.
    const std::string before = Claimed("Nonesuch Smith") + Claimed("None") + kFree;
    dir.Write("user.zdr", before);
    GameRig rig(dir.path());
    rig.door.caller.fullName = c.fullName;
    rig.game.FindPlayer();
    EXPECT_EQ(rig.game.state.playerNumber, c.number) << c.fullName;
    const std::string after = dir.Read("user.zdr");
    ASSERT_EQ(after.size(), 90u);
    EXPECT_EQ(after.substr(0, 60), before.substr(0, 60)) << c.fullName;
    EXPECT_EQ(after.substr(30 * (c.number - 1), 30), c.record) << c.fullName;
  }

  // A caller called "None" claims a record once and keeps it.
  ScratchDir dir;
  dir.Write("user.zdr", kFree + kFree);
  // Each call gets its own rig, so what the second "None" finds can come only from the file. JOHN
  // then takes record 2, because record 1 is no longer free.
  for (const auto& [name, number] : {std::pair{"None", 1}, {"None", 1}, {"JOHN", 2}}) {
    GameRig rig(dir.path());
    rig.door.caller.fullName = name;
    rig.game.FindPlayer();
    EXPECT_EQ(rig.game.state.playerNumber, number) << name;
  }
  EXPECT_EQ(dir.Read("user.zdr"),
            Claimed("None", "03-12-1994") + Claimed("JOHN", "03-12-1994"));
}

TEST(FindPlayer, NewCallerGetsTheFirstFreeRecordAtOnce) {
  ScratchDir dir;
  dir.Write("user.zdr", Register(3, 47));
  GameRig rig(dir.path());
  rig.game.FindPlayer();
  EXPECT_EQ(rig.game.state.playerNumber, 4);
  // Record 4 starts at 30 * 3 = 90. The claim is on disk as soon as FindPlayer returns, before a
  // game is played.
  EXPECT_EQ(dir.Read("user.zdr").substr(90, 30), Claimed("JOHN Q PUBLIC", "03-12-1994"));
  EXPECT_EQ(PlayerFileName(4), "player4.dat");
  EXPECT_EQ(SavedGameFileName(4, 7), "SAVE4.7");
}

TEST(FindPlayer, AFullRegisterGrowsByOneRecordPerNewCaller) {
  ScratchDir dir;
  dir.Write("user.zdr", Register(50, 0));
  // The third call is the first caller again: he must get 51 back, not a third new record.
  for (const auto& [name, number] : {std::pair{"NEW ONE", 51}, {"NEW TWO", 52}, {"NEW ONE", 51}}) {
    GameRig rig(dir.path());
    rig.door.caller.fullName = name;
    rig.game.FindPlayer();
    EXPECT_EQ(rig.game.state.playerNumber, number) << name;
  }
  const std::string bytes = dir.Read("user.zdr");
  EXPECT_EQ(bytes,
            Register(50, 0) + Claimed("NEW ONE", "03-12-1994") + Claimed("NEW TWO", "03-12-1994"));
}

TEST(FindPlayer, NoRecordPastTheLargestPlayerNumberIsUsed) {
  ScratchDir dir;
  // Player numbers are 16-bit, so 32767 is the last usable one. The caller's own name stands at
  // record 32768 and a free record at 32769; both must be passed over, and the file must not grow
  // either.
  const std::string full = Register(32767, 0);
  dir.Write("user.zdr", full + Claimed("JOHN Q PUBLIC") + kFree);
  GameRig rig(dir.path());
  try {
    rig.game.FindPlayer();
    ADD_FAILURE() << "player number " << rig.game.state.playerNumber;
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, err::kOverflow);
  }
  EXPECT_EQ(files::FileSize(dir.Path("user.zdr")), static_cast<std::int64_t>(full.size()) + 60);
}

TEST(PlayerFile, ReadingDerivesTheDeckFromTheHandsPlayed) {
  ScratchDir dir;
  GameRig rig(dir.path());
  rig.game.state.playerNumber = 12;
  // A value no file holds, to show that reading a missing file leaves the table alone, while
  // reading a real one replaces day 1 with its zeros.
  rig.game.players.Day(1).dayCredits = 77;
  rig.game.ReadPlayerFile();  // no file: the table stays as it is
  EXPECT_EQ(rig.game.players.Day(1).dayCredits, 77);

  std::vector<std::string> lines(124, " 0 ");
  lines[8] = " 9 ";   // day 3's stored deck number is not used
  lines[9] = " 10 ";  // won
  lines[10] = " 5 ";  // lost
  lines[11] = " 120 ";
  files::WriteLinesAtomic(dir.Path("player12.dat"), lines);
  rig.game.ReadPlayerFile();
  const DayEntry& day3 = rig.game.players.Day(3);
  // A deck has 14 hands: 10 won and 5 lost make 15, and 15 / 14 + 1 = 2, whatever the stored 9
  // says. With no hands played the result is deck 1.
  EXPECT_EQ(day3.deckNumber, 2);
  EXPECT_EQ(day3.handsWon, 10);
  EXPECT_EQ(day3.handsLost, 5);
  EXPECT_EQ(day3.dayCredits, 120);
  EXPECT_EQ(rig.game.players.Day(1).deckNumber, 1);
  EXPECT_EQ(rig.game.players.Day(1).dayCredits, 0);
}

TEST(PlayerFile, ADamagedDayCountsAsPlayedOutAndTheOthersPlayOn) {
  // Every day: deck 1, 2 won, 1 lost, 50 credits; one deck a day.
  struct Case {
    const char* damage;
    std::size_t line;  // 0-based
    std::string text;
    int day;
    DayEntry expected;  // the damaged day as it now stands
  };
  // A damaged day keeps the figures that can be read and gets its hands lost raised until won and
  // lost make 14. With 2 won that is 12 lost; if the won count is unreadable it is 0 and 14.
  // Credits that do not fit become 0.
  const Case cases[] = {
      {"a negative count", 4 * 4 + 2, "-3 ", 5, {2, 2, 12, 50}},
      {"credits past 16 bits", 4 * 8 + 3, " 40000 ", 9, {2, 2, 12, 0}},
      {"a count that is no number", 4 * 19 + 1, " 7x ", 20, {2, 0, 14, 50}},
      {"a deck number that is no number", 4 * 2, "\x01\xfe", 3, {1, 2, 1, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    TempDir dir;
    GameRig rig(".");
    rig.game.state.playerNumber = 1;
    std::vector<std::string> lines;
    for (int d = 1; d <= 31; ++d) lines.insert(lines.end(), {" 1 ", " 2 ", " 1 ", " 50 "});
    lines[c.line] = c.text;
    files::WriteLinesAtomic("player1.dat", lines);
    // In the day 3 case the bad line is the stored deck number, which reading ignores, so nothing
    // is damaged and no log is expected.
    const bool damaged = c.day != 3;

    rig.game.ReadPlayerFile();
    for (int d = 1; d <= 31; ++d) {
      const DayEntry& day = rig.game.players.Day(d);
      const DayEntry expected = d == c.day ? c.expected : DayEntry{1, 2, 1, 50};
      EXPECT_EQ(std::vector<int>({day.deckNumber, day.handsWon, day.handsLost, day.dayCredits}),
                std::vector<int>({expected.deckNumber, expected.handsWon, expected.handsLost,
                                  expected.dayCredits}))
          << "day " << d;
    }
    // With 14 hands counted, the day stands at deck 2, past the limit of one deck, and shows as
    // finished. The undamaged day has 3 hands and can go on.
    EXPECT_EQ(DayMark(rig.game.players.Day(c.day), 1), damaged ? "X  " : "!  ");
    if (!damaged) {
      EXPECT_FALSE(std::filesystem::exists("TESSLY.ERR"));
      continue;
    }
    const std::vector<std::string> log = files::ReadLines("TESSLY.ERR");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Tessaly: WARNING player1.dat damaged, day " + std::to_string(c.day) +
                          " counted as played out ON 03-12-1994 AT 14:05:09");
    // Written back as it now reads: the next call plays on without a word.
    const std::string repaired = TempDir::Read("player1.dat");
    EXPECT_EQ(files::SplitLines(repaired).size(), 124u);
    // The second read must find a file that needs no repair: same bytes, and still one line in the
    // log.
    rig.game.ReadPlayerFile();
    EXPECT_EQ(TempDir::Read("player1.dat"), repaired);
    EXPECT_EQ(files::ReadLines("TESSLY.ERR").size(), 1u);
    EXPECT_EQ(rig.game.players.Day(c.day).HandsPlayed(), 14);
  }
}

TEST(PlayerFile, AFileCutShortKeepsItsWholeDaysAndWritesNothingBack) {
  // What a power cut leaves on a disk that ignored the syncs: the days past
  // the cut are gone, not played out. Every day: deck 1, 2 won, 1 lost, 50.
  struct Case {
    const char* cut;
    std::size_t bytes;  // of the whole file, which is 124 lines of 5 or 6 bytes
    int wholeDays;
    const char* warning;
  };
  const std::string whole = [] {
    std::string text;
    // Line ends included, a day takes 5 + 5 + 5 + 6 = 21 bytes, which the cuts below count in.
    for (int d = 1; d <= 31; ++d) text += " 1 \r\n 2 \r\n 1 \r\n 50 \r\n";
    return text;
  }();
  // A day counts when its four lines are complete. The last cut leaves day 13 with three lines and
  // " 50 " without its line end, 15 + 4 = 19 bytes, and that day is lost too.
  const Case cases[] = {
      {"empty", 0, 0, "days 1 to 31"},
      {"after day 30, in the middle of day 31's lines", 30 * 21 + 10, 30, "day 31"},
      {"in the middle of a figure", 12 * 21 + 19, 12, "days 13 to 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    TempDir dir;
    GameRig rig(".");
    rig.game.state.playerNumber = 1;
    const std::string debris = whole.substr(0, c.bytes);
    TempDir::Write("player1.dat", debris);

    rig.game.ReadPlayerFile();
    for (int d = 1; d <= 31; ++d) {
      const DayEntry& day = rig.game.players.Day(d);
      // Lost days read as deck 1 with nothing played and no credits, so they can be played again,
      // unlike a damaged day, which is closed.
      const DayEntry expected = d <= c.wholeDays ? DayEntry{1, 2, 1, 50} : DayEntry{1, 0, 0, 0};
      EXPECT_EQ(std::vector<int>({day.deckNumber, day.handsWon, day.handsLost, day.dayCredits}),
                std::vector<int>({expected.deckNumber, expected.handsWon, expected.handsLost,
                                  expected.dayCredits}))
          << "day " << d;
    }
    const std::vector<std::string> log = files::ReadLines("TESSLY.ERR");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::string("Tessaly: WARNING player1.dat damaged, cut short: ") +
                          c.warning + " counted as not played ON 03-12-1994 AT 14:05:09");
    // The file is left as it was found, where a damaged day is repaired on disk.
    EXPECT_EQ(TempDir::Read("player1.dat"), debris);
  }
}

TEST(SavedGame, TheDayGoesOnAfterItsLastHandPlayed) {
  struct Case {
    const char* name;
    DayEntry day;
    std::vector<std::string> saved;  // empty: no saved game
    std::int16_t hand;               // 0: nothing restored
    int seenUpTo;                    // positions 1..seenUpTo seen, no other
    bool warned;
  };
  const auto save = [](const std::string& hand, int seen, const std::string& mark = " 1 ") {
    // A saved game has 53 lines: the hand number, then one mark for each of the 52 card positions,
    // with position i on line i.
    std::vector<std::string> lines(53, " 0 ");
    lines[0] = hand;
    for (int i = 1; i <= seen; ++i) lines[static_cast<std::size_t>(i)] = mark;
    return lines;
  };
  // The hand is the one after those played in the current deck: 3 won and 1 lost give hand 5. Each
  // hand uses three cards, so four settled hands have shown 12, and the two outer cards of hand 5
  // make 14. Marks that do not fit the hand are dropped for these 12. A warning is due only when
  // the file itself is bad, not when it is missing or behind.
  const Case cases[] = {
      {"a quit at hand 5", {1, 3, 1, 130}, save(" 5 ", 14), 5, 14, false},
      {"a hang-up after hand 4 settled", {1, 3, 1, 130}, save(" 4 ", 12), 5, 12, false},
      {"saved game lost", {1, 3, 1, 130}, {}, 5, 12, false},
      {"the marks of the deck just finished", {2, 9, 5, 80}, save(" 14 ", 42), 1, 0, false},
      {"marks past the hand", {1, 3, 1, 130}, save(" 5 ", 30), 5, 12, false},
      {"a mark that is no mark", {1, 3, 1, 130}, save(" 5 ", 14, " 7 "), 5, 12, true},
      {"cut short", {1, 3, 1, 130}, std::vector<std::string>(20, " 1 "), 5, 12, true},
      {"a day with no hand played", {1, 0, 0, 130}, save(" 5 ", 14), 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    GameRig rig(".");
    GameState& s = rig.game.state;
    s.playerNumber = 12;
    s.chosenDay = 7;
    rig.game.players.Day(7) = c.day;
    // The game spells this name SAVE12.7. The cases that restore 14 marks show that a file in
    // small letters is found as well.
    if (!c.saved.empty()) files::WriteLinesAtomic("save12.7", c.saved);
    LoadSavedGame(rig.game.store, rig.game.state, rig.game.players.days);
    EXPECT_EQ(s.handNumber, c.hand);
    if (c.hand != 0) {
      EXPECT_EQ(s.currentDeck, c.day.deckNumber);
      EXPECT_EQ(s.currentWon, c.day.handsWon);
      EXPECT_EQ(s.currentLost, c.day.handsLost);
      EXPECT_EQ(s.credits, c.day.dayCredits);
    }
    for (int p = 1; p <= 52; ++p) {
      EXPECT_EQ(s.cardSeen[static_cast<std::size_t>(p - 1)], p <= c.seenUpTo ? 1 : 0) << p;
    }
    EXPECT_EQ(std::filesystem::exists("save12.7"), !c.saved.empty()) << "kept";
    EXPECT_EQ(std::filesystem::exists("TESSLY.ERR"), c.warned);
  }
}

TEST(PlayerName, ControlBytesInANameNeverReachTheSharedFiles) {
  ScratchDir dir;
  GameRig rig(dir.path());
  rig.door.caller.fullName = "EVIL\x1b[2J\aNAME";
  ASSERT_TRUE(rig.game.store.CreateUserFile());
  // Fifty empty daily records of 22 bytes: a name of 20 and a 16-bit score.
  dir.Write("score.fil", std::string(22 * 50, '\0'));
  rig.game.FindPlayer();
  EXPECT_EQ(dir.Read("user.zdr").substr(0, 20), "EVIL [2J NAME       ");
  GameState& s = rig.game.state;
  s.chosenDay = 3;
  s.currentDeck = 1;
  s.currentWon = 1;
  s.credits = 150;
  // Answers the question EndOfGame ends with; it is typed first because the call waits for it.
  rig.link.Type("n");
  EXPECT_FALSE(rig.game.EndOfGame(true));
  // EndOfGame has to come first, since it works out the month total that is entered here.
  rig.game.EnterTopTen(s.monthTotal);

  files::RecordFile score(dir.Path("score.fil"), 22, false);
  EXPECT_EQ(score.Read(3).GetText(0, 20), "EVIL [2J NAME       ");
  for (const char* name : {"user.zdr", "ZDR.BUL", "ZDR.BLT"}) {
    const std::string bytes = dir.Read(name);
    EXPECT_EQ(bytes.find_first_of("\x1b\a"), std::string::npos) << name;
  }
  // This file is checked for the caller's sequence rather than for each escape byte, as the others
  // are.
  EXPECT_EQ(dir.Read("ZDRG.BLT").find("\x1b[2J"), std::string::npos);
  // The caller's own screen never got the sequence either.
  EXPECT_EQ(rig.link.SentText().find("\x1b[2J\a"), std::string::npos);
}

// The caller owns record 12 behind eleven others, and day 3 already holds 120 credits, so a test
// can see that a day's end adds to the month and leaves other days as they were.
class EndOfGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("user.zdr", Register(11, 0) + Claimed("JOHN Q PUBLIC") + kFree);
    dir.Write("score.fil", std::string(22 * 50, '\0'));
    rig.game.FindPlayer();
    ASSERT_EQ(rig.game.state.playerNumber, 12);
    rig.game.players.Day(3) = {1, 10, 4, 120};
  }
  // The day's game as PlayDeck leaves it: quit at the wager of hand 5.
  void QuitAtHandFive(GameState& s) {
    s.chosenDay = 7;
    s.currentDeck = 1;
    s.currentWon = 3;
    s.currentLost = 1;
    s.handNumber = 5;
    s.credits = 340;
    // Three cards for each of the four settled hands and the two outer cards of the fifth: 4 * 3 +
    // 2 = 14.
    for (int i = 0; i < 14; ++i) s.cardSeen[static_cast<std::size_t>(i)] = 1;
  }
  ScratchDir dir;
  GameRig rig{dir.path()};
};

TEST_F(EndOfGameTest, SavesTheDayAndAsksUntilYOrN) {
  GameState& s = rig.game.state;
  QuitAtHandFive(s);
  // The x and Enter are not answers, so the question has to stay until the y.
  rig.link.Type("x\ry");
  EXPECT_TRUE(rig.game.EndOfGame(true));

  // Day 3's 120 and the 340 of the day just played.
  EXPECT_EQ(s.monthTotal, 460);
  const std::vector<std::string> player = files::ReadLines(dir.Path("player12.dat"));
  ASSERT_EQ(player.size(), 124u);
  EXPECT_EQ(player[8] + player[9] + player[10] + player[11], " 1  10  4  120 ");
  EXPECT_EQ(player[24] + player[25] + player[26] + player[27], " 1  3  1  340 ");
  EXPECT_EQ(player[0] + player[123], " 0  0 ");
  const std::vector<std::string> saved = files::ReadLines(dir.Path("SAVE12.7"));
  ASSERT_EQ(saved.size(), 53u);
  EXPECT_EQ(saved[0], " 5 ");
  EXPECT_EQ(saved[14] + saved[15], " 1  0 ");
  // The daily high went to the day played.
  files::RecordFile score(dir.Path("score.fil"), 22, false);
  EXPECT_EQ(score.Read(7).GetText(0, 20), "JOHN Q PUBLIC       ");
  EXPECT_EQ(score.Read(7).GetInt16(20), 340);
  // The register keeps its bytes.
  EXPECT_EQ(dir.Read("user.zdr").substr(330, 30), Claimed("JOHN Q PUBLIC"));
  // Y starts the next game afresh.
  EXPECT_EQ(s.handNumber + s.currentWon + s.currentLost + s.currentDeck + s.cardSeen[0], 0);
  EXPECT_NE(rig.console.Cells().RowText(22).find("Do you wish to play another day? (Y/N)"),
            std::string::npos);
}

TEST_F(EndOfGameTest, ADayPlayedOutLeavesNoSavedGame) {
  struct Case {
    std::int16_t won, lost, credits;
  };
  // All 14 hands of the only deck; all credits lost at hand 5.
  for (const Case& c : {Case{9, 5, 340}, Case{0, 5, 0}}) {
    GameState& s = rig.game.state;
    QuitAtHandFive(s);
    s.currentWon = c.won;
    s.currentLost = c.lost;
    s.credits = c.credits;
    // A saved game is put there first, so that its absence afterwards means it was removed and not
    // just never written.
    files::WriteLinesAtomic(dir.Path("SAVE12.7"), std::vector<std::string>(53, " 1 "));
    rig.link.Type("n");
    EXPECT_FALSE(rig.game.EndOfGame(true));
    EXPECT_FALSE(files::Exists(dir.Path("SAVE12.7"))) << c.credits;
    EXPECT_EQ(s.currentWon, c.won) << "N keeps the state";
    EXPECT_EQ(files::ReadLines(dir.Path("player12.dat"))[27], files::PrintNumber(c.credits));
  }
}

TEST_F(EndOfGameTest, WithoutADayOnlyThePlayerFileIsWritten) {
  rig.link.Type("N");
  EXPECT_FALSE(rig.game.EndOfGame(false));
  // No day was played, so the month holds just day 3's 120.
  EXPECT_EQ(rig.game.state.monthTotal, 120);
  EXPECT_EQ(files::ReadLines(dir.Path("player12.dat")).size(), 124u);
  EXPECT_FALSE(files::Exists(dir.Path("SAVE12.0")));
  EXPECT_EQ(dir.Read("score.fil"), std::string(22 * 50, '\0'));
}

// What the caller sees of a hand: both outer cards, the hand line and the odds.
std::string HandOnScreen(const ScreenCells& cells) {
  std::string seen;
  for (int row = 2; row <= 12; ++row)
    seen += cells.Text(row, 1, 13) + cells.Text(row, 33, 13) + "\n";
  return seen + cells.Text(6, 66, 8) + "\n" + cells.Text(21, 1, 40);
}

TEST(SavedGame, AQuitAtHandFiveResumesAtHandFiveWithTheSameCards) {
  ScratchDir dir;
  std::filesystem::copy(ZANDOR_ASSETS_DIR, dir.path(), std::filesystem::copy_options::recursive);
  // A fixed deck for day 12, so that both visits deal from the same cards.
  std::filesystem::copy_file(std::string(ZANDOR_FIXTURES_DIR) + "/game/call/deck12.1", dir.Path("deck12.1"));
  GameRig rig(dir.path());
  Game& game = rig.game;
  ASSERT_TRUE(game.store.CreateUserFile());
  game.store.CreateScoreTable();
  game.FindPlayer();
  game.ComputeDateValues();  // the 12th

  game.ShowCalendar();
  // Enter alone picks today's day, the 12th.
  rig.link.Type("\r");
  ASSERT_EQ(SelectDay(game.term(), game.state, game.players.days), DayChoice::kDayChosen);
  rig.link.Type("0\r\r0\r\r0\r\r0\r\rq\r");  // four hands for nothing, Q at the fifth
  {
    DayTable table = game.Table();
    PlayDeck(table, PrepareDeck(table));
  }
  const std::string before = HandOnScreen(rig.console.Cells());
  // A copy, because answering Y clears the hand, the counts and the marks in game.state.
  const GameState quit = game.state;
  ASSERT_EQ(quit.handNumber, 5);
  EXPECT_NE(before.find(" 5 of 14"), std::string::npos) << before;

  rig.link.Type("y");
  ASSERT_TRUE(game.EndOfGame(true));
  game.ShowCalendar();
  // Day 12 is at row 9 from column 40, which is offset 39 in the row's text.
  EXPECT_EQ(rig.Row(9).substr(39, 6), "12:!  ") << "day 12 is not finished";
  rig.link.Type("12");
  ASSERT_EQ(SelectDay(game.term(), game.state, game.players.days), DayChoice::kDayChosen);
  // Q at once: the resumed hand is drawn and left without a wager, so cards, credits and marks
  // must equal those of the first visit.
  rig.link.Type("q\r");
  {
    DayTable table = game.Table();
    PlayDeck(table, PrepareDeck(table));
  }

  EXPECT_EQ(HandOnScreen(rig.console.Cells()), before);
  EXPECT_EQ(game.state.handNumber, 5);
  EXPECT_EQ(game.state.currentWon + game.state.currentLost, 4);
  EXPECT_EQ(game.state.credits, quit.credits);
  EXPECT_EQ(game.state.cardSeen, quit.cardSeen);
  EXPECT_TRUE(files::Exists(dir.Path("SAVE1.12"))) << "kept until the day is over";
}

}  // namespace
}  // namespace zandor
