// The hub's merge job of a league.
#pragma once

#include <ostream>
#include <string>

namespace zandor::admin {

// Merges in the hub's door directory: 0 when done (refused packets are
// warned of in its TESSLY.ERR and on err, and do not fail the run), 1 when
// it cannot be done (no hub's league.cfg, a folder that cannot be written).
int RunLeagueMergeOption(const std::string& directory, std::ostream& out, std::ostream& err);

}  // namespace zandor::admin
