/*
 * Drives the hub's merge option through its outcomes in one directory: no configuration, the wrong
 * role, a refused packet, and a repeat with nothing new. The steps build on each other, so their
 * order matters.
 */
#include "admin/league_merge.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "league/packet.hpp"
#include "support/temp_dir.hpp"

namespace zandor::admin {
namespace {

namespace fs = std::filesystem;
using support::TempDir;

struct Merged {
  int code;
  std::string out;
  std::string err;
};

Merged Merge(const std::string& dir) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunLeagueMergeOption(dir, out, err);
  return {code, out.str(), err.str()};
}

TEST(LeagueMergeOption, MergesInTheHubsDirectoryAndWarnsOfEachRefusal) {
  const TempDir temp;
  fs::create_directories("hub/in");
  EXPECT_EQ(Merge("hub").code, 1) << "no league.cfg";
  TempDir::Write("hub/league.cfg",
                 "league = L\nboard = central\nname = Central\nrole = member\nhub = x\n"
                 "inbound = in\noutbound = out\nkey = 0123456789abcdef\n");
  // The configuration is valid but its role is member, so the merge must refuse before doing any
  // work.
  const Merged member = Merge("hub");
  EXPECT_EQ(member.code, 1);
  EXPECT_NE(member.err.find("only the hub merges"), std::string::npos) << member.err;

  TempDir::Write("hub/league.cfg",
                 "league = L\nboard = central\nname = Central\nrole = hub\nmember = anchor\n"
                 "inbound = in\noutbound = out\nkey = 0123456789abcdef\n");
  // Two header lines and no signature, so the packet must be refused; the run as a whole still
  // succeeds.
  TempDir::Write("hub/in/zs202701-anchor.zls", "ZANDOR-LEAGUE 1\nkind: scores\n");
  // Long since received: no mailer is still writing it.
  fs::last_write_time("hub/in/zs202701-anchor.zls",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  const Merged first = Merge("hub");
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("month packet issued"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("1 refused"), std::string::npos) << first.out;
  const std::string log = TempDir::Read("hub/TESSLY.ERR");
  EXPECT_TRUE(log.starts_with("Tessaly: WARNING league packet zs202701-anchor.zls refused: it is "
                              "not signed ON "))
      << log;
  // The first newline is also the last character, which proves that the refusal was logged once.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line";
  // A refused packet leaves the inbound folder too, so the next run does not meet it again.
  EXPECT_TRUE(fs::is_empty("hub/in"));
  std::vector<std::string> box;
  for (const auto& entry : fs::directory_iterator("hub/out/anchor")) {
    box.push_back(entry.path().extension());
  }
  // Directory order is unspecified, so the extensions are sorted before they are compared.
  std::sort(box.begin(), box.end());
  EXPECT_EQ(box, (std::vector<std::string>{".mon", ".std"}));

  const Merged second = Merge("hub");
  EXPECT_EQ(second.code, 0);
  EXPECT_NE(second.out.find("standings unchanged"), std::string::npos) << second.out;
  // With the month packet already issued and no new scores, a repeat must not issue another.
  EXPECT_EQ(second.out.find("issued"), std::string::npos) << second.out;
}

}  // namespace
}  // namespace zandor::admin
