// `zandor --setup`: a door directory made ready for one BBS package.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zandor::admin {

// Where --setup finds what it fills in.
struct SetupPlaces {
  std::string program;                   // the door's own path, named in the entries
  std::vector<std::string> gameSources;  // folders searched in order for the game files

  // This program's path, and the shipped game files beside it: the release
  // archive's game/, the Debian package's share/games/zandor, a build tree's
  // assets/, then the system's /usr/share/games/zandor.
  static SetupPlaces OfThisProgram();
};

// The words after --setup. Copies the game files DIR lacks, writes the
// nodes' configuration files and the package's scripts that DIR lacks (never
// replacing a file), and prints the entry to paste into the BBS. 0 when DIR
// is ready, 1 when it could not be made so, 2 for a wrong command line.
int RunSetup(const std::vector<std::string>& args, const SetupPlaces& places, std::ostream& out,
             std::ostream& err);

}  // namespace zandor::admin
