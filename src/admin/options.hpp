// The door's own options, words that start with "--": what a sysop types at
// a shell, never what a BBS passes (a configuration file's name never starts
// with "--").
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zandor::admin {

// Whether the command line asks for one of the door's own options: its
// first word starts with "--".
bool AsksOwnOption(const std::vector<std::string>& args);
// Runs the option the arguments name; the process's exit code. None of the
// options opens a port, or writes TESSLY.ERR or a game file of the current
// directory, but --league-merge in the door directory it is given.
int RunOwnOption(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zandor::admin
