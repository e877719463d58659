#include "admin/options.hpp"

#include <string_view>

#include "admin/doctor.hpp"
#include "admin/league_merge.hpp"
#include "admin/setup.hpp"

namespace zandor::admin {

namespace {

using Args = std::vector<std::string>;

struct Option {
  std::string_view word;
  std::string_view operands;
  std::string_view meaning;
  int (*run)(const Args& rest, std::ostream& out, std::ostream& err);
};

int Help(const Args&, std::ostream& out, std::ostream&);
int Version(const Args&, std::ostream& out, std::ostream&);
int Setup(const Args& rest, std::ostream& out, std::ostream& err) {
  return RunSetup(rest, SetupPlaces::OfThisProgram(), out, err);
}
int Doctor(const Args& rest, std::ostream& out, std::ostream& err) {
  if (rest.empty()) {
    err << "zandor: --doctor needs the configuration files to check\n"
           "Try 'zandor --help' for more information.\n";
    return 2;
  }
  return RunDoctor(rest, out);
}

int LeagueMerge(const Args& rest, std::ostream& out, std::ostream& err) {
  if (rest.size() != 1) {
    err << "zandor: --league-merge needs the hub's door directory, and nothing else\n"
           "Try 'zandor --help' for more information.\n";
    return 2;
  }
  return RunLeagueMergeOption(rest[0], out, err);
}

constexpr Option kOptions[] = {
    {"--help", "", "show this help and exit", Help},
    {"--version", "", "show the name and version and exit", Version},
    {"--doctor", "CFG...", "check an installation the way a call would use it", Doctor},
    {"--setup",
     "DIR --bbs PACKAGE --nodes N [--bbs-dir PATH] [--bbs-name NAME]\n"
     "          [--sysop NAME] [--decks N] [--credits N]",
     "make DIR a door directory for PACKAGE (enigma, synchronet,\n"
     "mystic, wwiv, magicka, talisman or standalone), one\n"
     "configuration file a node, and print the BBS's entry",
     Setup},
    {"--league-merge", "DIR",
     "on a league's hub (DIR its door directory): issue the\n"
     "month, take in the members' scores, send the standings",
     LeagueMerge},
};

constexpr std::string_view kBbsUsage =
    "Usage: zandor CFG [LOCAL] [/FD] [/RAW] [/UTF8 | /CP437] [/n | *]\n"
    "       zandor LOCAL\n"
    "       zandor --OPTION ...\n"
    "\n"
    "Zandor Cards, a card game door for BBS packages. A BBS runs it in the door's\n"
    "directory, with CFG the door's configuration file (line 1 names the drop file).\n"
    "\n"
    "  LOCAL       play on the local screen: no caller line, no drop file\n"
    "  /FD         the caller is on standard input/output (else a serial port)\n"
    "  /RAW        a TCP socket to the caller carries plain data, no telnet\n"
    "  /UTF8       the caller's terminal shows UTF-8 (not asked of the terminal)\n"
    "  /CP437      the caller's terminal shows code page 437 (not asked)\n"
    "  /n or *     the port's interrupt line, n (accepted, harmless on Linux);\n"
    "              * takes it from the environment variable IRQ\n"
    "\n"
    "Options:\n";

int Help(const Args&, std::ostream& out, std::ostream&) {
  out << kBbsUsage;
  // The meaning beside a short option, under a long one.
  constexpr std::size_t kColumn = 21;
  for (const Option& option : kOptions) {
    std::string head = "  " + std::string(option.word);
    if (!option.operands.empty()) head += " " + std::string(option.operands);
    out << head;
    if (head.size() + 1 < kColumn) {
      out << std::string(kColumn - head.size(), ' ');
    } else {
      out << "\n" << std::string(kColumn, ' ');
    }
    for (const char ch : option.meaning) {
      out << ch;
      if (ch == '\n') out << std::string(kColumn, ' ');
    }
    out << "\n";
  }
  out << "\nThe exit code of a call is 0 on every path; a failure leaves a line in\n"
         "TESSLY.ERR. See zandor(6) and the README for each BBS package's entry.\n";
  return 0;
}

int Version(const Args&, std::ostream& out, std::ostream&) {
  out << "Zandor Cards " ZANDOR_VERSION "\n";
  return 0;
}

int Refuse(std::ostream& err, const std::string& problem) {
  err << "zandor: " << problem << "\nTry 'zandor --help' for more information.\n";
  return 2;
}

}  // namespace

// Only the first word decides. The words after a configuration file are the
// BBS's, and they keep the meaning they always had: a call, whose caller may
// be on standard error too, so nothing is said there.
bool AsksOwnOption(const std::vector<std::string>& args) {
  return !args.empty() && args[0].starts_with("--");
}

int RunOwnOption(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!AsksOwnOption(args)) return Refuse(err, "no option given");
  for (const Option& option : kOptions) {
    if (args[0] != option.word) continue;
    const Args rest(args.begin() + 1, args.end());
    if (option.operands.empty() && !rest.empty()) {
      return Refuse(err, std::string(option.word) + " takes nothing after it: " + rest[0]);
    }
    return option.run(rest, out, err);
  }
  return Refuse(err, "unknown option " + args[0]);
}

}  // namespace zandor::admin
