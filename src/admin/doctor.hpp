// `zandor --doctor`: an installation checked the way a call would use it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zandor::admin {

// Checks each configuration file and what it leads to, one line a check on
// out; 0 when every check is ok, 1 otherwise. Touches no shared file.
int RunDoctor(const std::vector<std::string>& configFiles, std::ostream& out);

}  // namespace zandor::admin
