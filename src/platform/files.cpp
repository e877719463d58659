#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/errors.hpp"
#include "platform/unique_fd.hpp"

namespace zandor::files {

namespace {

ChangeWatcher* watcher = nullptr;

// Tells the watcher, when there is one.
template <typename Report>
void Tell(Report report) {
  if (watcher != nullptr) report(*watcher);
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

// An open directory stream holds a descriptor too.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

DirStream OpenDirectory(const std::string& directory) {
  return DirStream(opendir(directory.empty() ? "." : directory.c_str()));
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string JoinPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// The entry of directory that matches name without regard to case; of
// several, the first in byte order, so every node picks the same file.
std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view name) {
  const DirStream dir = OpenDirectory(directory);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (SameIgnoringAsciiCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  return best;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT covers both a missing file and a missing directory on the way; the
// caller's error log is more useful when the two are told apart.
[[noreturn]] void ThrowForPath(int errnoValue, const std::string& path, const char* what) {
  std::string detail = std::string(what) + " " + path;
  if (errnoValue == ENOENT && !IsDirectory(ParentOf(path))) {
    throw DoorError{err::kPathNotFound, 0, std::move(detail)};
  }
  ThrowErrno(errnoValue, std::move(detail));
}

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

DoorError NotPlainError(const std::string& path, const char* kind, const char* what) {
  const std::string rest = std::string(" is ") + kind + ", not a file";
  return DoorError{err::kPathFileAccessError, 0, std::string(what) + " " + path + rest,
                   path + rest, FileNameOf(path) + rest};
}

// The one way a file of the door or the BBS is opened. Opening never waits
// (a FIFO with nobody at its other end, a device whose line is down): it is
// made without blocking, and only a plain file is kept, after which reads
// and writes block as usual. On failure the descriptor is empty and either
// errno says why or kind names what stands at the path.
UniqueFd OpenPlain(const std::string& path, int flags, const char*& kind, mode_t mode = 0666) {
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

// A lock file, made when missing. It holds no data and the next lock makes
// it again, so a power cut that takes its name costs nothing and its
// directory is not synced; the watcher still hears of its making, so that
// the states a cut may leave have it too.
UniqueFd OpenLockFile(const std::string& path, const char*& kind) {
  struct stat st {};
  const bool existed = lstat(path.c_str(), &st) == 0;
  UniqueFd fd = OpenPlain(path, O_RDWR | O_CREAT, kind);
  if (fd && !existed) Tell([&](ChangeWatcher& w) { w.Created(path); });
  return fd;
}

UniqueFd OpenOrThrow(const std::string& path, int flags, const char* what, mode_t mode = 0666) {
  const char* kind = nullptr;
  UniqueFd fd = OpenPlain(path, flags, kind, mode);
  if (kind != nullptr) throw NotPlainError(path, kind, what);
  if (!fd) ThrowForPath(errno, path, what);
  return fd;
}

UniqueFd OpenLockOrThrow(const std::string& path) {
  const char* kind = nullptr;
  UniqueFd fd = OpenLockFile(path, kind);
  if (kind != nullptr) throw NotPlainError(path, kind, "lock");
  if (!fd) ThrowForPath(errno, path, "lock");
  return fd;
}

// Writes every byte, going on after short writes; returns 0 or an errno value.
int WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = RetryEintr([&] { return write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string DecimalDigits(long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Drops a last line that is only the DOS end-of-file mark.
void DropEndOfFileMark(std::vector<std::string>& lines) {
  if (!lines.empty() && lines.back() == "\x1a") lines.pop_back();
}

void CheckField(std::size_t offset, std::size_t width, std::size_t size) {
  if (offset > size || width > size - offset) {
    throw DoorError{err::kFieldOverflow, 0,
                    "field at " + std::to_string(offset) + " width " + std::to_string(width) +
                        " past record of " + std::to_string(size)};
  }
}

off_t RecordOffset(long n, std::size_t length) {
  if (n < 1) throw DoorError{err::kBadRecordNumber, 0, "record " + std::to_string(n)};
  const auto index = static_cast<unsigned long long>(n - 1);
  if (index > static_cast<unsigned long long>(std::numeric_limits<off_t>::max()) / length) {
    throw DoorError{err::kBadRecordNumber, 0, "record " + std::to_string(n)};
  }
  return static_cast<off_t>(index * length);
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

}  // namespace

void WatchChanges(ChangeWatcher* w) { watcher = w; }

std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Resolve(std::string_view path) {
  const bool given = !path.empty();
  const bool drive = path.size() >= 2 && path[1] == ':' && FoldAscii(path[0]) >= 'a' &&
                     FoldAscii(path[0]) <= 'z';
  if (drive) path.remove_prefix(2);
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::string out = absolute ? "/" : "";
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

std::int64_t FileSize(std::string_view path) {
  const std::string resolved = Resolve(path);
  struct stat st {};
  if (stat(resolved.c_str(), &st) != 0) ThrowForPath(errno, resolved, "size of");
  return static_cast<std::int64_t>(st.st_size);
}

std::string ReadAll(std::string_view path) {
  const std::string resolved = Resolve(path);
  const UniqueFd fd = OpenOrThrow(resolved, O_RDONLY, "open");
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = RetryEintr([&] { return read(fd.get(), buffer, sizeof buffer); });
    if (n < 0) {
      const int e = errno;
      ThrowErrno(e, "read " + resolved);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::optional<char> LastByte(std::string_view path) {
  const std::string resolved = Resolve(path);
  const char* kind = nullptr;
  const UniqueFd fd = OpenPlain(resolved, O_RDONLY, kind);
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || st.st_size <= 0) return std::nullopt;
  char last = 0;
  if (RetryEintr([&] { return pread(fd.get(), &last, 1, st.st_size - 1); }) != 1) {
    return std::nullopt;
  }
  return last;
}

std::optional<DoorError> ReadProblem(std::string_view path) {
  const std::string resolved = Resolve(path);
  const char* kind = nullptr;
  const UniqueFd fd = OpenPlain(resolved, O_RDONLY, kind);
  if (kind != nullptr) return NotPlainError(resolved, kind, "open");
  if (fd) return std::nullopt;
  const int e = errno;
  const char* cause = e == ENOENT || e == ENOTDIR ? "not found"
                      : e == EACCES || e == EPERM ? "not readable (permission denied)"
                                                  : std::strerror(e);
  const std::string words = resolved + " " + cause;
  // Missing is 53 wherever it was looked for.
  const std::int16_t code = e == ENOTDIR ? err::kFileNotFound : ErrorCodeFromErrno(e);
  return DoorError{code, 0, "open " + words, words, FileNameOf(resolved) + " " + cause};
}

bool IsReadableFile(std::string_view path) { return !ReadProblem(path); }

std::string ReadUpTo(std::string_view path, std::size_t limit) {
  const std::string resolved = Resolve(path);
  const char* kind = nullptr;
  const UniqueFd fd = OpenPlain(resolved, O_RDONLY, kind);
  if (kind != nullptr) throw NotPlainError(resolved, kind, "open");
  if (!fd) ThrowErrno(errno, "open " + resolved);
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t n = RetryEintr([&] { return read(fd.get(), buffer, want); });
    if (n < 0) {
      throw DoorError{err::kDeviceIoError, 0, "read " + resolved};
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::vector<std::string> ReadLines(std::string_view path) {
  std::vector<std::string> lines = SplitLines(ReadAll(path));
  DropEndOfFileMark(lines);
  return lines;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    std::string_view line = text.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(newline + 1);
  }
  return lines;
}

TextReader::TextReader(std::string_view path) {
  const std::string resolved = Resolve(path);
  UniqueFd fd = OpenOrThrow(resolved, O_RDONLY, "open");
  file_ = fdopen(fd.get(), "rb");
  if (file_ == nullptr) {
    const int e = errno;
    ThrowErrno(e, "open " + resolved);
  }
  (void)fd.release();  // the stream's now: fclose closes it
}

TextReader::TextReader(TextReader&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

TextReader& TextReader::operator=(TextReader&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

TextReader::~TextReader() { Close(); }

namespace {

// getc that goes on after a signal; EOF only at the real end of the file.
int GetByteRetrying(std::FILE* file) {
  while (true) {
    const int c = std::getc(file);
    if (c != EOF) return c;
    if (!std::ferror(file)) return EOF;
    if (errno != EINTR) ThrowErrno(errno, "read text file");
    std::clearerr(file);
  }
}

}  // namespace

bool TextReader::ReadLine(std::string& line) {
  if (file_ == nullptr) throw DoorError{err::kBadFileNumber, 0, "read from a closed text file"};
  line.clear();
  bool readAny = false;
  bool ended = false;
  int c;
  while ((c = GetByteRetrying(file_)) != EOF) {
    readAny = true;
    if (c == '\n') {
      ended = true;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!readAny) return false;
  if (ended && !line.empty() && line.back() == '\r') line.pop_back();
  if (line == "\x1a") {
    const int next = GetByteRetrying(file_);
    if (next == EOF) {
      line.clear();
      return false;
    }
    std::ungetc(next, file_);
  }
  return true;
}

std::string TextReader::ReadLineOrFail() {
  std::string line;
  if (!ReadLine(line)) throw DoorError{err::kInputPastEnd, 0, "read past end of text file"};
  return line;
}

void TextReader::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

namespace {

// fdatasync: the data and the length, all a reader needs; 0 or an errno value.
int SyncData(int fd, const std::string& path) {
  if (RetryEintr([&] { return fdatasync(fd); }) != 0) return errno;
  Tell([&](ChangeWatcher& w) { w.SyncedData(path); });
  return 0;
}

// Makes the names in a directory durable (a rename, a new file). A failure
// leaves complete files either way, so it is not worth failing the caller
// for.
void SyncDirectory(const std::string& directory) {
  const UniqueFd dirFd(
      RetryEintr([&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (dirFd && RetryEintr([&] { return fsync(dirFd.get()); }) == 0) {
    Tell([&](ChangeWatcher& w) { w.SyncedDirectory(directory); });
  }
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

std::string PrintNumber(long long value) {
  return (value < 0 ? "" : " ") + DecimalDigits(value) + " ";
}

void Record::PutText(std::size_t offset, std::size_t width, std::string_view text) {
  CheckField(offset, width, bytes_.size());
  const std::size_t kept = std::min(width, text.size());
  bytes_.replace(offset, kept, text.substr(0, kept));
  bytes_.replace(offset + kept, width - kept, width - kept, ' ');
}

std::string Record::GetText(std::size_t offset, std::size_t width) const {
  CheckField(offset, width, bytes_.size());
  return bytes_.substr(offset, width);
}

void Record::PutInt16(std::size_t offset, std::int16_t value) {
  CheckField(offset, 2, bytes_.size());
  const auto u = static_cast<std::uint16_t>(value);
  bytes_[offset] = static_cast<char>(u & 0xFF);
  bytes_[offset + 1] = static_cast<char>(u >> 8);
}

std::int16_t Record::GetInt16(std::size_t offset) const {
  CheckField(offset, 2, bytes_.size());
  const auto lo = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[offset]));
  const auto hi = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[offset + 1]));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

void Record::PutInt32(std::size_t offset, std::int32_t value) {
  CheckField(offset, 4, bytes_.size());
  const auto u = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes_[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  }
}

std::int32_t Record::GetInt32(std::size_t offset) const {
  CheckField(offset, 4, bytes_.size());
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[offset + i])) << (8 * i);
  }
  return static_cast<std::int32_t>(u);
}

void Record::PutByte(std::size_t offset, std::uint8_t value) {
  CheckField(offset, 1, bytes_.size());
  bytes_[offset] = static_cast<char>(value);
}

std::uint8_t Record::GetByte(std::size_t offset) const {
  CheckField(offset, 1, bytes_.size());
  return static_cast<std::uint8_t>(bytes_[offset]);
}

RecordFile::RecordFile(std::string_view path, std::size_t recordLength, bool create)
    : length_(recordLength), path_(Resolve(path)) {
  if (recordLength == 0) throw DoorError{err::kIllegalFunctionCall, 0, "record length 0"};
  const bool existed = !create || Exists(path_);
  fd_ = OpenOrThrow(path_, O_RDWR | (create ? O_CREAT : 0), "open");
  if (!existed) {
    Tell([&](ChangeWatcher& w) { w.Created(path_); });
    SyncDirectory(ParentOf(path_));
  }
}

RecordFile::RecordFile(RecordFile&&) noexcept = default;
RecordFile& RecordFile::operator=(RecordFile&&) noexcept = default;
RecordFile::~RecordFile() = default;

long RecordFile::Count() const {
  if (!fd_) throw DoorError{err::kBadFileNumber, 0, "count of a closed file"};
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) ThrowErrno(errno, "size of " + path_);
  return static_cast<long>(static_cast<std::uint64_t>(st.st_size) / length_);
}

Record RecordFile::Read(long n) const {
  if (!fd_) throw DoorError{err::kBadFileNumber, 0, "read from a closed file"};
  const off_t offset = RecordOffset(n, length_);
  std::string bytes(length_, '\0');
  std::size_t got = 0;
  while (got < length_) {
    const ssize_t r = RetryEintr([&] {
      return pread(fd_.get(), bytes.data() + got, length_ - got, offset + static_cast<off_t>(got));
    });
    if (r < 0) ThrowErrno(errno, "read " + path_);
    if (r == 0) break;  // past the end: the rest stays zero
    got += static_cast<std::size_t>(r);
  }
  return Record(std::move(bytes));
}

void RecordFile::Write(long n, const Record& record) {
  if (!fd_) throw DoorError{err::kBadFileNumber, 0, "write to a closed file"};
  const off_t offset = RecordOffset(n, length_);
  if (record.size() > length_) {
    throw DoorError{err::kFieldOverflow, 0, "record longer than " + std::to_string(length_)};
  }
  std::string bytes = record.bytes();
  bytes.resize(length_, '\0');
  std::size_t done = 0;
  while (done < length_) {
    const ssize_t w = RetryEintr([&] {
      return pwrite(fd_.get(), bytes.data() + done, length_ - done, offset + static_cast<off_t>(done));
    });
    if (w < 0) ThrowErrno(errno, "write " + path_);
    if (w == 0) ThrowErrno(EIO, "write " + path_);
    done += static_cast<std::size_t>(w);
  }
  Tell([&](ChangeWatcher& watch) { watch.Wrote(path_, offset, bytes); });
  if (const int e = SyncData(fd_.get(), path_); e != 0) ThrowErrno(e, "write " + path_);
}

void RecordFile::Close() { fd_.reset(); }

namespace {

// Takes the lock with a blocking flock on a thread of its own: the kernel
// hands the lock over the moment it is let go, while the door's own thread
// goes on listening to the line. The thread says when it is done through a
// pipe, which is what a wait polls. A wait given up leaves the thread to
// drop the lock and the descriptor whenever its flock returns.
class LockTaker final : public WaitSource {
 public:
  enum Phase { kWaiting, kTaken, kFailed, kAbandoned };

  explicit LockTaker(int fd) : state_(std::make_shared<State>()) {
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) ThrowErrno(errno, "lock wait");
    state_->wakeRead.reset(wake[0]);
    state_->wakeWrite.reset(wake[1]);
    state_->fd = fd;
    try {
      std::thread([state = state_] { Take(*state); }).detach();
    } catch (const std::system_error& e) {
      ThrowErrno(e.code().value(), "lock wait");
    }
  }
  int PollFd() const override { return state_->wakeRead.get(); }
  bool InputPending() const override { return state_->phase.load() != kWaiting; }
  Phase Now() const { return static_cast<Phase>(state_->phase.load()); }
  int Error() const { return state_->error; }
  // Gives the wait up. While the thread still waits, it takes fd over and
  // closes it once its flock returns; when it has already finished, fd
  // stays the caller's.
  void Abandon(UniqueFd& fd) {
    int waiting = kWaiting;
    if (state_->phase.compare_exchange_strong(waiting, kAbandoned)) (void)fd.release();
  }

 private:
  struct State {
    int fd = -1;  // the lock's, until the wait is given up
    UniqueFd wakeRead;
    UniqueFd wakeWrite;
    int error = 0;
    std::atomic<int> phase{kWaiting};
  };

  static void Take(State& state) {
    // Stop signals are for the door's own thread, whose wait they end.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    const int result = RetryEintr([&] { return flock(state.fd, LOCK_EX); });
    state.error = result == 0 ? 0 : errno;
    int waiting = kWaiting;
    if (state.phase.compare_exchange_strong(waiting, result == 0 ? kTaken : kFailed)) {
      if (write(state.wakeWrite.get(), "!", 1) < 0) {
        // The phase alone already ends the wait.
      }
    } else {
      // The wait was given up and the descriptor is this thread's
      // (Abandon): the lock goes with it.
      UniqueFd(state.fd).reset();
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace

DirLock::DirLock(LockWaiter& waiter, std::string_view directory) {
  const std::string path = Resolve(std::string(directory) + "/zandor.lck");
  fd_ = OpenLockOrThrow(path);
  if (RetryEintr([&] { return flock(fd_.get(), LOCK_EX | LOCK_NB); }) == 0) return;
  if (errno != EWOULDBLOCK) {
    const int e = errno;
    fd_.reset();
    ThrowErrno(e, "lock " + path);
  }
  std::optional<LockTaker> taker;
  // Drops the claim: the thread keeps the descriptor when it is still
  // waiting, and otherwise the lock it took goes with the descriptor.
  const auto letGo = [&] {
    if (taker) taker->Abandon(fd_);
    fd_.reset();
  };
  bool givenUp = false;
  try {
    taker.emplace(fd_.get());
    std::int64_t nextWaitMs = 1;
    int attempt = 0;
    while (!givenUp && taker->Now() == LockTaker::kWaiting) {
      givenUp = !waiter.Wait(attempt++, nextWaitMs, &*taker);
      nextWaitMs = std::min(nextWaitMs * 2, kLockRetryMaxMs);
    }
    if (!givenUp && taker->Now() == LockTaker::kFailed) {
      ThrowErrno(taker->Error(), "lock " + path);
    }
  } catch (...) {
    letGo();
    throw;
  }
  if (givenUp) {
    letGo();
    waiter.GaveUp();
    throw DoorError{err::kDeviceUnavailable, 0, "lock wait given up: " + path};
  }
  try {
    waiter.Taken();
  } catch (...) {
    letGo();
    throw;
  }
}

DirLock::~DirLock() {
  if (fd_) flock(fd_.get(), LOCK_UN);
}

UniqueFd TryLockFile(std::string_view path, std::int64_t byte) {
  const std::string resolved = Resolve(path);
  UniqueFd fd = OpenLockOrThrow(resolved);
  // An open file description's lock (not the process's), so that it goes
  // only with its own descriptor, and a byte of the file rather than all.
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  if (RetryEintr([&] { return fcntl(fd.get(), F_OFD_SETLK, &range); }) == 0) return fd;
  const int e = errno;
  if (e != EAGAIN && e != EACCES) ThrowErrno(e, "lock " + resolved);
  return {};
}

std::string DirLockProblem(std::string_view directory) {
  return LockProblemOn(Resolve(std::string(directory) + "/zandor.lck"));
}

std::string LockProblemOn(std::string_view lockFile) {
  const std::string path(lockFile);
  const char* kind = nullptr;
  const UniqueFd fd = OpenLockFile(path, kind);
  if (kind != nullptr) throw NotPlainError(path, kind, "lock");
  if (!fd) {
    // A read-only or full disk, or a folder the door may not write in: that
    // is what the sysop must hear, not a word on locks.
    const int e = errno;
    const std::string cause = std::string(": ") + std::strerror(e);
    const std::string words = "cannot make " + path + cause;
    throw DoorError{ErrorCodeFromErrno(e), 0, "lock " + words, words,
                    "cannot make " + FileNameOf(path) + cause};
  }
  std::string problem;
  if (RetryEintr([&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) {
    flock(fd.get(), LOCK_UN);
  } else if (errno != EWOULDBLOCK) {
    problem = "cannot lock " + path + ": " + std::strerror(errno);
  }
  return problem;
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
  const std::string first = Resolve(*paths.begin());
  const std::size_t slash = first.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : first.substr(0, slash));
  std::vector<std::string> names;
  for (std::string_view path : paths) {
    const std::string target = Resolve(path);
    const std::size_t at = target.rfind('/');
    names.push_back(at == std::string::npos ? target : target.substr(at + 1));
  }
  return SweepUnderItsLock(doorDirectory, directory, std::move(names));
}

}  // namespace zandor::files
