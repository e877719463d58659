// What the file units (the atomic write and the sweep, the text reader and
// record files, the directory lock) stand on: the watch on every change they
// make, and the system calls they share: a file opened only when it is a
// plain file, the syncs, the retries after a signal, and the errors that
// name a path. Nothing outside those units needs more of this header than
// ChangeWatcher.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.hpp"
#include "platform/file_paths.hpp"
#include "platform/unique_fd.hpp"

namespace zandor::files {

// Every change the door makes to files through the file units, reported in
// the order of its system calls (the paths as resolved), for a test that
// works out what a power cut at any moment may leave on disk. The door
// itself watches nothing.
class ChangeWatcher {
 public:
  static constexpr std::int64_t kAtEnd = -1;  // an append's offset
  virtual ~ChangeWatcher() = default;
  virtual void Created(const std::string& path) = 0;
  virtual void Wrote(const std::string& path, std::int64_t offset, std::string_view bytes) = 0;
  virtual void CutTo(const std::string& path, std::int64_t length) = 0;
  virtual void Renamed(const std::string& from, const std::string& to) = 0;
  virtual void Removed(const std::string& path) = 0;
  // The file's data (and its length) on the disk.
  virtual void SyncedData(const std::string& path) = 0;
  // The names in the directory, as they stand, on the disk.
  virtual void SyncedDirectory(const std::string& directory) = 0;
  // Every file's data and every name on directory's file system on the disk.
  virtual void SyncedFileSystem(const std::string& directory) = 0;
};
// One watcher at a time; nullptr for none.
void WatchChanges(ChangeWatcher* watcher);

namespace internal {

ChangeWatcher* Watcher();

// Tells the watcher, when there is one.
template <typename Report>
void Tell(Report report) {
  if (ChangeWatcher* watcher = Watcher()) report(*watcher);
}

// Calls a system call again for as long as a signal interrupts it.
template <typename Call>
auto RetryEintr(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// ENOENT covers both a missing file and a missing directory on the way; the
// caller's error log is more useful when the two are told apart.
[[noreturn]] void ThrowForPath(int errnoValue, const std::string& path, const char* what);

// Error 75 for what stands at path instead of a plain file (kind, in the
// sysop's words).
DoorError NotPlainError(const std::string& path, const char* kind, const char* what);

// The one way a file of the door or the BBS is opened. Opening never waits
// (a FIFO with nobody at its other end, a device whose line is down): it is
// made without blocking, and only a plain file is kept, after which reads
// and writes block as usual. On failure the descriptor is empty and either
// errno says why or kind names what stands at the path.
UniqueFd OpenPlain(const std::string& path, int flags, const char*& kind, mode_t mode = 0666);
UniqueFd OpenOrThrow(const std::string& path, int flags, const char* what, mode_t mode = 0666);

// A lock file, made when missing. It holds no data and the next lock makes
// it again, so a power cut that takes its name costs nothing and its
// directory is not synced; the watcher still hears of its making, so that
// the states a cut may leave have it too.
UniqueFd OpenLockFile(const std::string& path, const char*& kind);
UniqueFd OpenLockOrThrow(const std::string& path);

// Writes every byte, going on after short writes; returns 0 or an errno value.
int WriteAllTo(int fd, std::string_view bytes);
// fdatasync: the data and the length, all a reader needs; 0 or an errno value.
int SyncData(int fd, const std::string& path);
// Makes the names in a directory durable (a rename, a new file). A failure
// leaves complete files either way, so it is not worth failing the caller
// for.
void SyncDirectory(const std::string& directory);

}  // namespace internal

}  // namespace zandor::files
