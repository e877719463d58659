// Where locks end at a machine's edge: network mounts whose options keep
// every lock local.
#include <sstream>
#include <vector>

#include "admin/doctor_checks.hpp"

namespace zandor::admin {

namespace {

// Empty parts between two separators are kept, which holds the field positions steady; an empty
// text gives no parts, and a separator at the very end adds none.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in{std::string(text)};
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as octal.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto digit = [&field](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    // The length test must come first, since digit reads the field without checking bounds. A
    // backslash without three octal digits after it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && digit(i + 1) && digit(i + 2) &&
        digit(i + 3)) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      // Together with the loop's own step this passes all four characters of the escape.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// A mount point must end where a path component ends: "/home" holds "/home" and "/home/bbs" but
// not "/homes". The root is taken first, as the slash test would look one character too far.
bool Holds(std::string_view mountPoint, std::string_view path) {
  if (mountPoint == "/") return true;
  return path.starts_with(mountPoint) &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

MountOptions MountHolding(std::string_view mountinfo, std::string_view absolutePath) {
  MountOptions best;
  for (const std::string& line : Split(mountinfo, '\n')) {
    const std::vector<std::string> fields = Split(line, ' ');
    std::size_t dash = 0;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // The number of fields before the "-" varies, so the type is found from the dash. Lines too
    // short for the mount point, its options or a type are passed over.
    if (fields.size() < 6 || dash + 1 >= fields.size()) continue;
    const std::string mountPoint = Unescaped(fields[4]);
    // The last mount of the longest point wins: a later mount hides an
    // earlier one on the same point.
    if (!Holds(mountPoint, absolutePath) || mountPoint.size() < best.mountPoint.size()) continue;
    best.mountPoint = mountPoint;
    best.fsType = fields[dash + 1];
    // Options stand in two places, for the mount and for the file system, and both are searched
    // later. "36 25 0:30 / /bbs rw shared:1 - nfs4 srv:/x rw,nolock" has its dash at 7 and gives
    // "nfs4" and "rw,rw,nolock".
    best.options = fields[5] + (dash + 3 < fields.size() ? "," + fields[dash + 3] : "");
  }
  return best;
}

// Options are compared whole, and "" means that none of the known local-lock options was found,
// which is also the answer for other file systems.
std::string MountLockProblem(std::string_view fsType, std::string_view options) {
  const std::vector<std::string> given = Split(options, ',');
  const auto has = [&given](std::string_view option) {
    for (const std::string& o : given)
      if (o == option) return true;
    return false;
  };
  if (fsType == "nfs" || fsType == "nfs4") {
    std::string why;
    if (has("nolock")) why = "nolock";
    for (const std::string& o : given) {
      // A local_lock value other than none replaces "nolock" in the message when both are given.
      if (o.starts_with("local_lock=") && o != "local_lock=none") why = o;
    }
    if (why.empty()) return "";
    return "an NFS mount with " + why +
           ": each machine locks only for itself, so nodes on two machines can lose each "
           "other's updates; remount without nolock and with local_lock=none (NFSv4, or NFSv3 "
           "with rpc.statd running, Debian package nfs-common)";
  }
  if ((fsType == "cifs" || fsType == "smb3") && has("nobrl")) {
    return "an SMB mount with nobrl: locks are not sent to the server, so nodes on two "
           "machines can lose each other's updates; remount without nobrl";
  }
  return "";
}

}  // namespace zandor::admin
