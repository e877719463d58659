// The command line a sysop types: the door's own options, and the words a
// BBS passes, which must keep their meaning.
#include "admin/options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/temp_dir.hpp"

namespace zandor::admin {
namespace {

using Args = std::vector<std::string>;

TEST(OwnOptions, BbsCommandLinesAreNoneOfThem) {
  const Args bbsLines[] = {
      {},
      {"zandor.cfg"},
      {"LOCAL"},
      {"/opt/zandor/node1.cfg", "/FD"},
      {"/opt/zandor/node1.cfg", "/FD", "/RAW", "/UTF8"},
      {"C:\\DOORS\\CARDS.CFG", "/5"},
      {"cards.cfg", "*", "/CP437"},
      {"node%N.cfg", "LOCAL"},
      {"-h"},  // a configuration file of that name, as before
      {"cfg-with--dashes", "/FD"},
      {"zandor.cfg", "--version"},  // a word after the configuration file is the BBS's
  };
  for (const Args& args : bbsLines) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_FALSE(AsksOwnOption(args)) << line;
  }
  EXPECT_TRUE(AsksOwnOption({"--help"}));
  EXPECT_TRUE(AsksOwnOption({"--bogus", "zandor.cfg"}));
}

TEST(OwnOptions, EachAnswersOnItsOwnStreamWithItsExitCode) {
  struct Case {
    Args args;
    int code;
    std::vector<std::string> inOut;  // every one in standard output
    std::string errStart;            // standard error begins so ("": empty)
  };
  const Case cases[] = {
      {{"--help"},
       0,
       {"Usage: zandor CFG [LOCAL] [/FD] [/RAW] [/UTF8 | /CP437] [/n | *]", "\n  LOCAL ", "\n  /FD ",
        "\n  /RAW ", "\n  /UTF8 ", "\n  /CP437 ", "\n  /n or * ", "\n  --version ", "\n  --doctor CFG...",
        "\n  --setup DIR --bbs PACKAGE --nodes N", "\n  --league-merge DIR"},
       ""},
      {{"--version"}, 0, {"Zandor Cards " ZANDOR_VERSION "\n"}, ""},
      {{"--bogus"}, 2, {}, "zandor: unknown option --bogus\nTry 'zandor --help'"},
      {{"--HELP"}, 2, {}, "zandor: unknown option --HELP\n"},
      {{"--help", "now"}, 2, {}, "zandor: --help takes nothing after it: now\n"},
      {{"--doctor"}, 2, {}, "zandor: --doctor needs the configuration files to check\n"},
      {{"--setup"}, 2, {}, "zandor: --setup needs the door directory first\n"},
      {{"--league-merge"}, 2, {}, "zandor: --league-merge needs the hub's door directory"},
  };
  for (const Case& t : cases) {
    const support::TempDir dir;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunOwnOption(t.args, out, err), t.code) << t.args[0];
    for (const std::string& part : t.inOut) EXPECT_NE(out.str().find(part), std::string::npos) << part;
    if (t.inOut.empty()) {
      EXPECT_EQ(out.str(), "") << t.args[0];
    }
    if (t.errStart.empty()) {
      EXPECT_EQ(err.str(), "") << t.args[0];
    } else {
      EXPECT_TRUE(err.str().starts_with(t.errStart)) << err.str();
      EXPECT_EQ(err.str().find('\n') + 1 + std::string("Try 'zandor --help' for more information.\n").size(),
                err.str().size())
          << "one line of error and the hint: " << err.str();
    }
    // No error log, no game file: the current directory stays as it was.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << t.args[0];
  }
}

TEST(OwnOptions, HelpFitsAnEightyColumnTerminal) {
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(RunOwnOption({"--help"}, out, err), 0);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

}  // namespace
}  // namespace zandor::admin
