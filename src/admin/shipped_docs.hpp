// The sample BBS entries and systemd units under doc/, built into the
// program: `zandor --setup` prints and writes them with the real paths, and
// the README shows the same files, so the two cannot drift apart.
#pragma once

#include <optional>
#include <string_view>

namespace zandor::admin {

// The text of doc/<name> (such as "bbs/synchronet.ini") as it was built in.
std::optional<std::string_view> ShippedDoc(std::string_view name);

}  // namespace zandor::admin
