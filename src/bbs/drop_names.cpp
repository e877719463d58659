// Which drop file a path names.
#include "bbs/drop_names.hpp"

#include <optional>
#include <string>

#include "bbs/drop_types.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

std::string_view LastComponent(std::string_view path) {
  const auto slash = path.find_last_of("/\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The node mark of a name DORINFO<mark>.DEF; nullopt when the name is not of
// that form (or the mark is no number a node could have).
std::optional<std::int16_t> DorinfoMarkNode(std::string_view path) {
  const std::string name = UpperCase(LastComponent(path));
  constexpr std::string_view kHead = "DORINFO";
  constexpr std::string_view kTail = ".DEF";
  if (name.size() < kHead.size() + kTail.size() || !name.starts_with(kHead) ||
      !name.ends_with(kTail)) {
    return std::nullopt;
  }
  const std::string mark = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  if (mark.empty()) return 1;
  if (mark.size() == 1 && mark[0] >= 'A' && mark[0] <= 'Z') {
    return static_cast<std::int16_t>(mark[0] - 'A' + 10);
  }
  if (mark.size() > 5 || mark.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const long node = std::stol(mark);
  if (node > 32767) return std::nullopt;
  return static_cast<std::int16_t>(node < 1 ? 1 : node);
}

struct NameRule {
  std::string_view end;
  std::int16_t type;
};

// First match wins; the DORINFO names are tested between CALLINFO.BBS and
// SFDOORS.DAT. Neither of DOOR.SYS and DOOR32.SYS ends in the other, so
// each keeps to its own files whatever their order.
constexpr NameRule kBefore[] = {
    {"PCBOARD.SYS", kDropPcboardSys},
    {"USERS.SYS", kDropUsersSys},
    {"DOOR.SYS", kDropDoorSys},
    {"DOOR32.SYS", kDropDoor32Sys},
    {"CALLINFO.BBS", kDropCallinfoBbs},
};
constexpr NameRule kAfter[] = {
    {"SFDOORS.DAT", kDropSfdoorsDat},
    {"USERINFO.DAT", kDropUserinfoDat},
    {"GTUSER.BBS", kDropGtuserBbs},
    {"TRIBBS.SYS", kDropTribbsSys},
};

bool OldDorinfoRule(std::string_view upper) {
  const std::string_view last12 = upper.size() > 12 ? upper.substr(upper.size() - 12) : upper;
  return last12.find("DORINFO") != std::string_view::npos;
}

}  // namespace

std::int16_t DorinfoNodeOfPath(std::string_view path) {
  if (const auto node = DorinfoMarkNode(path)) return *node;
  const std::string upper = UpperCase(path);
  const std::string_view last12 =
      upper.size() > 12 ? std::string_view(upper).substr(upper.size() - 12) : upper;
  const char x = last12.size() >= 8 ? last12[7] : ' ';
  return x >= '1' && x <= '9' ? static_cast<std::int16_t>(x - '0') : 1;
}

std::int16_t DropFileTypeOfPath(std::string_view upperPath, std::int16_t* node) {
  const std::string upper = UpperCase(upperPath);
  for (const NameRule& rule : kBefore) {
    if (EndsWith(upper, rule.end)) return rule.type;
  }
  if (DorinfoMarkNode(upper) || OldDorinfoRule(upper)) {
    if (node != nullptr) *node = DorinfoNodeOfPath(upper);
    return kDropDorinfoDef;
  }
  for (const NameRule& rule : kAfter) {
    if (EndsWith(upper, rule.end)) return rule.type;
  }
  return kDropNone;
}

}  // namespace zandor
