/*
 * Turns a path as a DOS program spells it into one that can be opened on a case-sensitive disk.
 * Resolve walks the path left to right and asks the disk about each component, first for the exact
 * name and then through a directory scan that ignores case. InDirectory only joins strings and
 * never touches the disk, so its result still needs Resolve. No state is kept between calls, so
 * each answer reflects the disk at that moment.
 */
#include "platform/file_paths.hpp"

#include <sys/stat.h>

#include <optional>
#include <utility>

namespace zandor::files {

namespace {

// Folds only A to Z, whatever the locale, so bytes above 127 in a name must match exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

namespace internal {

// The result is empty when the directory cannot be opened, and callers test for that before
// reading.
DirStream OpenDirectory(const std::string& directory) {
  return DirStream(opendir(directory.empty() ? "." : directory.c_str()));
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// An empty directory adds no slash, since "/name" would turn a relative path into one at the root.
std::string JoinPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

}  // namespace internal

namespace {

using internal::DirStream;
using internal::JoinPath;

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && FoldAscii(path[0]) >= 'a' &&
         FoldAscii(path[0]) <= 'z';
}

// The entry of directory that matches name without regard to case; of
// several, the first in byte order, so every node picks the same file.
std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view name) {
  const DirStream dir = internal::OpenDirectory(directory);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (internal::SameIgnoringAsciiCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  return best;
}

}  // namespace

std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// With directory "/door", "C:X.DAT" gives "/door/X.DAT", while "C:\X.DAT" loses its drive and
// comes back as "\X.DAT", its separator left for Resolve to turn.
std::string InDirectory(std::string_view directory, std::string_view path) {
  if (directory.empty() || directory == ".") return std::string(path);
  if (HasDrive(path)) path.remove_prefix(2);
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return std::string(path);
  return JoinPath(std::string(directory), path);
}

std::string Resolve(std::string_view path) {
  const bool given = !path.empty();
  if (HasDrive(path)) path.remove_prefix(2);
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::string out = absolute ? "/" : "";
  // Once this is false the disk is not asked again, as nothing can exist below a missing
  // component.
  bool onDisk = true;  // every component so far exists
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    if (!onDisk || component == "." || component == "..") {
      out = JoinPath(out, component);
      continue;
    }
    std::string exact = JoinPath(out, component);
    struct stat st {};
    // lstat accepts a symbolic link by its own name, even when its target is missing.
    if (lstat(exact.c_str(), &st) == 0) {
      out = std::move(exact);
      continue;
    }
    if (const auto found = FindIgnoringCase(out, component)) {
      out = JoinPath(out, *found);
    } else {
      onDisk = false;
      out = std::move(exact);
    }
  }
  if (out.empty() && given) return ".";  // "C:" or "./": the current directory
  return out;
}

bool Exists(std::string_view path) {
  struct stat st {};
  return stat(Resolve(path).c_str(), &st) == 0;
}

}  // namespace zandor::files
