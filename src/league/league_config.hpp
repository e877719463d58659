// league.cfg: how this board takes part in a league of boards that play the
// same deal and share one top ten. Without the file the board plays alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zandor::league {

inline constexpr std::string_view kConfigFile = "league.cfg";
inline constexpr std::size_t kMaxBoardId = 16;
inline constexpr std::size_t kMaxBoardName = 30;
inline constexpr std::size_t kMaxLeagueName = 40;
inline constexpr std::size_t kMinKey = 16;
// A key is text on one line; anything longer is no typed secret.
inline constexpr std::size_t kMaxKey = 256;
inline constexpr std::size_t kMaxMembers = 64;

enum class Role { kHub, kMember };

struct Config {
  std::string league;
  std::string board;
  std::string name;
  Role role = Role::kMember;
  std::string hub;                   // a member's hub
  std::vector<std::string> members;  // a hub's members, in the order given
  std::string inbound;               // as written: absolute or relative to the door directory
  std::string outbound;
  std::string key;

  // The boards whose packets this board takes in: a member its hub's, a hub
  // its members'.
  bool Accepts(std::string_view boardId) const;
};

// 1-16 characters of a-z, 0-9 and '-': safe inside every file name the door
// builds from it.
bool IsBoardId(std::string_view id);

// Parsed, or every problem, one line each, naming the line and the key but
// never showing the value of `key`.
struct ConfigRead {
  std::optional<Config> config;
  std::vector<std::string> problems;
};
ConfigRead ParseConfig(std::string_view text, std::string_view fileName = kConfigFile);

// A folder of the configuration as a path from the door directory's.
std::string FolderPath(std::string_view doorDirectory, std::string_view folder);

}  // namespace zandor::league
