#include "game/screens/hand_play.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::ScratchDir;

// Card codes by name, for readable decks.
constexpr int kTwoClubs = 1, kThreeClubs = 5, kFiveClubs = 13, kFiveDiamonds = 14, kFiveSpades = 16,
              kSixClubs = 17, kSevenHearts = 23, kNineDiamonds = 30, kNineHearts = 31,
              kJackSpades = 40, kAceSpades = 52;

int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// Day 7 of July on a door on fakes, its first deck in deck7.1: the codes
// given first, then the rest in ascending order.
struct PlayRig {
  explicit PlayRig(const std::vector<int>& first, std::int16_t credits = 100) {
    std::filesystem::copy_file(std::string(ZANDOR_ASSETS_DIR) + "/play.ans", dir.Path("play.ans"));
    support::MakeRemoteAnsiCaller(door.caller);
    // Called in at 14:05, the fake clock's start, with an hour left.
    door.caller.startMinute = door.caller.logonMinute = 14 * 60 + 5;
    door.caller.minutesLeft = 60;
    GameState& s = door.game.state;
    s.chosenDay = 7;
    s.monthName = "July";
    s.deckLimit = 1;
    s.currentDeck = 1;
    s.credits = credits;
    s.playerNumber = 3;
    door.game.champions.championName[7] = "None                ";
    WriteDeck(1, first);
  }
  void WriteDeck(int deckNumber, const std::vector<int>& first) {
    DeckTables deck;
    std::vector<int> codes = first;
    for (int c = 1; c <= kDeckSize; ++c) {
      if (std::find(first.begin(), first.end(), c) == first.end()) codes.push_back(c);
    }
    for (int i = 0; i < kDeckSize; ++i) {
      deck.deckCard[i] = static_cast<std::int16_t>(codes[i]);
      deck.cardSuit[i] = static_cast<std::int16_t>(CardSuit(codes[i]));
      deck.cardName[i] = CardName(codes[i]);
    }
    files::WriteFileAtomic(dir.Path(DeckFileName(7, deckNumber)), DeckFileText(deck));
  }
  // Plays with the caller's keys typed ahead; false when the door ended
  // instead (the keys ran out and the idle watch stopped the call), with the
  // screen it ended on on stderr.
  bool Play(std::string_view keys, int firstPosition = 0) {
    fake.link.Type(keys);
    try {
      DayTable table = game().Table();
      const int p = PrepareDeck(table);
      PlayDeck(table, firstPosition != 0 ? firstPosition : p);
      return true;
    } catch (const DoorEnd&) {
      std::string screen;
      for (int row = 1; row <= 25; ++row) screen += fake.console.Cells().RowText(row) + "\n";
      std::cerr << screen;
      return false;
    }
  }
  Game& game() { return door.game; }
  GameState& state() { return door.game.state; }
  const ScreenCells& screen() const { return fake.console.Cells(); }
  std::string sent() const { return fake.link.SentText(); }
  // The caller's screen just before the first send that holds marker.
  ScreenCells ScreenBefore(std::string_view marker) const {
    ScreenCells cells;
    for (const std::string& send : fake.link.Sends()) {
      if (send.find(marker) != std::string::npos) break;
      cells.Feed(send);
    }
    return cells;
  }

  ScratchDir dir;
  FakePlatform fake;
  Door door{fake.platform, "door.cfg", dir.path()};
};

// The play screen file as the door sends it whole: its lines joined.
std::string PlayScreenAsSent() {
  std::string whole;
  for (const std::string& line : files::ReadLines(std::string(ZANDOR_ASSETS_DIR) + "/play.ans")) {
    whole += line;
  }
  return whole;
}

TEST(PlayScreen, LeavesTheDoorsFieldsFreeOnMagenta) {
  ScreenCells s;
  s.Feed(PlayScreenAsSent());
  struct Field {
    int row, col, width;
  };
  std::vector<Field> fields = {{2, 57, 22}, {3, 61, 12}, {5, 66, 7},   {6, 66, 8},  {7, 66, 8},
                               {8, 66, 2},  {9, 66, 2},  {11, 57, 20}, {12, 60, 6}, {13, 60, 10}};
  for (int row = 2; row <= 12; ++row) {
    for (int col : {1, 17, 33}) fields.push_back({row, col, 13});
  }
  for (int row = 19; row <= 22; ++row) fields.push_back({row, 1, 79});
  for (const Field& f : fields) {
    EXPECT_EQ(s.Text(f.row, f.col, f.width), std::string(f.width, ' '))
        << "row " << f.row << " column " << f.col;
  }
  for (int row = 1; row <= 22; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(s.Background(row, col), 5) << "row " << row << " column " << col;
    }
  }
  EXPECT_EQ(s.RowText(23), std::string(80, ' '));
  EXPECT_EQ(PlayScreenAsSent().find('\x1a'), std::string::npos);
}

TEST(HandPlay, ShowsOddsInGreenAndPayoffInBlack) {
  PlayRig rig({kFiveClubs, kSixClubs, kAceSpades});
  ASSERT_TRUE(rig.Play("Q\r"));
  const ScreenCells& s = rig.screen();
  EXPECT_EQ(s.Text(21, 1, 35), "Odds: 3 out of  50  Payoff: 16: 1  ");
  EXPECT_EQ(s.Foreground(21, 1), 10);
  EXPECT_EQ(s.Foreground(21, 18), 10);
  EXPECT_EQ(s.Foreground(21, 21), 0);
  EXPECT_EQ(s.Background(21, 20), 5);
  EXPECT_EQ(s.Text(22, 1, 21), "Enter Wager (0- 100):");
  EXPECT_EQ(s.Foreground(22, 1), 14);
  // Q leaves before the third card.
  EXPECT_EQ(rig.state().cardSeen[2], 0);
  EXPECT_EQ(rig.state().cardSeen[0] + rig.state().cardSeen[1], 2);
  EXPECT_EQ(rig.state().credits, 100);
  EXPECT_EQ(rig.state().handNumber, 1);
  EXPECT_EQ(s.Text(6, 66, 8), " 1 of 14");
  EXPECT_EQ(s.Text(7, 66, 7), " 1 of 1");
}

TEST(HandPlay, NoWinningCardLosesEveryThirdCardAndAZeroWagerCostsNothing) {
  PlayRig rig({kFiveSpades, kSixClubs, kFiveDiamonds});
  ASSERT_TRUE(rig.Play("0\r\rQ\r"));
  EXPECT_NE(rig.sent().find("Payoff:"), std::string::npos);
  EXPECT_EQ(rig.state().credits, 100);
  EXPECT_EQ(rig.state().currentLost, 1);
  EXPECT_EQ(rig.state().currentWon, 0);
  EXPECT_EQ(rig.state().handNumber, 2);
}

TEST(HandPlay, ThirdCardOfAnOuterValueWinsOrLosesBySuit) {
  // The higher card first: the hand puts the lower one on the left.
  PlayRig rig({kNineHearts, kFiveClubs, kFiveDiamonds, kTwoClubs, kThreeClubs, kAceSpades});
  ASSERT_TRUE(rig.Play("3\r\rQ\r"));
  EXPECT_EQ(rig.game().deck.deckCard[0], kFiveClubs);
  EXPECT_EQ(rig.game().deck.cardName[0], "5\x05");
  EXPECT_EQ(rig.game().deck.deckCard[1], kNineHearts);
  EXPECT_EQ(rig.state().credits, 106);  // 3 at 50 \ 17 = 2
  EXPECT_EQ(rig.state().currentWon, 1);
  const ScreenCells s = rig.ScreenBefore("Press (");
  EXPECT_EQ(s.Text(19, 1, 20), "You win 6 credits!  ");
  EXPECT_EQ(s.Foreground(19, 1), 15);
  EXPECT_EQ(s.Foreground(19, 9), 1);
  EXPECT_EQ(s.Text(20, 1, 40), "5\x04 is greater than 5\x05 and less than 9\x03. ");
  EXPECT_EQ(s.Foreground(20, 1), 12);   // the third card
  EXPECT_EQ(s.Foreground(20, 4), 15);   // "is greater than"
  EXPECT_EQ(s.Foreground(20, 20), 0);   // the low card
  EXPECT_EQ(s.Foreground(20, 37), 4);   // the high card, in the darker red
  EXPECT_EQ(s.Text(5, 21, 1), "\x04");  // the third card's face in slot 2
  EXPECT_EQ(s.Foreground(5, 21), 4);
  // Then the panel: credits from column 66, hands won.
  EXPECT_EQ(s.Text(5, 66, 6), " 106  ");
  EXPECT_EQ(s.Text(8, 66, 2), " 1");
}

TEST(HandPlay, LossesNameTheCardThatWasPassed) {
  struct Case {
    std::vector<int> deck;
    std::string line;
  };
  const Case cases[] = {
      {{kFiveDiamonds, kNineHearts, kFiveClubs}, "5\x05 is less than 5\x04."},
      {{kFiveClubs, kNineDiamonds, kNineHearts}, "9\x03 is greater than 9\x04."},
      {{kFiveClubs, kJackSpades, kAceSpades}, "A\x06 is greater than J\x06."},
  };
  for (const Case& c : cases) {
    PlayRig rig(c.deck);
    ASSERT_TRUE(rig.Play("7\r\rQ\r"));
    const ScreenCells s = rig.ScreenBefore("Press (");
    EXPECT_EQ(s.Text(19, 1, 11), "You lose!  ");
    EXPECT_EQ(s.Foreground(19, 1), 7);
    EXPECT_EQ(s.Text(20, 1, static_cast<int>(c.line.size())), c.line);
    EXPECT_EQ(rig.state().credits, 93);
    EXPECT_EQ(rig.state().currentLost, 1);
  }
}

TEST(HandPlay, WinOfThreeAtPayoffFour) {
  // Hand 3 of a deck whose first two hands showed six cards between 5C and 9D.
  PlayRig rig({15, 18, 16, 19, 20, 21, kFiveClubs, kNineDiamonds, kSevenHearts});
  for (int p = 0; p < 6; ++p) rig.state().cardSeen[p] = 1;
  ASSERT_TRUE(rig.Play("3\r\rQ\r", 7));
  EXPECT_EQ(rig.state().credits, 112);
  const ScreenCells s = rig.ScreenBefore("Press (");
  EXPECT_EQ(s.Text(21, 1, 33), "Odds: 10 out of  44  Payoff: 4: 1");
  EXPECT_EQ(s.Text(19, 1, 19), "You win 12 credits!");
  EXPECT_EQ(s.Text(20, 1, 40), "7\x03 is greater than 5\x05 and less than 9\x04. ");
  // After the pause rows 19 and 20 are blanked and the middle card cleared.
  const ScreenCells& after = rig.screen();
  EXPECT_EQ(after.Text(19, 1, 27), std::string(27, ' '));
  EXPECT_EQ(after.Text(20, 1, 45), std::string(45, ' '));
  EXPECT_EQ(after.Text(7, 17, 13), std::string(13, ' '));
}

TEST(HandPlay, WagerAnswers) {
  struct Case {
    std::string keys;
    int credits;      // after the day's game
    int handsPlayed;  // third cards shown
    int prompts;      // wager questions asked
    bool maximumShown;
  };
  // Every third card of this deck loses: a wager shows in the credits.
  const Case cases[] = {
      {"Q\r", 100, 0, 1, false},
      {"q\r", 100, 0, 1, false},
      {"Quit\r\rQ\r", 100, 1, 2, false},
      {"\r\rQ\r", 100, 1, 2, false},
      {"-5\rQ\r", 100, 0, 2, false},
      {"101\r\rQ\r", 100, 0, 2, true},
      {"99999999999999999999\r\rQ\r", 100, 0, 2, true},
      {"2.5\r\rQ\r", 98, 1, 2, false},  // halves round to the even neighbour
      {"3.5\r\rQ\r", 96, 1, 2, false},
      {"100\r", 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    PlayRig rig({kFiveClubs, kSixClubs, kAceSpades, kTwoClubs, kThreeClubs, kJackSpades});
    ASSERT_TRUE(rig.Play(c.keys)) << c.keys;
    EXPECT_EQ(rig.state().credits, c.credits) << c.keys;
    EXPECT_EQ(rig.state().currentLost, c.handsPlayed) << c.keys;
    EXPECT_EQ(Count(rig.sent(), "Enter Wager (0-"), c.prompts) << c.keys;
    EXPECT_EQ(Count(rig.sent(), "Your maximum bet is: 100"), c.maximumShown ? 1 : 0) << c.keys;
  }
}

// A wager nobody finished in time is asked again on a blank row: what was
// typed before the time ran out is not left behind the new prompt.
TEST(HandPlay, AWagerAskedAgainAfterItsTimeStartsOnABlankRow) {
  PlayRig rig({kFiveClubs, kSixClubs, kAceSpades});
  rig.fake.link.TypeAfter(1000, "12");
  rig.fake.link.TypeAfter(185 * 1000, "Q\r");
  ASSERT_TRUE(rig.Play(""));
  ScreenCells atSecondPrompt;
  int prompts = 0;
  for (const std::string& send : rig.fake.link.Sends()) {
    atSecondPrompt.Feed(send);
    if (send.find("Enter Wager (0-") != std::string::npos && ++prompts == 2) break;
  }
  ASSERT_EQ(prompts, 2);
  EXPECT_EQ(atSecondPrompt.Text(22, 1, 24), "Enter Wager (0- 100):   ");
}

TEST(HandPlay, LossToZeroEndsAtOnce) {
  PlayRig rig({kFiveClubs, kSixClubs, kAceSpades}, 10);
  ASSERT_TRUE(rig.Play("10\r"));
  EXPECT_EQ(rig.state().credits, 0);
  EXPECT_EQ(rig.state().currentLost, 1);
  EXPECT_EQ(Count(rig.sent(), "Press ("), 0);
  const ScreenCells& s = rig.screen();
  EXPECT_EQ(s.Text(19, 1, 9), "You lose!");
  EXPECT_EQ(s.Text(20, 1, 22), "A\x06 is greater than 6\x05.");
  // The panel shows the day as it ended, beside "play another day?".
  EXPECT_EQ(s.Text(5, 66, 7), " 0     ");
  EXPECT_EQ(s.Text(9, 66, 2), " 1");
}

TEST(HandPlay, CreditsStopAtTheTopOfTheirField) {
  PlayRig rig({kFiveClubs, kSixClubs, kFiveDiamonds, kTwoClubs, kThreeClubs, kJackSpades}, 30000);
  ASSERT_TRUE(rig.Play("30000\r\rQ\r"));
  EXPECT_EQ(rig.state().credits, 32767);
  EXPECT_EQ(rig.ScreenBefore("Press (").Text(19, 1, 22), "You win 2767 credits! ");
  // Drawn and updated in the same place: no digit of the first drawing is
  // left beside the update.
  EXPECT_EQ(rig.ScreenBefore("Enter Wager").Text(5, 66, 7), " 30000 ");
  EXPECT_EQ(rig.ScreenBefore("Press (").Text(5, 66, 7), " 32767 ");
  EXPECT_NE(rig.sent().find("Enter Wager (0- 32767):"), std::string::npos);

  PlayRig top({kFiveClubs, kSixClubs, kFiveDiamonds, kTwoClubs, kThreeClubs, kJackSpades}, 32767);
  ASSERT_TRUE(top.Play("1\r\rQ\r"));
  EXPECT_EQ(top.state().credits, 32767);
  EXPECT_EQ(top.state().currentWon, 1);
}

TEST(HandPlay, SidePanelFollowsTheDaysHighScore) {
  struct Case {
    std::string keys;
    std::string holder, score, newHigh, won, lost;
  };
  // The day's high is 500; the caller starts with 480, wins 40 at the first
  // hand (payoff 2) and loses 30 at the second.
  // The holder's name takes its whole field: no tail of the other name stays.
  const Case cases[] = {
      {"Q\r", "Alexandra Montgomery", "   500", "          ", "23", " 7"},
      {"20\r\rQ\r", "John Q Public       ", "   520", "New High! ", "24", " 7"},
      {"20\r\r30\r\rQ\r", "Alexandra Montgomery", "   500", "          ", "24", " 8"},
  };
  for (const Case& c : cases) {
    PlayRig rig({kFiveClubs, kNineHearts, kFiveDiamonds, kTwoClubs, kThreeClubs, kAceSpades}, 480);
    rig.game().champions.championName[7] = "ALEXANDRA MONTGOMERY";
    rig.game().champions.championScore[7] = 500;
    rig.state().currentWon = 123;  // only the last two digits fit
    rig.state().currentLost = 7;
    ASSERT_TRUE(rig.Play(c.keys, 1)) << c.keys;
    const ScreenCells& s = rig.screen();
    EXPECT_EQ(s.Text(11, 57, static_cast<int>(c.holder.size())), c.holder) << c.keys;
    EXPECT_EQ(s.Text(12, 60, 6), c.score) << c.keys;
    EXPECT_EQ(s.Text(13, 60, 10), c.newHigh) << c.keys;
    if (c.newHigh[0] == 'N') {
      EXPECT_EQ(s.Foreground(13, 60), 0);  // black on the magenta
      EXPECT_EQ(s.Background(13, 60), 5);
    }
    EXPECT_EQ(s.Text(2, 57, 13), "John Q Public");
    EXPECT_EQ(s.Text(3, 61, 7), " 7 July");
    EXPECT_EQ(s.Text(8, 66, 2), c.won) << c.keys;
    EXPECT_EQ(s.Text(9, 66, 2), c.lost) << c.keys;
  }
}

TEST(HandPlay, ALongNameStaysInsideThePanel) {
  PlayRig rig({kFiveClubs, kNineHearts, kFiveDiamonds}, 480);
  rig.door.caller.fullName = "BARTHOLOMEW ALEXANDERS KING";  // 27 characters
  ASSERT_TRUE(rig.Play("20\r\rQ\r", 1));  // a new high puts the name in row 11 too
  const ScreenCells& s = rig.screen();
  for (int row : {2, 11}) {
    // The name as the register keeps it, 20 columns; the panel has 21.
    EXPECT_EQ(s.Text(row, 57, 22), "Bartholomew Alexande  ") << row;
    EXPECT_EQ(s.Text(row, 79, 1), "\xBA") << row;  // the border is still there
  }
  EXPECT_EQ(s.Text(3, 61, 7), " 7 July");
  EXPECT_EQ(s.Text(12, 60, 6), "   520");
}

TEST(HandPlay, EndOfDeckShufflesTheNextOrEndsTheDay) {
  struct Case {
    std::int16_t currentDeck, deckLimit;
    bool nextDeck;
  };
  const Case cases[] = {{1, 2, true}, {2, 2, false}, {3, 2, false}, {1, 1, false}};
  for (const Case& c : cases) {
    PlayRig rig({});
    rig.state().currentDeck = c.currentDeck;
    rig.state().deckLimit = c.deckLimit;
    rig.WriteDeck(c.currentDeck, {});
    const std::string keys = c.nextDeck ? "0\r\r\rQ\r" : "0\r\r";
    ASSERT_TRUE(rig.Play(keys, 40)) << c.currentDeck;
    EXPECT_EQ(rig.state().currentDeck, c.nextDeck ? c.currentDeck + 1 : c.currentDeck);
    EXPECT_EQ(Count(rig.sent(), "Shuffling a new Deck..."), c.nextDeck ? 1 : 0);
    EXPECT_EQ(Count(rig.sent(), PlayScreenAsSent()), 1);
    if (!c.nextDeck) continue;
    EXPECT_TRUE(rig.dir.Has("deck7.2"));
    const ScreenCells& s = rig.screen();
    EXPECT_EQ(s.Text(7, 66, 7), " 2 of 2");
    EXPECT_EQ(s.Text(6, 66, 8), " 1 of 14");
    int seen = 0;
    for (std::int16_t v : rig.state().cardSeen) seen += v;
    EXPECT_EQ(seen, 2);  // the new deck's first two cards only
    EXPECT_EQ(rig.state().cardSeen[0] + rig.state().cardSeen[1], 2);
  }
}

}  // namespace
}  // namespace zandor
