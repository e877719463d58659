#include "game/screens/calendar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "platform/screen_cells.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::ScratchDir;

struct GameRig : support::FakePlatform {
  explicit GameRig(const std::string& directory,
                   LocalTime date = LocalTime{1994, 3, 12, 14, 5, 9, 0})
      : door(platform, "", directory) {
    clock.Set(date);
    support::MakeRemoteAnsiCaller(door.caller);
    door.caller.minutesLeft = 60;
    door.caller.timeLeft = 3000;  // the status refresh counts from midnight here
    game.settings = {.deckLimit = 1, .startCredits = 100};
    game.state.playerNumber = 1;
    game.state.monthName = "March";
    game.ComputeDateValues();
  }
  std::string Row(int row) const { return console.Cells().RowText(row); }
  Door door;
  Game& game = door.game;
};

// score.fil with its first days as given and the rest empty.
void WriteScores(const ScratchDir& dir,
                 const std::vector<std::pair<std::string, std::int16_t>>& days) {
  files::RecordFile file(dir.Path("score.fil"), 22);
  for (int d = 1; d <= 50; ++d) {
    files::Record record(22);
    const bool given = d <= static_cast<int>(days.size());
    record.PutText(0, 20, given ? days[static_cast<std::size_t>(d - 1)].first : "None");
    record.PutInt16(20, given ? days[static_cast<std::size_t>(d - 1)].second : 0);
    file.Write(d, record);
  }
}

std::string Cell(int d, const std::string& mark = ".  ", const std::string& name = "None",
                 const std::string& score = "0") {
  std::string text = (d < 10 ? " " : "") + std::to_string(d) + ":" + mark + name;
  text.resize(26, ' ');
  return text + std::string(8 - score.size(), ' ') + score;
}

std::string Line(std::string text) {
  text.resize(80, ' ');
  return text;
}

std::string Row(const std::string& left, const std::string& right = "") {
  std::string row = left;
  row.resize(39, ' ');
  row += right;
  row.resize(80, ' ');
  return row;
}

TEST(Calendar, ShowsEveryDayOfTheMonthAndNoMore) {
  struct Case {
    LocalTime date;
    std::string row17, row18, row19;
  };
  const std::string blank(80, ' ');
  const Case cases[] = {
      {{1994, 1, 5}, Row(Cell(27), Cell(28)), Row(Cell(29), Cell(30)), Row(Cell(31))},
      {{1994, 6, 5}, Row(Cell(27), Cell(28)), Row(Cell(29), Cell(30)), blank},
      {{1996, 2, 5}, Row(Cell(27), Cell(28)), Row(Cell(29)), blank},
      {{1994, 2, 5}, Row(Cell(27), Cell(28)), blank, blank},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteScores(dir, {});
    GameRig rig(dir.path(), c.date);
    rig.game.ShowCalendar();
    EXPECT_EQ(rig.Row(17), c.row17) << c.date.month;
    EXPECT_EQ(rig.Row(18), c.row18) << c.date.month;
    EXPECT_EQ(rig.Row(19), c.row19) << c.date.month;
  }
}

TEST(Calendar, DrawsTheChampionsAndTheCallersMarksInTheirColours) {
  ScratchDir dir;
  WriteScores(dir, {{"ANNA LEE", 4120}, {"BOB", -3}, {"CY", 32767}});
  std::vector<std::string> player(124, " 0 ");
  player[5] = " 9 ";  // day 2: 9 won, 2 lost, 50 credits
  player[6] = " 2 ";
  player[7] = " 50 ";
  player[9] = " 14 ";  // day 3: the whole deck, 300 credits
  player[11] = " 300 ";
  player[13] = " 1 ";  // day 4: one hand lost, no credits left
  files::WriteLinesAtomic(dir.Path("player1.dat"), player);
  GameRig rig(dir.path());
  rig.game.ShowCalendar();

  EXPECT_EQ(rig.Row(1), Line(std::string(26, ' ') + "Daily Champions for:March"));
  EXPECT_EQ(rig.Row(2), Line(std::string(78, '-')));
  EXPECT_EQ(rig.Row(3),
            Line("Day   Player            High Score     Day   Player            High Score"));
  // Names as the top ten writes them.
  EXPECT_EQ(rig.Row(4), Row(Cell(1, ".  ", "Anna Lee", "4120"), Cell(2, "!  ", "Bob", "-3")));
  EXPECT_EQ(rig.Row(5), Row(Cell(3, "X  ", "Cy", "32767"), Cell(4, "X  ")));
  EXPECT_EQ(rig.Row(20), Line(std::string(78, '-')));
  EXPECT_EQ(rig.Row(21),
            Line("  . Denotes days you have not played, ! Denotes days you have not Finished."));
  EXPECT_EQ(rig.game.state.deckLimit, 1);
  EXPECT_EQ(rig.game.state.startCredits, 100);
  EXPECT_EQ(rig.game.players.Day(3).deckNumber, 2);

  const ScreenCells& cells = rig.console.Cells();
  struct Colour {
    int col, fg;
  };
  for (const Colour c : {Colour{1, 0},
                         {2, 0},
                         {3, 15},
                         {4, 1},
                         {7, 15},
                         {34, 10},
                         {40, 0},
                         {42, 15},
                         {43, 1},
                         {73, 10}}) {
    EXPECT_EQ(cells.Foreground(4, c.col), c.fg) << "column " << c.col;
    EXPECT_EQ(cells.Background(4, c.col), 5) << "column " << c.col;
  }
}

TEST(Calendar, ChampionNamesAreShownAsTheyWereTyped) {
  // Callers' names may hold the characters of the inline colour codes.
  const std::vector<std::pair<std::string, std::int16_t>> champions = {
      {"ANN ^RED^ LEE", 10}, {"}BOB{ {", 20}, {"`C`~@|", 30}, {"DAN*", 40}, {"%*^E^", 50}};
  // In the top ten's case, every code character where it was typed.
  const std::string shown[] = {"Ann ^Red^ Lee", "}Bob{ {", "`C`~@|", "Dan*", "%*^E^"};
  ScratchDir dir;
  WriteScores(dir, champions);
  GameRig rig(dir.path());
  rig.game.ShowCalendar();
  const ScreenCells& cells = rig.console.Cells();
  for (int d = 1; d <= 5; ++d) {
    const auto& [name, score] = champions[static_cast<std::size_t>(d - 1)];
    const int row = (d + 1) / 2 + 3;
    const int col = d % 2 == 1 ? 1 : 40;
    EXPECT_EQ(cells.Text(row, col, 34),
              Cell(d, ".  ", shown[d - 1], std::to_string(score)))
        << name;
    EXPECT_EQ(cells.Foreground(row, col + 3), 1) << name;
    for (int c = col + 6; c < col + 26; ++c) EXPECT_EQ(cells.Foreground(row, c), 15) << name;
    EXPECT_EQ(cells.Foreground(row, col + 33), 10) << name;
  }
  EXPECT_EQ(cells.Text(6, 40, 34), Cell(6)) << "the next day is drawn as usual";
  EXPECT_EQ(cells.Foreground(6, 46), 15);
}

TEST(Calendar, DamagedChampionNamesReachTheScreenAsText) {
  // What a damaged score.fil could otherwise send to every caller: a clear
  // screen, a window title, a cursor report request, a bell.
  ScratchDir dir;
  WriteScores(dir, {{"\x1b[2J\x1b]0;OWNED\x07", 10}, {"A\x1b[6nB\x7f\x01", 20}});
  GameRig rig(dir.path());
  rig.game.ShowCalendar();
  const std::string sent = rig.link.SentText();
  for (const std::string_view control : {"\x1b]", "\x1b[6n", "\a", "\x7f", "\x01", "OWNED\x07"}) {
    EXPECT_EQ(sent.find(control), std::string::npos) << "sent " << testing::PrintToString(control);
  }
  EXPECT_EQ(sent.find("\x1b[2J", sent.find("Daily Champions")), std::string::npos);
  EXPECT_EQ(rig.Row(4), Row(Cell(1, ".  ", " [2J ]0;Owned", "10"), Cell(2, ".  ", "A [6Nb", "20")));
}

struct SelectCase {
  const char* keys;
  DayChoice choice;
  int day;
};

TEST(SelectDay, ReadsTheAnswer) {
  const SelectCase cases[] = {
      {"\r", DayChoice::kDayChosen, 12}, {"0\r", DayChoice::kDayChosen, 12},
      {"ab", DayChoice::kDayChosen, 12}, {"7x", DayChoice::kDayChosen, 7},
      {"31", DayChoice::kDayChosen, 31}, {"5\r", DayChoice::kDayChosen, 5},
      {"q\r", DayChoice::kQuit, 0},      {"Q\r", DayChoice::kQuit, 0},
      {"-1", DayChoice::kNoDay, 0},      {"-\r", DayChoice::kDayChosen, 12},
  };
  for (const SelectCase& c : cases) {
    ScratchDir dir;
    GameRig rig(dir.path());
    rig.game.state.deckLimit = 1;
    rig.game.state.startCredits = 100;
    rig.link.Type(c.keys);
    EXPECT_EQ(SelectDay(rig.door.term, rig.game.state, rig.game.players.days), c.choice) << c.keys;
    if (c.choice == DayChoice::kDayChosen) {
      EXPECT_EQ(rig.game.state.chosenDay, c.day) << c.keys;
    }
  }
}

TEST(SelectDay, ATimeOutChoosesNoDay) {
  ScratchDir dir;
  GameRig rig(dir.path());
  const std::int64_t begin = rig.clock.MonotonicMs();
  EXPECT_EQ(SelectDay(rig.door.term, rig.game.state, rig.game.players.days), DayChoice::kNoDay);
  EXPECT_GE(rig.clock.MonotonicMs() - begin, 180 * 1000);
}

TEST(SelectDay, HandsOverTheDaysStartingValues) {
  ScratchDir dir;
  GameRig rig(dir.path());
  rig.game.state.deckLimit = 2;
  rig.game.state.startCredits = 100;
  rig.game.players.Day(3) = {2, 10, 6, 240};
  rig.link.Type("3\r");
  ASSERT_EQ(SelectDay(rig.door.term, rig.game.state, rig.game.players.days), DayChoice::kDayChosen);
  EXPECT_EQ(rig.game.state.currentDeck, 2);
  EXPECT_EQ(rig.game.state.credits, 240);
  rig.link.Type("4\r");
  ASSERT_EQ(SelectDay(rig.door.term, rig.game.state, rig.game.players.days), DayChoice::kDayChosen);
  EXPECT_EQ(rig.game.state.currentDeck, 0);
  EXPECT_EQ(rig.game.state.credits, 100);
}

TEST(SelectDay, RefusesDaysInTheirOrder) {
  struct Case {
    DayEntry day5;
    std::int16_t deckLimit;
    std::string message;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, 1, "That day does not exist, please try again."},
      {{2, 4, 10, 0}, 1, "You have already played and lost all your credits for that day."},
      {{2, 4, 10, 50}, 1, "You have already played your limit of decks for that day."},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    GameRig rig(dir.path(), LocalTime{1994, 2, 12, 14, 5, 9, 0});
    rig.game.state.deckLimit = c.deckLimit;
    rig.game.players.Day(5) = c.day5;
    // The first answer is refused; after ENTER the message is blanked and the
    // question comes again.
    const bool noSuchDay = c.message.starts_with("That day");
    rig.link.Type(noSuchDay ? "29" : "5\r");
    rig.link.TypeAfter(2000, "\r");
    rig.link.TypeAfter(2000, "q\r");
    EXPECT_EQ(SelectDay(rig.door.term, rig.game.state, rig.game.players.days), DayChoice::kQuit);
    const std::string sent = rig.link.SentText();
    const std::size_t shown = sent.find(c.message);
    ASSERT_NE(shown, std::string::npos) << c.message;
    const std::size_t blanked = sent.find(std::string(c.message.size(), ' '), shown);
    ASSERT_NE(blanked, std::string::npos) << c.message;
    EXPECT_NE(sent.find("Select the day you wish to play:", blanked), std::string::npos);
    const std::size_t column = (80 - c.message.size()) / 2;
    EXPECT_NE(sent.find("\x1b[22;" + std::to_string(column) + "f"), std::string::npos)
        << "centred " << c.message;
    EXPECT_EQ(rig.Row(22).find_first_not_of(' ', 0), rig.Row(22).find("Select the day"))
        << "the message is gone: " << rig.Row(22);
  }
}

TEST(OfferInstructions, ShowsTheInstructionsOnlyOnY) {
  struct Case {
    const char* keys;
    bool shown;
    const char* atThePause = "";
  };
  for (const Case& c :
       {Case{"\r", false}, {"n", false}, {"x\rN", false}, {"y", true, "\r"}}) {
    ScratchDir dir;
    dir.Write("player.doc", "HOW TO PLAY\r\nLine two\r\n");
    GameRig rig(dir.path());
    rig.link.Type(c.keys);
    rig.link.TypeAfter(2000, c.atThePause);
    OfferInstructions(rig.door.term, rig.game.store);
    const std::string sent = rig.link.SentText();
    EXPECT_EQ(sent.find("HOW TO PLAY") != std::string::npos, c.shown) << c.keys;
    EXPECT_EQ(sent.find("ENTER") != std::string::npos, c.shown) << "the pause after it";
  }
}

}  // namespace
}  // namespace zandor
