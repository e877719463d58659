#include "platform/file_writes.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/file_calls.hpp"
#include "platform/file_paths.hpp"
#include "platform/unique_fd.hpp"

namespace zandor::files {

using namespace internal;

namespace {

// A rewrite that could not be made: which file and why, in words, since a
// full disk or a folder the door may not write in is the sysop's to mend.
[[noreturn]] void ThrowCannotWrite(int errnoValue, const std::string& target) {
  try {
    ThrowForPath(errnoValue, target, "write");
  } catch (DoorError& e) {
    const std::string cause = std::string(": ") + std::strerror(errnoValue);
    e.shown = "cannot write " + target + cause;
    e.forCaller = "cannot write " + FileNameOf(target) + cause;
    throw;
  }
}

std::string TemporaryName(const std::string& target, int attempt) {
  return target + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

// The name of a temporary of WriteFileAtomic: "<target>.<pid>-<n>.tmp".
// Returns the target's name, or nothing for any other name.
std::optional<std::string_view> TargetOfTemporary(std::string_view name) {
  constexpr std::string_view kEnd = ".tmp";
  if (!name.ends_with(kEnd)) return std::nullopt;
  name.remove_suffix(kEnd.size());
  const auto digitsBefore = [&name](std::size_t end) {
    std::size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    return start;
  };
  const std::size_t attemptAt = digitsBefore(name.size());
  if (attemptAt == name.size() || attemptAt == 0 || name[attemptAt - 1] != '-') {
    return std::nullopt;
  }
  const std::size_t pidAt = digitsBefore(attemptAt - 1);
  if (pidAt == attemptAt - 1 || pidAt < 2 || name[pidAt - 1] != '.') return std::nullopt;
  return name.substr(0, pidAt - 1);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Locks a new temporary for its writer. False when the name no longer leads
// to fd's file (a sweep took it for debris in the moment before the lock):
// the writer starts again under another name. A share that refuses locks
// leaves the temporary unlocked; the door does not run there (DirLockProblem).
bool HoldTemporary(int fd, const std::string& temp) {
  if (RetryEintr([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    return errno != EWOULDBLOCK;
  }
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && stat(temp.c_str(), &named) == 0 && SameFile(held, named);
}

// Removes one temporary when nobody holds its lock and the name still leads
// to the file that was locked. True when it went.
bool RemoveIfDead(const std::string& path) {
  // Open for writing, as an exclusive lock on a network share needs; a
  // temporary of a read-only file can only be opened for reading.
  const auto openAs = [&path](int mode) {
    return RetryEintr(
        [&] { return open(path.c_str(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
  };
  UniqueFd fd(openAs(O_WRONLY));
  if (!fd && errno == EACCES) fd.reset(openAs(O_RDONLY));
  if (!fd) return false;
  struct stat held {};
  struct stat named {};
  return fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) &&
         RetryEintr([&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0 &&
         lstat(path.c_str(), &named) == 0 && SameFile(held, named) && unlink(path.c_str()) == 0 &&
         (Tell([&](ChangeWatcher& w) { w.Removed(path); }), true);
}

// The sweep behind RemoveDeadTemporaries: every temporary in directory, or
// only those of the targets named in onlyFor.
int RemoveDeadIn(const std::string& directory,
                 std::optional<std::vector<std::string>> onlyFor) {
  const DirStream dir = OpenDirectory(directory);
  if (!dir) return 0;
  std::vector<std::string> candidates;
  while (const dirent* entry = readdir(dir.get())) {
    const auto target = TargetOfTemporary(entry->d_name);
    const auto named = [&target](const std::string& name) {
      return SameIgnoringAsciiCase(*target, name);
    };
    if (target && (!onlyFor || std::any_of(onlyFor->begin(), onlyFor->end(), named))) {
      candidates.push_back(JoinPath(directory, entry->d_name));
    }
  }
  int removed = 0;
  for (const std::string& path : candidates) removed += RemoveIfDead(path) ? 1 : 0;
  return removed;
}


// A temporary of WriteFilesAtomic, written and synced, still locked by its
// descriptor until the rename.
struct Replacement {
  std::string target;
  std::string temp;
  UniqueFd fd;
};

void Discard(Replacement& r) {
  r.fd.reset();
  unlink(r.temp.c_str());
}

Replacement Prepare(std::string_view path, std::string_view bytes) {
  Replacement r;
  r.target = Resolve(path);
  const std::size_t slash = r.target.rfind('/');
  const std::string prefix = slash == std::string::npos ? "" : r.target.substr(0, slash + 1);
  const std::string base = r.target.substr(prefix.size());
  if (base.empty() || base == "." || base == "..") {
    throw DoorError{err::kBadFileName, 0, "write " + std::string(path)};
  }

  struct stat old {};
  const bool replacing = stat(r.target.c_str(), &old) == 0;

  // The pid keeps nodes apart and O_EXCL the rest, so a stale temporary left
  // by a crash under a recycled pid is stepped over, never written into. The
  // lock on the temporary, held until the rename, tells a sweep that its
  // writer lives; a sweep that came between the create and the lock has
  // removed the name, so the name is checked again under the lock.
  for (int attempt = 0; !r.fd; ++attempt) {
    r.temp = TemporaryName(prefix + base, attempt);
    r.fd.reset(RetryEintr(
        [&] { return open(r.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
    if (!r.fd && (errno != EEXIST || attempt >= 999)) ThrowCannotWrite(errno, r.target);
    if (r.fd && !HoldTemporary(r.fd.get(), r.temp)) r.fd.reset();
  }
  Tell([&](ChangeWatcher& w) { w.Created(r.temp); });

  int e = 0;
  if (replacing && fchmod(r.fd.get(), old.st_mode & 07777) != 0) e = errno;
  if (e == 0) e = WriteAllTo(r.fd.get(), bytes);
  if (e == 0) Tell([&](ChangeWatcher& w) { w.Wrote(r.temp, 0, bytes); });
  // Synced before the rename: a file system may make the rename durable
  // before the data, and a power cut would then leave the name on an empty
  // file.
  if (e == 0) e = SyncData(r.fd.get(), r.temp);
  if (e != 0) {
    Discard(r);
    ThrowCannotWrite(e, r.target);
  }
  return r;
}

}  // namespace

void WriteFileAtomic(std::string_view path, std::string_view bytes) {
  WriteFilesAtomic({{path, bytes}});
}

void WriteFilesAtomic(std::initializer_list<FileContent> contents) {
  std::vector<Replacement> ready;
  ready.reserve(contents.size());
  try {
    for (const FileContent& content : contents) ready.push_back(Prepare(content.path, content.bytes));
  } catch (...) {
    for (Replacement& r : ready) Discard(r);
    throw;
  }
  std::vector<std::string> directories;
  const auto syncDirectories = [&directories] {
    for (const std::string& directory : directories) SyncDirectory(directory);
  };
  for (std::size_t i = 0; i < ready.size(); ++i) {
    Replacement& r = ready[i];
    // Renamed before the close, which ends the temporary's lock.
    int e = rename(r.temp.c_str(), r.target.c_str()) == 0 ? 0 : errno;
    const bool renamed = e == 0;
    if (renamed) Tell([&](ChangeWatcher& w) { w.Renamed(r.temp, r.target); });
    const int closeError = r.fd.CloseReporting();
    if (e == 0) e = closeError;
    const std::string directory = ParentOf(r.target);
    if (renamed && std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(directory);
    }
    if (e != 0) {
      if (!renamed) unlink(r.temp.c_str());
      for (std::size_t j = i + 1; j < ready.size(); ++j) Discard(ready[j]);
      syncDirectories();
      ThrowErrno(e, "write " + r.target);
    }
  }
  syncDirectories();
}

void RewriteInPlaceUnsynced(std::string_view path, std::string_view bytes) {
  const std::string resolved = Resolve(path);
  UniqueFd fd = OpenOrThrow(resolved, O_WRONLY, "rewrite");
  std::size_t done = 0;
  int e = 0;
  while (e == 0 && done < bytes.size()) {
    const ssize_t n = RetryEintr([&] {
      return pwrite(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    });
    if (n < 0) e = errno;
    if (n == 0) e = EIO;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (e == 0 &&
      RetryEintr([&] { return ftruncate(fd.get(), static_cast<off_t>(bytes.size())); }) != 0) {
    e = errno;
  }
  fd.reset();
  Tell([&](ChangeWatcher& w) {
    w.Wrote(resolved, 0, bytes);
    w.CutTo(resolved, static_cast<std::int64_t>(bytes.size()));
  });
  if (e != 0) ThrowErrno(e, "rewrite " + resolved);
}

void WriteLinesAtomic(std::string_view path, const std::vector<std::string>& lines) {
  WriteFileAtomic(path, JoinLines(lines));
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void SyncFileSystem(std::string_view directory) {
  const std::string resolved = Resolve(directory.empty() ? "." : directory);
  const UniqueFd dirFd(
      RetryEintr([&] { return open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (dirFd && RetryEintr([&] { return syncfs(dirFd.get()); }) == 0) {
    Tell([&](ChangeWatcher& w) { w.SyncedFileSystem(resolved); });
  }
}

void AppendLine(std::string_view path, std::string_view line) {
  const std::string resolved = Resolve(path);
  const bool existed = Exists(resolved);
  UniqueFd fd = OpenOrThrow(resolved, O_WRONLY | O_APPEND | O_CREAT, "append to");
  if (!existed) Tell([&](ChangeWatcher& w) { w.Created(resolved); });
  std::string bytes(line);
  bytes += "\r\n";
  int e = WriteAllTo(fd.get(), bytes);
  if (e == 0) Tell([&](ChangeWatcher& w) { w.Wrote(resolved, ChangeWatcher::kAtEnd, bytes); });
  if (e == 0) e = SyncData(fd.get(), resolved);
  fd.reset();
  if (e == 0 && !existed) SyncDirectory(ParentOf(resolved));
  if (e != 0) ThrowErrno(e, "append to " + resolved);
}

void Remove(std::string_view path) {
  const std::string resolved = Resolve(path);
  if (RetryEintr([&] { return unlink(resolved.c_str()); }) != 0) {
    ThrowForPath(errno, resolved, "remove");
  }
  Tell([&](ChangeWatcher& w) { w.Removed(resolved); });
}

bool RemoveIfExists(std::string_view path) {
  const std::string resolved = Resolve(path);
  if (RetryEintr([&] { return unlink(resolved.c_str()); }) == 0) {
    Tell([&](ChangeWatcher& w) { w.Removed(resolved); });
    return true;
  }
  if (errno == ENOENT || errno == ENOTDIR) return false;
  ThrowForPath(errno, resolved, "remove");
}

namespace {

// The sweep's own lock, taken without waiting; none when another node holds
// it (or it cannot be had at all, and then no sweep is safe).
UniqueFd TakeSweepLock(std::string_view doorDirectory) {
  const std::string path =
      Resolve(std::string(doorDirectory.empty() ? "." : doorDirectory) + "/" +
              std::string(kSweepLockName));
  const char* kind = nullptr;
  UniqueFd fd = OpenLockFile(path, kind);
  if (fd && RetryEintr([&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) fd.reset();
  return fd;
}

int SweepUnderItsLock(std::string_view doorDirectory, const std::string& directory,
                      std::optional<std::vector<std::string>> onlyFor) {
  const UniqueFd lock = TakeSweepLock(doorDirectory);
  if (!lock) return 0;
  return RemoveDeadIn(directory, std::move(onlyFor));
}

}  // namespace

int RemoveDeadTemporaries(std::string_view directory) {
  return SweepUnderItsLock(directory, Resolve(directory.empty() ? "." : directory),
                           std::nullopt);
}

int RemoveDeadTemporariesOf(std::initializer_list<std::string_view> paths,
                            std::string_view doorDirectory) {
  if (paths.size() == 0) return 0;
  // One look at the folder of the first: the others are beside it.
  const std::string directory = ParentOf(Resolve(*paths.begin()));
  std::vector<std::string> names;
  for (std::string_view path : paths) {
    const std::string target = Resolve(path);
    const std::size_t at = target.rfind('/');
    names.push_back(at == std::string::npos ? target : target.substr(at + 1));
  }
  return SweepUnderItsLock(doorDirectory, directory, std::move(names));
}


}  // namespace zandor::files
