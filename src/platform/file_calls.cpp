/*
 * Opens, writes and syncs files through raw descriptors, and turns failures into errno values or
 * DoorErrors. OpenPlain is the base of the open calls: OpenOrThrow and OpenLockFile go through it,
 * and OpenLockOrThrow adds the throwing to the latter. A refusal comes back either as a kind
 * (something other than a plain file) or as errno, so callers look at kind first. One file-wide
 * watcher pointer is told of lock files made and of syncs that succeeded.
 */
#include "platform/file_calls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace zandor::files {

namespace {

ChangeWatcher* watcher = nullptr;

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What stands at a path instead of a plain file, in the sysop's words;
// nullptr for a plain file.
const char* NotPlainKind(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no plain file";
}

}  // namespace

// Only the pointer is kept, so w has to outlive its registration; a later call replaces it.
void WatchChanges(ChangeWatcher* w) { watcher = w; }

namespace internal {

ChangeWatcher* Watcher() { return watcher; }

// ENOENT alone does not say whether the file or its folder is missing, so the parent is looked at:
// no such directory gives error 76, anything else goes by errnoValue.
void ThrowForPath(int errnoValue, const std::string& path, const char* what) {
  std::string detail = std::string(what) + " " + path;
  if (errnoValue == ENOENT && !IsDirectory(ParentOf(path))) {
    throw DoorError{err::kPathNotFound, 0, std::move(detail)};
  }
  ThrowErrno(errnoValue, std::move(detail));
}

DoorError NotPlainError(const std::string& path, const char* kind, const char* what) {
  const std::string rest = std::string(" is ") + kind + ", not a file";
  return DoorError{err::kPathFileAccessError, 0, std::string(what) + " " + path + rest,
                   path + rest, FileNameOf(path) + rest};
}

// O_NONBLOCK keeps the open of a FIFO without a writer from hanging; it is cleared again once
// fstat has shown a plain file.
UniqueFd OpenPlain(const std::string& path, int flags, const char*& kind, mode_t mode) {
  kind = nullptr;
  UniqueFd fd(
      // No controlling terminal from a tty named where a file should be.
      RetryEintr([&] { return open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode); }));
  if (!fd) {
    const int e = errno;
    struct stat st {};
    // A directory refuses a writer with EISDIR, a FIFO with no reader at
    // its other end with ENXIO.
    if ((e == EISDIR || e == ENXIO) && stat(path.c_str(), &st) == 0) {
      kind = NotPlainKind(st.st_mode);
    }
    // The stat above may have changed errno, which callers read when kind is null.
    errno = e;
    return fd;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return UniqueFd();
  kind = NotPlainKind(st.st_mode);
  if (kind != nullptr) return UniqueFd();
  const int status = fcntl(fd.get(), F_GETFL);
  if (status == -1 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) == -1) return UniqueFd();
  return fd;
}

UniqueFd OpenOrThrow(const std::string& path, int flags, const char* what, mode_t mode) {
  const char* kind = nullptr;
  UniqueFd fd = OpenPlain(path, flags, kind, mode);
  if (kind != nullptr) throw NotPlainError(path, kind, what);
  if (!fd) ThrowForPath(errno, path, what);
  return fd;
}

UniqueFd OpenLockFile(const std::string& path, const char*& kind) {
  struct stat st {};
  // Looked up before the open, since O_CREAT does not tell whether it made the file.
  const bool existed = lstat(path.c_str(), &st) == 0;
  UniqueFd fd = OpenPlain(path, O_RDWR | O_CREAT, kind);
  if (fd && !existed) Tell([&](ChangeWatcher& w) { w.Created(path); });
  return fd;
}

UniqueFd OpenLockOrThrow(const std::string& path) {
  const char* kind = nullptr;
  UniqueFd fd = OpenLockFile(path, kind);
  if (kind != nullptr) throw NotPlainError(path, kind, "lock");
  if (!fd) ThrowForPath(errno, path, "lock");
  return fd;
}

// A write may take only part: of 10 bytes with 4 written, the loop goes on with the other 6. A
// write of 0 becomes EIO, as it would otherwise loop forever.
int WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = RetryEintr([&] { return write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int SyncData(int fd, const std::string& path) {
  if (RetryEintr([&] { return fdatasync(fd); }) != 0) return errno;
  Tell([&](ChangeWatcher& w) { w.SyncedData(path); });
  return 0;
}

// Makes new or renamed entries durable, which syncing the file's data alone need not do. Failure
// is not reported.
void SyncDirectory(const std::string& directory) {
  const UniqueFd dirFd(
      RetryEintr([&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (dirFd && RetryEintr([&] { return fsync(dirFd.get()); }) == 0) {
    Tell([&](ChangeWatcher& w) { w.SyncedDirectory(directory); });
  }
}

}  // namespace internal

}  // namespace zandor::files
