// Where a file of the door directory or of the BBS is on disk.
//
// Names written by BBS packages for DOS come in any case and with "\" as the
// separator; on Linux the files are usually lower case. Every path the file
// units open goes through Resolve, which matches each component without
// regard to case.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>
#include <string_view>

namespace zandor::files {

// "\" and "/" both separate. Each component that exists on disk is matched
// without regard to case (an exact match wins); the first component that
// does not exist, and everything after it, keep the spelling given, so a new
// file is created under the name the program writes. A DOS drive prefix
// ("C:") is dropped.
std::string Resolve(std::string_view path);
bool Exists(std::string_view path);
// The last part of a path ("/" or "\\" before it), what a caller may read
// of where a file is: the name alone, whatever blanks its folders hold.
std::string FileNameOf(std::string_view path);
// The folder of a resolved path ("/" separates): "." for a bare name, "/"
// for one at the root.
std::string ParentOf(const std::string& path);
// path as seen from directory: a relative path (a DOS drive prefix dropped,
// as Resolve drops it) goes under directory, an absolute one stays. The
// current directory ("." or "") changes nothing, so a door that works where
// it was started names every file as it always did.
std::string InDirectory(std::string_view directory, std::string_view path);

// Path pieces the file units share; not for their callers.
namespace internal {

// An open directory stream holds a descriptor too.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;
DirStream OpenDirectory(const std::string& directory);  // "" is "."

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string JoinPath(const std::string& directory, std::string_view name);

}  // namespace internal

}  // namespace zandor::files
