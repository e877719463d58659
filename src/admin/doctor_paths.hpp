// Small helpers of the doctor's checks: paths in the door directory, rights
// as this process has them, and words for the report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zandor::admin {

// name in dir, found without regard to case as the door finds it.
std::string PathIn(std::string_view dir, std::string_view name);
// A path from a file of the door's (relative ones count from the door
// directory, where the door runs), found without regard to case.
std::string InDoorDirectory(std::string_view doorDir, std::string_view path);
std::string AbsolutePath(std::string_view path);
// The folder part of a path ("/" for one at the root).
std::string FolderOf(std::string_view path);
bool IsDirectory(std::string_view path);
// faccessat with the effective ids, as the door's opens are judged; on
// false, LastError says why.
bool Accessible(std::string_view path, int mode);
std::string LastError();
// "a, b and c", at most a handful named.
std::string Listed(const std::vector<std::string>& names);
std::string SizeText(unsigned long long bytes);
// /proc/self/mountinfo, "" where there is none.
std::string ReadMountInfo();

}  // namespace zandor::admin
