/*
 * Turns names from the door's files into paths, asks the system about folders and rights, and puts
 * lists and sizes into words. PathIn and InDoorDirectory end in files::Resolve, while AbsolutePath
 * and FolderOf rework the text of a path. A failed Accessible leaves its reason in errno, so
 * LastError has to be asked before another call changes it.
 */
#include "admin/doctor_paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/files.hpp"

namespace zandor::admin {

namespace {

constexpr std::size_t kNamesListed = 5;

}  // namespace

std::string PathIn(std::string_view dir, std::string_view name) {
  return files::Resolve(std::string(dir) + "/" + std::string(name));
}

std::string InDoorDirectory(std::string_view doorDir, std::string_view path) {
  // DOS spellings count as absolute too: "C:\X" and "\X" stay out of doorDir, while "sub/x" goes
  // below it.
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (absolute || drive) return files::Resolve(path);
  return PathIn(doorDir, path);
}

std::string AbsolutePath(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::string(path), error);
  if (error) return std::string(path);
  // Normalizing "/a/b/." leaves "/a/b/"; the loop drops that slash but keeps a lone "/", as
  // FolderOf and the mount comparison need.
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string FolderOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

bool IsDirectory(std::string_view path) {
  struct stat st {};
  return stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Accessible(std::string_view path, int mode) {
  return faccessat(AT_FDCWD, std::string(path).c_str(), mode, AT_EACCESS) == 0;
}

std::string LastError() { return std::strerror(errno); }

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  const std::size_t shown = std::min(names.size(), kNamesListed);
  for (std::size_t i = 0; i < shown; ++i) {
    // Three names give "a, b and c"; with seven, five are joined by commas and " and 2 more"
    // follows.
    if (i > 0) out += i + 1 == shown && shown == names.size() ? " and " : ", ";
    out += names[i];
  }
  if (shown < names.size()) out += " and " + std::to_string(names.size() - shown) + " more";
  return out;
}

std::string SizeText(unsigned long long bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // 1536 becomes "1.5 KiB"; the limit of 4 keeps unit inside kUnits.
  while (value >= 1024.0 && unit < 4) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string ReadMountInfo() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zandor::admin
