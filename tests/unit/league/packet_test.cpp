/*
 * Checks the signed text packets that league boards exchange. Encode turns a Packet into lines
 * closed by a signature, and Judge takes such a text with an Expect, giving back the packet or a
 * refusal with its reason. Small builders make one good packet of each kind, and the tests then
 * send them through unchanged, alter the text, or use Signed to put a valid signature on a body of
 * their own. MergeScores supplies the standings, up to the largest that must fit. The last tests
 * cover file names and month arithmetic.
 */
#include <gtest/gtest.h>

#include "league/packet.hpp"
#include "league/standings.hpp"

namespace zandor::league {
namespace {

constexpr std::string_view kKey = "the league's shared secret";

// Fills the head that all kinds share and leaves days, players, champions, members and seed at
// their defaults.
Packet Issued(Kind kind, int month, std::string board, std::string name, std::uint64_t serial) {
  Packet p;
  p.kind = kind;
  p.league = "Zandor League";
  p.month = month;
  p.board = std::move(board);
  p.boardName = std::move(name);
  p.serial = serial;
  return p;
}

// A good score packet with edge values in it: a total of 0, a negative champion score, and day 1
// played without a champion. The champions' days, 2 and 31, are both among the days set, as the
// format demands.
Packet Scores() {
  Packet p = Issued(Kind::kScores, 202701, "anchor", "The Rusty Anchor", 1798958260123);
  p.days.set(1).set(2).set(31);
  p.players = {{"anchor", 4120, "Anna O'Hara"}, {"anchor", 0, "Bo"}};
  p.champions = {{2, "anchor", 1200, "Anna O'Hara"}, {31, "anchor", -5, "Bo"}};
  return p;
}

Packet Month() {
  Packet p = Issued(Kind::kMonth, 202712, "central", "Central", 7);
  // Gives the seed bytes that differ from their neighbours. Where the product passes 255 the cast
  // keeps the low eight bits: 7 * 37 = 259 becomes 3.
  for (std::size_t i = 0; i < p.seed.size(); ++i) p.seed[i] = static_cast<unsigned char>(i * 37);
  return p;
}

Packet Standing() {
  Packet p = MergeScores({Scores()}, Month());
  // The second board goes in by hand, as a member line and a player, so the round trip covers rows
  // of more than one board.
  p.members.push_back({"harbour", "Harbour Lights"});
  p.players.push_back({"harbour", 9000, "Cy"});
  return p;
}

// Expects one board and holds no earlier serial, so a test that wants the age check has to set
// heldSerial itself.
Expect From(Kind kind, std::string board) {
  return {kKey, "Zandor League", kind, {std::move(board)}, std::nullopt};
}

TEST(LeaguePacket, EveryKindComesBackAsItWasSigned) {
  for (const auto& [packet, board] : {std::pair{Scores(), "anchor"}, std::pair{Month(), "central"},
                                      std::pair{Standing(), "central"}}) {
    const std::string text = Encode(packet, kKey);
    EXPECT_TRUE(text.starts_with("ZANDOR-LEAGUE 1\nkind: ")) << text;
    const Judged judged = Judge(text, From(packet.kind, board));
    ASSERT_TRUE(judged.packet) << RefusalLine("p", judged);
    EXPECT_EQ(*judged.packet, packet);
    // Encoding the judged packet gives the same bytes again, so a packet has one spelling only.
    EXPECT_EQ(Encode(*judged.packet, kKey), text);
  }
}

TEST(LeaguePacket, TheTextIsTheDocumentedFormat) {
  Packet p = Scores();
  p.players.resize(1);
  p.champions.resize(1);
  const std::string text = Encode(p, kKey);
  const std::string body =
      "ZANDOR-LEAGUE 1\nkind: scores\nleague: Zandor League\nmonth: 2027-01\nboard: anchor\n"
      "name: The Rusty Anchor\nserial: 1798958260123\ndays: 1 2 31\n"
      "player: anchor 4120 Anna O'Hara\nchampion: 2 anchor 1200 Anna O'Hara\nsig: ";
  ASSERT_EQ(text.substr(0, body.size()), body);
  // After "sig: " come 64 hex digits and the line end, 65 characters in all.
  EXPECT_EQ(text.size(), body.size() + 65);
}

// A good packet changed on the way, or judged by a board that expects
// another: each refusal with its reason.
TEST(LeaguePacket, EachRefusalHasItsReason) {
  const std::string good = Encode(Scores(), kKey);
  // Changes the first match and does not sign again. If the text is not found, replace throws on
  // the npos position, so a changed format cannot slip through as an unaltered packet.
  const auto replaced = [&good](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    Expect expect;
    Refusal refusal;
  };
  Expect older = From(Kind::kScores, "anchor");
  // One more than the packet's own serial, the smallest step that makes it older.
  older.heldSerial = 1798958260124;
  Expect otherLeague = From(Kind::kScores, "anchor");
  otherLeague.league = "Other League";
  // The altered texts keep their old signature, so the reasons also show the order of the checks.
  // Size comes first, as the padded text is oversized and not unsigned. The version line and CR LF
  // are malformed before the signature counts, while a changed total gets as far as the signature.
  const Case cases[] = {
      {"no signature", good.substr(0, good.rfind("sig: ")), From(Kind::kScores, "anchor"),
       Refusal::kUnsigned},
      {"no line end", good.substr(0, good.size() - 1), From(Kind::kScores, "anchor"),
       Refusal::kUnsigned},
      {"empty", "", From(Kind::kScores, "anchor"), Refusal::kUnsigned},
      {"another key", Encode(Scores(), "another shared secret"), From(Kind::kScores, "anchor"),
       Refusal::kBadSignature},
      {"a total changed", replaced("4120", "9120"), From(Kind::kScores, "anchor"),
       Refusal::kBadSignature},
      {"signature not hex", replaced("sig: ", "sig: x"), From(Kind::kScores, "anchor"),
       Refusal::kBadSignature},
      {"unknown board", good, From(Kind::kScores, "harbour"), Refusal::kUnknownBoard},
      {"another league", good, otherLeague, Refusal::kOtherLeague},
      {"older", good, older, Refusal::kOlder},
      {"oversized", good + std::string(kMaxPacketBytes, '#'), From(Kind::kScores, "anchor"),
       Refusal::kOversized},
      {"wrong kind", good, From(Kind::kStandings, "anchor"), Refusal::kMalformed},
      {"version 2", replaced("ZANDOR-LEAGUE 1", "ZANDOR-LEAGUE 2"), From(Kind::kScores, "anchor"),
       Refusal::kMalformed},
      {"CR LF", replaced("\nkind", "\r\nkind"), From(Kind::kScores, "anchor"), Refusal::kMalformed},
  };
  for (const Case& c : cases) {
    const Judged judged = Judge(c.text, c.expect);
    EXPECT_FALSE(judged.packet) << c.what;
    EXPECT_EQ(judged.refusal, c.refusal) << c.what << ": " << RefusalLine("p", judged);
  }
  // The same serial again is a repeated transfer, taken as before.
  Expect same = From(Kind::kScores, "anchor");
  same.heldSerial = Scores().serial;
  EXPECT_TRUE(Judge(good, same).packet);
}

// Bodies signed with the right key that still break the format.
TEST(LeaguePacket, SignedButMalformedBodiesAreRefused) {
  // Stops before the days line, so each body below starts there and the head stays the same for
  // all.
  const std::string head =
      "ZANDOR-LEAGUE 1\nkind: scores\nleague: Zandor League\nmonth: 2027-01\nboard: anchor\n"
      "name: The Rusty Anchor\nserial: 5\n";
  // A lone "-" stands for no days. Otherwise days run from 1 to 31, rising, without repeats and
  // with one blank between them. 99999999999 does not fit a 32-bit total, and 40000 is too much
  // for a champion's score. The champion before a player is refused for its order alone.
  const char* bodies[] = {
      "days: 0\n",
      "days: 32\n",
      "days: 2 1\n",
      "days: 1 1\n",
      "days: 1  2\n",
      "days:\n",
      "days: -\nplayer: harbour 10 Cy\n",        // another board's player
      "days: -\nplayer: anchor 10 \n",           // no name
      "days: -\nplayer: anchor 010 Cy\n",        // two spellings of one number
      "days: -\nplayer: anchor 99999999999 Cy\n",
      "days: -\nplayer: anchor 10 Cy\nplayer: anchor 11 Cy\n",
      "days: -\nplayer: anchor 10 A name much too long for it\n",
      "days: -\nplayer: anchor 10 Cy \n",        // a blank the name filter would drop
      "days: -\nplayer: anchor 10 C\x1by\n",     // a control byte it would make a blank
      "days: 3\nchampion: 4 anchor 10 Cy\n",     // not a league day
      "days: 3\nchampion: 3 anchor 40000 Cy\n",
      "days: 3\nchampion: 3 anchor 1 Cy\nchampion: 3 anchor 2 Di\n",
      "days: 3\nchampion: 3 anchor 1 Cy\nplayer: anchor 10 Cy\n",
      "days: -\nmember: anchor The Rusty Anchor\n",  // members belong to standings
      "days: -\nextra: line\n",
      "days: -\n\n",
  };
  for (const char* rest : bodies) {
    // Signed with the right key, so the refusal can come only from the format.
    const Judged judged = Judge(Signed(head + rest, kKey), From(Kind::kScores, "anchor"));
    EXPECT_FALSE(judged.packet) << rest;
    EXPECT_EQ(judged.refusal, Refusal::kMalformed) << rest << RefusalLine("p", judged);
  }
  // The head itself, signed, is a packet: the refusals above are the lines'.
  EXPECT_TRUE(Judge(Signed(head + "days: -\n", kKey), From(Kind::kScores, "anchor")).packet);
}

TEST(LeaguePacket, TheBoundsHoldForTheLargestStandings) {
  std::vector<Packet> boards;
  for (std::size_t b = 0; b < kMaxBoards; ++b) {
    Packet s = Scores();
    // Three digits after the filler letters keep the ids apart and fill each one to the longest
    // length allowed.
    s.board = std::string(kMaxBoardId - 3, 'b') + std::to_string(100 + b);
    s.boardName = std::string(kMaxBoardName, 'N');
    s.players.clear();
    s.champions.clear();
    for (std::size_t i = 0; i < 50; ++i) {
      // Totals near the lowest 32-bit value take 11 characters with the sign, the longest a total
      // can be, and adding i keeps them apart.
      s.players.push_back({s.board, -2147483647 + static_cast<int>(i), std::string(20, 'P') });
      // Overwrites the first three letters with 100 to 149: the name stays 20 long, and no two
      // players of a board share one, which would be refused.
      s.players.back().name.replace(0, 3, std::to_string(100 + i));
    }
    for (int d = 1; d <= kMonthDays; ++d) {
      s.days.set(static_cast<std::size_t>(d));
      s.champions.push_back({d, s.board, -32767, std::string(20, 'C')});
    }
    boards.push_back(s);
  }
  Packet header = Month();
  header.boardName = std::string(kMaxBoardName, 'H');
  header.league = std::string(kMaxLeagueName, 'L');
  // The largest serial has 20 digits, the longest this field can get.
  header.serial = UINT64_MAX;
  const Packet merged = MergeScores(boards, header);
  EXPECT_EQ(merged.players.size(), kMaxPlayers);
  EXPECT_EQ(merged.members.size(), kMaxBoards);
  const std::string text = Encode(merged, kKey);
  EXPECT_LE(text.size(), kMaxPacketBytes);
  // Built by hand because From has the usual league name fixed, and this header carries one of the
  // greatest length.
  Expect expect{kKey, header.league, Kind::kStandings, {"central"}, std::nullopt};
  const Judged judged = Judge(text, expect);
  ASSERT_TRUE(judged.packet) << RefusalLine("p", judged);
  EXPECT_EQ(*judged.packet, merged);

  // One more player, or one more board, than a packet holds: refused, even
  // signed and within the bytes.
  const std::string body = text.substr(0, text.rfind("sig: "));
  // The search includes the newline before the line, so that it matches at a line start; the + 1
  // steps over it.
  const std::size_t firstPlayer = body.find("\nplayer: ") + 1;
  const std::string onePlayer = body.substr(firstPlayer, body.find('\n', firstPlayer) - firstPlayer + 1);
  std::string morePlayers = body;
  // The name starts behind the last blank. Its first digit becomes Z, as 100PPP to Z00PPP, so the
  // added line is no duplicate and the count alone is at fault.
  morePlayers.insert(firstPlayer, std::string(onePlayer).replace(onePlayer.rfind(' ') + 1, 1, "Z"));
  std::string moreBoards = body;
  moreBoards.insert(moreBoards.find("\nmember: ") + 1, "member: extra Extra\n");
  for (const auto& [over, why] : {std::pair{morePlayers, "more players than a packet holds"},
                                   std::pair{moreBoards, ": member"}}) {
    const std::string signedOver = Signed(over, kKey);
    // A text over the byte limit would be refused as oversized, and the limit on rows would go
    // untested.
    ASSERT_LE(signedOver.size(), kMaxPacketBytes);
    const Judged refused = Judge(signedOver, expect);
    EXPECT_FALSE(refused.packet);
    EXPECT_EQ(refused.refusal, Refusal::kMalformed) << RefusalLine("p", refused);
    // Both cases are malformed, so the detail has to tell which limit was met.
    EXPECT_NE(refused.detail.find(why), std::string::npos) << refused.detail;
  }
}

// The month and standings packets go to members and the score packets to the hub, so each name is
// good for one role and refused for the other.
TEST(LeaguePacket, InboundNamesAreThePacketsOfTheRoleAndNothingElse) {
  EXPECT_EQ(MonthPacketName(202701), "zl202701.mon");
  EXPECT_EQ(StandingsPacketName(202701), "zl202701.std");
  EXPECT_EQ(ScorePacketName(202701, "anchor"), "zs202701-anchor.zls");
  for (const char* name : {"zl202701.mon", "zl202701.std"}) {
    EXPECT_TRUE(IsInboundPacketName(name, Role::kMember)) << name;
    EXPECT_FALSE(IsInboundPacketName(name, Role::kHub)) << name;
  }
  EXPECT_TRUE(IsInboundPacketName("zs202701-anchor.zls", Role::kHub));
  EXPECT_FALSE(IsInboundPacketName("zs202701-anchor.zls", Role::kMember));
  // Near misses, refused for both roles: a suffix or a leading dot, a digit too many, a letter in
  // the month, an empty or capitalised board, no dash. A slash would make the name a path out of
  // the folder.
  for (const char* name : {"zl202701.mon.hr", "zl2027011.mon", "zl20270a.std", "zs202701-.zls",
                           "zs202701-Anchor.zls", "zs202701-a/b.zls", "zs202701-../x.zls",
                           "zs202701anchor.zls", ".zl202701.mon", "zl202701.dt"}) {
    EXPECT_FALSE(IsInboundPacketName(name, Role::kMember)) << name;
    EXPECT_FALSE(IsInboundPacketName(name, Role::kHub)) << name;
  }
}

// Taking 1 from 202701 would give 202700, which is no month, so January goes back to December of
// the year before.
TEST(LeaguePacket, TheMonthBeforeTurnsBackOverTheYear) {
  EXPECT_EQ(MonthBefore(202703), 202702);
  EXPECT_EQ(MonthBefore(202701), 202612);
}

}  // namespace
}  // namespace zandor::league
