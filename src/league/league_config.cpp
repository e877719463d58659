#include "league/league_config.hpp"

#include <algorithm>
#include <cctype>

#include "record/name_fit.hpp"

namespace zandor::league {

namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 32 && b != 127;
  });
}

}  // namespace

bool IsBoardId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxBoardId &&
         std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}

bool Config::Accepts(std::string_view boardId) const {
  if (role == Role::kMember) return boardId == hub;
  return std::find(members.begin(), members.end(), boardId) != members.end();
}

std::string FolderPath(std::string_view doorDirectory, std::string_view folder) {
  if (!folder.empty() && folder.front() == '/') return std::string(folder);
  if (doorDirectory.empty() || doorDirectory == ".") return std::string(folder);
  std::string path(doorDirectory);
  if (path.back() != '/') path += '/';
  return path + std::string(folder);
}

ConfigRead ParseConfig(std::string_view text, std::string_view fileName) {
  ConfigRead read;
  Config config;
  bool seenRole = false;
  std::vector<std::string> seen;
  const std::string file(fileName);
  const auto problem = [&](int line, const std::string& words) {
    read.problems.push_back(file + " line " + std::to_string(line) + ": " + words);
  };
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    std::string_view bare = Trim(line);
    // A '#' starts a comment anywhere on the line, so no value (the key
    // neither) can hold one.
    if (const std::size_t hash = bare.find('#'); hash != std::string_view::npos) {
      bare = Trim(bare.substr(0, hash));
    }
    if (bare.empty() || bare.front() == '#') continue;
    const std::size_t equals = bare.find('=');
    if (equals == std::string_view::npos) {
      problem(number, "no '=' (lines are key = value)");
      continue;
    }
    const std::string key = Lower(Trim(bare.substr(0, equals)));
    const std::string_view value = Trim(bare.substr(equals + 1));
    const std::string shown = WithoutControls(key.substr(0, 20));
    if (key != "member" && std::find(seen.begin(), seen.end(), key) != seen.end()) {
      problem(number, shown + " given twice");
      continue;
    }
    seen.push_back(key);
    if (value.empty()) {
      problem(number, shown + " has no value");
      continue;
    }
    const auto boardId = [&](std::string& into) {
      const std::string id = Lower(value);
      if (!IsBoardId(id)) {
        problem(number, shown + " is no board id (1 to 16 of a-z, 0-9 and -)");
      } else {
        into = id;
      }
    };
    const auto printable = [&](std::string& into, std::size_t most) {
      if (!Printable(value)) {
        problem(number, shown + " holds a control character");
      } else if (value.size() > most) {
        problem(number, shown + " is longer than " + std::to_string(most) + " characters");
      } else {
        into = std::string(value);
      }
    };
    if (key == "league") {
      printable(config.league, kMaxLeagueName);
    } else if (key == "board") {
      boardId(config.board);
    } else if (key == "name") {
      printable(config.name, kMaxBoardName);
    } else if (key == "role") {
      const std::string role = Lower(value);
      if (role == "hub") {
        config.role = Role::kHub;
        seenRole = true;
      } else if (role == "member") {
        config.role = Role::kMember;
        seenRole = true;
      } else {
        problem(number, "role is neither hub nor member");
      }
    } else if (key == "hub") {
      boardId(config.hub);
    } else if (key == "member") {
      std::string id;
      boardId(id);
      if (id.empty()) continue;
      if (std::find(config.members.begin(), config.members.end(), id) != config.members.end()) {
        problem(number, "member " + id + " given twice");
      } else if (config.members.size() >= kMaxMembers) {
        problem(number, "more than " + std::to_string(kMaxMembers) + " members");
      } else {
        config.members.push_back(id);
      }
    } else if (key == "inbound" || key == "outbound") {
      std::string& into = key == "inbound" ? config.inbound : config.outbound;
      printable(into, 4096);
    } else if (key == "key") {
      // The key's words are never repeated: only its length is spoken of.
      if (value.size() < kMinKey) {
        problem(number, "key is shorter than " + std::to_string(kMinKey) + " characters");
      } else if (value.size() > kMaxKey) {
        problem(number, "key is longer than " + std::to_string(kMaxKey) + " characters");
      } else if (!Printable(value)) {
        problem(number, "key holds a control character");
      } else {
        config.key = std::string(value);
      }
    } else {
      problem(number, "unknown key " + shown);
    }
  }
  const auto missing = [&](const std::string& key, const std::string& value) {
    if (value.empty() && std::find(seen.begin(), seen.end(), key) == seen.end()) {
      read.problems.push_back(file + ": " + key + " is missing");
    }
  };
  missing("league", config.league);
  missing("board", config.board);
  missing("name", config.name);
  if (!seenRole && std::find(seen.begin(), seen.end(), "role") == seen.end()) {
    read.problems.push_back(file + ": role is missing");
  }
  missing("inbound", config.inbound);
  missing("outbound", config.outbound);
  missing("key", config.key);
  if (seenRole && config.role == Role::kMember) {
    missing("hub", config.hub);
    if (!config.members.empty()) read.problems.push_back(file + ": member lines belong to a hub");
    if (!config.hub.empty() && config.hub == config.board) {
      read.problems.push_back(file + ": a member's hub is another board");
    }
  }
  if (seenRole && config.role == Role::kHub) {
    if (!config.hub.empty()) read.problems.push_back(file + ": a hub names no hub");
    // The hub's own board counts as a member of itself, yet its scores come
    // from its own files, never through a box of its own.
    std::erase(config.members, config.board);
  }
  if (read.problems.empty()) read.config = std::move(config);
  return read;
}

}  // namespace zandor::league
