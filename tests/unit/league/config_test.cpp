/*
 * Feeds league settings as text to ParseConfig, which gives back either a config or a list of
 * problems. Good texts for a member and a hub are checked value by value, together with the boards
 * each one accepts packets from and the folders its paths lead to. Bad texts are checked by the
 * wording of their problems, which name the line and key but must not repeat the secret.
 */
#include <gtest/gtest.h>

#include "league/league_config.hpp"

namespace zandor::league {
namespace {

// Mixes the spellings a hand-written file may have: keys in any case, blanks around '=', a comment
// behind a value, an empty line and one CR LF ending. None of this may end up in a value.
constexpr std::string_view kMember =
    "# the Anchor in the Zandor League\n"
    "league   = Zandor League   # its name\n"
    "Board    = anchor\n"
    "name     = The Rusty Anchor\n"
    "ROLE     = Member\n"
    "hub      = central\n"
    "\n"
    "inbound  = league/in\n"
    "outbound = /var/spool/league/out\r\n"
    "key      = correct horse battery staple\n";

TEST(LeagueConfig, AMemberReadsWithCommentsCaseBlindKeysAndTrimmedValues) {
  const ConfigRead read = ParseConfig(kMember);
  // Stops the test here on failure, because the next line dereferences the optional.
  ASSERT_TRUE(read.config) << (read.problems.empty() ? "" : read.problems[0]);
  const Config& c = *read.config;
  EXPECT_EQ(c.league, "Zandor League");
  EXPECT_EQ(c.board, "anchor");
  EXPECT_EQ(c.name, "The Rusty Anchor");
  EXPECT_EQ(c.role, Role::kMember);
  EXPECT_EQ(c.hub, "central");
  EXPECT_EQ(c.inbound, "league/in");
  EXPECT_EQ(c.outbound, "/var/spool/league/out");
  EXPECT_EQ(c.key, "correct horse battery staple");
  // A member takes packets from its hub and not from itself.
  EXPECT_TRUE(c.Accepts("central"));
  EXPECT_FALSE(c.Accepts("anchor"));
  // A relative folder is put under the base directory; an absolute one is used as it stands.
  EXPECT_EQ(FolderPath("/opt/zandor", c.inbound), "/opt/zandor/league/in");
  EXPECT_EQ(FolderPath("/opt/zandor", c.outbound), "/var/spool/league/out");
}

TEST(LeagueConfig, AHubListsItsMembersAndCountsItselfWithoutABox) {
  const ConfigRead read = ParseConfig(
      "league=L\nboard=central\nname=Central\nrole=hub\nmember=anchor\nmember=Harbour-2\n"
      "member=central\ninbound=in\noutbound=out\nkey=0123456789abcdef\n");
  ASSERT_TRUE(read.config) << read.problems[0];
  // The hub's own id, central, is dropped from the list although a member line names it, and
  // Harbour-2 is stored in lower case.
  EXPECT_EQ(read.config->members, (std::vector<std::string>{"anchor", "harbour-2"}));
  EXPECT_TRUE(read.config->Accepts("harbour-2"));
  EXPECT_FALSE(read.config->Accepts("central"));
}

// Each bad line is named by its number and key; the key's value never shows.
TEST(LeagueConfig, EveryBadLineIsNamedAndTheKeyNeverShows) {
  const std::string secret = "s3cret-s3cret-s3cret";
  struct Case {
    std::string line;
    std::string problem;
  };
  const Case cases[] = {
      {"board = Anchor Bay", "line 2: board is no board id"},
      {"board = " + std::string(17, 'a'), "line 2: board is no board id"},
      {"role = spoke", "line 2: role is neither hub nor member"},
      {"name = " + std::string(31, 'n'), "line 2: name is longer than 30 characters"},
      {"name = bell\x07", "line 2: name holds a control character"},
      {"colour = blue", "line 2: unknown key colour"},
      {"just words", "line 2: no '='"},
      {"hub =", "line 2: hub has no value"},
      {"league = twice", "line 2: league given twice"},
      {"key = tiny-key", "line 2: key is shorter than 16 characters"},
  };
  for (const Case& c : cases) {
    const std::string text = "league = L\n" + c.line + "\nkey = " + secret + "\n";
    const ConfigRead read = ParseConfig(text);
    EXPECT_FALSE(read.config) << c.line;
    // The text also lacks keys such as inbound, so more problems come back; the wanted one need
    // only be among them. The secret is looked for in all of them.
    bool found = false;
    for (const std::string& problem : read.problems) {
      EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
      EXPECT_EQ(problem.find("tiny"), std::string::npos) << problem;
      if (problem.find(c.problem) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << c.line << " gave " << (read.problems.empty() ? "" : read.problems[0]);
  }
}

TEST(LeagueConfig, MissingKeysAndRoleMismatchesAreProblems) {
  const auto problems = [](std::string_view text) {
    std::string all;
    for (const std::string& p : ParseConfig(text).problems) all += p + "\n";
    return all;
  };
  // With the role set to member, hub is required too, so it is among the missing keys.
  const std::string member = problems("role = member\n");
  for (const char* key : {"league", "board", "name", "inbound", "outbound", "key", "hub"}) {
    EXPECT_NE(member.find(std::string(key) + " is missing"), std::string::npos) << key;
  }
  EXPECT_NE(problems("role = member\nmember = x\n").find("member lines belong to a hub"),
            std::string::npos);
  EXPECT_NE(problems("role = hub\nhub = x\n").find("a hub names no hub"), std::string::npos);
  // A board cannot be its own hub, so equal ids are a problem.
  EXPECT_NE(problems("board = a\nrole = member\nhub = a\n").find("hub is another board"),
            std::string::npos);
}

}  // namespace
}  // namespace zandor::league
