#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/store/game_store.hpp"
#include "game/store/league_board.hpp"
#include "league/packet.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/store/store_rig.hpp"

namespace zandor {
namespace {

namespace fs = std::filesystem;
using support::StoreRig;
using support::TempDir;

constexpr int kMonth = 199403;  // the month of StoreRig's clock
constexpr const char* kKey = "a key the league shares";

// The door works in its directory: a board's store runs inside it.
class InDir {
 public:
  explicit InDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~InDir() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

void MakeBoard(const std::string& dir, const std::string& config) {
  fs::create_directories(dir + "/in");
  fs::create_directories(dir + "/out");
  TempDir::Write(dir + "/league.cfg", config + "league = Test League\ninbound = in\noutbound = out\nkey = " +
                                           kKey + "\n");
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What the mailers do: every file of one box into another board's inbound.
void Carry(const std::string& box, const std::string& inbound) {
  for (const auto& entry : fs::directory_iterator(box)) {
    fs::copy_file(entry.path(), inbound + "/" + entry.path().filename().string(),
                  fs::copy_options::overwrite_existing);
    fs::remove(entry.path());
  }
}

struct League : ::testing::Test {
  League() {
    MakeBoard("hub", "board = central\nname = Central\nrole = hub\nmember = anchor\nmember = harbour\n");
    MakeBoard("anchor", "board = anchor\nname = The Anchor\nrole = member\nhub = central\n");
    MakeBoard("harbour", "board = harbour\nname = Harbour\nrole = member\nhub = central\n");
  }
  LeagueMergeResult Merge(int month = kMonth) {
    return RunLeagueMerge("hub", hubWaiter, month, [this](std::string_view w) { hubWarnings.emplace_back(w); });
  }
  // One call on a board: the mailer's packets in, a day played, the top ten.
  std::optional<DeckCards> Play(const std::string& board, const char* name, std::int16_t credits,
                                std::vector<std::string>* warnings = nullptr) {
    InDir in(board);
    StoreRig rig(".");
    rig.PrepareScoreFiles();
    rig.store.CreateRegisterIfMissing();
    rig.store.ImportLeague();
    const std::optional<DeckCards> deck = rig.store.LoadDayDeck(12, 1);
    const PlayerClaim claim = rig.store.ClaimPlayer(name);
    MonthDays days{};
    days[11] = {1, 9, 5, credits};
    days[2] = {1, 3, 1, 1000};  // day 3: played before the league, the board's own
    rig.store.SavePlayerFile(claim.playerNumber, days);
    rig.store.RecordDailyHigh(12, name, credits);
    rig.store.UpdateTopTen(name, credits + 1000, "Zandor Cards");
    if (warnings) *warnings = rig.warnings;
    return deck;
  }
  std::optional<league::Standings> StandingsOn(const std::string& board,
                                               std::vector<std::string>* warnings = nullptr) {
    InDir in(board);
    StoreRig rig(".");
    rig.PrepareScoreFiles();
    auto standings = rig.store.LeagueStandings();
    if (warnings) *warnings = rig.warnings;
    return standings;
  }
  TempDir root;
  support::PlainWait hubWaiter;
  std::vector<std::string> hubWarnings;
};

TEST_F(League, BoardsHoldingTheMonthPacketDealTheSameDecksAndTheHubMergesTheirScores) {
  // Day 3 dealt on each member before the hub issued the month.
  for (const char* board : {"anchor", "harbour"}) {
    InDir in(board);
    StoreRig rig(".");
    rig.PrepareScoreFiles();
    EXPECT_FALSE(rig.store.LoadDayDeck(3, 1)) << "no month packet: the board deals its own";
  }
  const LeagueMergeResult first = Merge();
  EXPECT_TRUE(first.issued);
  EXPECT_TRUE(first.wrote);
  // Whole packets renamed into the box: nothing staged is left behind.
  EXPECT_EQ(Names("hub/out/anchor"), (std::vector<std::string>{"zl199403.mon", "zl199403.std"}));
  EXPECT_FALSE(fs::exists("hub/zlbox.pkt"));
  Carry("hub/out/anchor", "anchor/in");
  Carry("hub/out/harbour", "harbour/in");

  std::vector<std::string> warnings;
  const std::optional<DeckCards> anchorDeck = Play("anchor", "ANNA", 500, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  const std::optional<DeckCards> harbourDeck = Play("harbour", "BO", 700);
  // The hub's own board plays too, as a member of itself.
  const std::optional<DeckCards> hubDeck = Play("hub", "CY", 600);
  ASSERT_TRUE(anchorDeck && harbourDeck && hubDeck);
  EXPECT_EQ(anchorDeck->deckCard, harbourDeck->deckCard);
  EXPECT_EQ(hubDeck->deckCard, harbourDeck->deckCard);
  EXPECT_EQ(TempDir::Read("anchor/deck12.1"), TempDir::Read("harbour/deck12.1"));
  EXPECT_TRUE(Names("anchor/in").empty()) << "taken in and removed";
  EXPECT_EQ(TempDir::Read("anchor/zldays.199403"), "3 own\r\n12 league\r\n");

  Carry("anchor/out", "hub/in");
  Carry("harbour/out", "hub/in");
  const LeagueMergeResult second = Merge();
  EXPECT_EQ(second.intake.taken, 2);
  EXPECT_EQ(second.intake.refused, 0);
  EXPECT_TRUE(second.wrote);
  EXPECT_TRUE(hubWarnings.empty()) << hubWarnings[0];
  const std::string standings = TempDir::Read("hub/out/anchor/zl199403.std");

  // Run again with nothing new: nothing changes.
  const LeagueMergeResult third = Merge();
  EXPECT_FALSE(third.issued);
  EXPECT_FALSE(third.wrote);
  EXPECT_EQ(TempDir::Read("hub/out/anchor/zl199403.std"), standings);

  Carry("hub/out/anchor", "anchor/in");
  const std::optional<league::Standings> held = StandingsOn("anchor");
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->fromHub);
  EXPECT_EQ(held->league, "Test League");
  ASSERT_EQ(held->players.size(), 3u);
  // Month totals over league days only: day 3 was each board's own.
  EXPECT_EQ(held->players[0], (league::RankedPlayer{"BO", "harbour", "Harbour", 700}));
  EXPECT_EQ(held->players[1], (league::RankedPlayer{"CY", "central", "Central", 600}));
  EXPECT_EQ(held->players[2], (league::RankedPlayer{"ANNA", "anchor", "The Anchor", 500}));
  EXPECT_EQ(held->OwnBoardRank(), 3u);
  EXPECT_TRUE(Names("hub/in").empty());
  ASSERT_TRUE(held->champions[12]);
  EXPECT_EQ(held->champions[12]->name, "BO");
  EXPECT_FALSE(held->champions[3]);
  EXPECT_EQ(held->leagueDays, league::DaySet().set(12));
}

TEST_F(League, ADayDealtBeforeTheBoardHeldTheMonthPacketKeepsItsDeck) {
  // Day 12 dealt and played while the board had no league.cfg yet.
  const std::string config = TempDir::Read("anchor/league.cfg");
  fs::remove("anchor/league.cfg");
  std::array<std::int16_t, kDeckSize> own{};
  for (int i = 0; i < kDeckSize; ++i) own[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(kDeckSize - i);
  {
    InDir in("anchor");
    StoreRig rig(".");
    bool fromFile = false;
    rig.store.DealDeck(12, 1, own, fromFile);
  }
  const std::string dealt = TempDir::Read("anchor/deck12.1");
  TempDir::Write("anchor/league.cfg", config);
  Merge();
  Carry("hub/out/anchor", "anchor/in");
  std::vector<std::string> warnings;
  const std::optional<DeckCards> deck = Play("anchor", "ANNA", 500, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->deckCard, DeckOfCodes(own).deckCard);
  EXPECT_EQ(TempDir::Read("anchor/deck12.1"), dealt);
  EXPECT_EQ(TempDir::Read("anchor/zldays.199403"), "12 own\r\n");
  // Its next deck is the board's own shuffle too, not the league's.
  InDir in("anchor");
  StoreRig rig(".");
  EXPECT_FALSE(rig.store.LoadDayDeck(12, 2));
  EXPECT_FALSE(fs::exists("deck12.2"));
}

TEST_F(League, TheLastDaysScoresArrivingAfterTheMonthTurnedReachItsStandings) {
  constexpr int kNextMonth = 199404;
  Merge();
  Carry("hub/out/anchor", "anchor/in");
  Play("anchor", "ANNA", 500);
  Play("hub", "CY", 600);
  Carry("anchor/out", "hub/in");
  Merge();
  // The last call of the month, its packet carried after midnight.
  Play("anchor", "ANNA", 900);
  // The hub's month turns: what its player files said of the month before
  // is gone, and only its last score packet of that month tells it.
  fs::remove("hub/" + std::string(kUserFile));
  fs::remove_all("hub/out");
  Carry("anchor/out", "hub/in");
  const LeagueMergeResult turned = Merge(kNextMonth);
  EXPECT_TRUE(hubWarnings.empty()) << hubWarnings[0];
  EXPECT_TRUE(turned.issued);
  EXPECT_EQ(turned.intake.taken, 1);
  EXPECT_TRUE(turned.wroteMonthBefore);
  EXPECT_EQ(Names("hub/out/anchor"), (std::vector<std::string>{"zl199403.mon", "zl199403.std",
                                                               "zl199404.mon", "zl199404.std"}));
  const std::optional<league::Config> config = ReadLeagueConfig("hub", nullptr);
  ASSERT_TRUE(config);
  const auto players = [&](const char* dir, int month) {
    std::vector<league::RankedPlayer> out;
    for (const auto& p : LeagueBoard(dir, *config, month, nullptr).Standings().players) {
      out.push_back({p.name, p.board, "", p.total});
    }
    return out;
  };
  EXPECT_EQ(players("hub", kMonth), (std::vector<league::RankedPlayer>{{"ANNA", "anchor", "", 900},
                                                                       {"CY", "central", "", 600}}));
  EXPECT_TRUE(players("hub", kNextMonth).empty()) << "the new month starts empty";

  // Nothing new: nothing written, for either month.
  const std::string standings = TempDir::Read("hub/zlstand.199403");
  Carry("hub/out/anchor", "anchor/in");
  const LeagueMergeResult again = Merge(kNextMonth);
  EXPECT_FALSE(again.wrote);
  EXPECT_FALSE(again.wroteMonthBefore);
  EXPECT_TRUE(Names("hub/out/anchor").empty());
  EXPECT_EQ(TempDir::Read("hub/zlstand.199403"), standings);

  // The member's first call of the new month keeps both months' standings
  // and shows the new month's.
  InDir in("anchor");
  StoreRig rig(".", LocalTime{1994, 4, 1, 0, 20, 0, 0});
  rig.PrepareScoreFiles();
  const std::optional<league::Standings> shown = rig.store.LeagueStandings();
  EXPECT_TRUE(rig.warnings.empty()) << rig.warnings[0];
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->month, kNextMonth);
  EXPECT_TRUE(shown->fromHub);
  EXPECT_TRUE(shown->players.empty());
  EXPECT_EQ(TempDir::Read("zlstand.199403"), standings);
  EXPECT_TRUE(Names("in").empty());
}

TEST_F(League, ImportKeepsTheNewestAndARefusalLeavesWhatIsHeld) {
  Merge();
  Carry("hub/out/anchor", "anchor/in");
  Play("anchor", "ANNA", 500);
  Carry("anchor/out", "hub/in");
  Merge();
  const std::string older = TempDir::Read("hub/out/anchor/zl199403.std");
  Carry("hub/out/anchor", "anchor/in");
  // The member's second call brings the hub its newer figures.
  Play("anchor", "ANNA", 800);
  Carry("anchor/out", "hub/in");
  Merge();
  const std::string newer = TempDir::Read("hub/out/anchor/zl199403.std");
  ASSERT_NE(newer, older);
  fs::copy_file("hub/out/anchor/zl199403.std", "anchor/in/zl199403.std");
  std::vector<std::string> warnings;
  ASSERT_TRUE(StandingsOn("anchor", &warnings));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(TempDir::Read("anchor/zlstand.199403"), newer);
  // The same packet again changes nothing; an older one, another key's and
  // a cut one are refused, one warning each, and leave the newest held.
  std::string forged = newer;
  forged.replace(forged.find("ANNA"), 4, "EVIL");
  fs::copy_file("hub/out/anchor/zl199403.std", "anchor/in/zl199403.std");
  const std::pair<const char*, std::string> refused[] = {
      {"older than the one held", older},
      {"signature is wrong", forged},
      {"not signed", newer.substr(0, newer.size() / 2)},
  };
  // Cut short and just written: perhaps still arriving, so left alone.
  TempDir::Write("anchor/in/zl199403.std", older.substr(0, older.size() / 2));
  ASSERT_TRUE(StandingsOn("anchor", &warnings));
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_TRUE(fs::exists("anchor/in/zl199403.std"));
  for (const auto& [why, bytes] : refused) {
    TempDir::Write("anchor/in/zl199403.std", bytes);
    // Written a while ago: whole, as far as the mailer goes.
    fs::last_write_time("anchor/in/zl199403.std",
                        fs::file_time_type::clock::now() - std::chrono::minutes(5));
    TempDir::Write("anchor/in/zl199403.std.hr", bytes);  // a mailer's, half received
    const std::optional<league::Standings> held = StandingsOn("anchor", &warnings);
    ASSERT_TRUE(held);
    ASSERT_EQ(warnings.size(), 1u) << why;
    EXPECT_NE(warnings[0].find("league packet zl199403.std refused:"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(why), std::string::npos) << warnings[0];
    EXPECT_EQ(TempDir::Read("anchor/zlstand.199403"), newer);
    EXPECT_EQ(held->players.at(0).total, 800);
    EXPECT_EQ(Names("anchor/in"), std::vector<std::string>{"zl199403.std.hr"});
  }
}

TEST_F(League, AScorePacketThatCouldNotBeSentIsSentAfterTheNextCall) {
  Merge();
  Carry("hub/out/anchor", "anchor/in");
  fs::remove("anchor/out");
  TempDir::Write("anchor/out", "");  // a file where the box should be
  std::vector<std::string> warnings;
  Play("anchor", "ANNA", 500, &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("league score packet not written: ")) << warnings[0];
  fs::remove("anchor/out");
  fs::create_directory("anchor/out");
  // The same figures again: still never sent, so sent now.
  Play("anchor", "ANNA", 500, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_EQ(Names("anchor/out"), std::vector<std::string>{"zs199403-anchor.zls"});
}

TEST_F(League, WithoutLeagueCfgNothingOfTheLeagueHappens) {
  fs::create_directories("alone");
  InDir in("alone");
  StoreRig rig(".");
  rig.PrepareScoreFiles();
  rig.store.CreateRegisterIfMissing();
  rig.store.ImportLeague();
  EXPECT_FALSE(rig.store.LoadDayDeck(12, 1));
  EXPECT_FALSE(rig.store.LeagueStandings());
  rig.store.UpdateTopTen("ANNA", 10, "Zandor Cards");
  for (const std::string& name : Names(".")) EXPECT_FALSE(name.starts_with("zl")) << name;
  EXPECT_TRUE(rig.warnings.empty());
}

TEST_F(League, ABrokenLeagueCfgIsWarnedOfAndTheBoardPlaysAlone) {
  TempDir::Write("anchor/league.cfg", "league = L\nrole = spoke\nkey = " + std::string(kKey) + "\n");
  InDir in("anchor");
  StoreRig rig(".");
  rig.PrepareScoreFiles();
  rig.store.ImportLeague();
  EXPECT_FALSE(rig.store.LoadDayDeck(12, 1));
  EXPECT_FALSE(rig.store.LeagueStandings());
  ASSERT_FALSE(rig.warnings.empty());
  for (const std::string& w : rig.warnings) EXPECT_EQ(w.find(kKey), std::string::npos) << w;
  EXPECT_EQ(rig.warnings.back(), "league.cfg cannot be used: the board plays outside the league");
}

}  // namespace
}  // namespace zandor
