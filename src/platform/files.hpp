// Files of the door directory and of the BBS.
//
// Names written by BBS packages for DOS come in any case and with "\" as the
// separator; on Linux the files are usually lower case. Every path goes
// through Resolve, which matches each component without regard to case.
// Failures throw DoorError with the classic error numbers (53 file not found,
// 62 input past end, 61 disk full, ...).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "platform/unique_fd.hpp"
#include "platform/wait_source.hpp"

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
// Delete; a missing file is error 53. The directory is not synced: the door
// removes only files whose coming back after a power cut is harmless (the
// saved game of a day that is over, which the calendar no longer offers; a
// damaged file it makes again; debris).
void Remove(std::string_view path);
bool RemoveIfExists(std::string_view path);
std::int64_t FileSize(std::string_view path);  // 53 when missing

// Every file is opened without waiting, and only a plain file is used: a
// directory, a FIFO, a device or a socket where a file should be is error
// 75, with words naming what stands there (DoorError::shown). A FIFO with
// nobody at its other end can then never hold the door up.

// Why path is no plain file that opens for reading: nothing when it is one,
// else the error a read would end in (53 missing, wherever it was looked
// for; 70 not readable; 75 no plain file ...), its shown words naming the
// path and the cause. Looking never waits.
std::optional<DoorError> ReadProblem(std::string_view path);
bool IsReadableFile(std::string_view path);

// Whole-file reads; 53 when missing.
std::string ReadAll(std::string_view path);
// The file's last byte; nothing when it is empty or cannot be read.
std::optional<char> LastByte(std::string_view path);
// The first limit bytes of a file (all of a shorter one), for files whose
// reader needs only their start however long they are. A file that does not
// open is the error of its errno (53 when missing, whatever the folder); a
// failed read is 57.
std::string ReadUpTo(std::string_view path, std::size_t limit);
// Lines ended by CR LF or LF (a last line without an end counts too); the
// ends are not part of the lines. A single CR that is not before LF stays.
// ReadLines and TextReader also take a last line that is only the DOS
// end-of-file mark (0x1A, appended by DOS editors) as the end of the file;
// SplitLines keeps it.
std::vector<std::string> ReadLines(std::string_view path);
std::vector<std::string> SplitLines(std::string_view text);

// Line input over an open file, for the files read a line at a time (the
// door configuration file stays open across start-up).
class TextReader {
 public:
  TextReader() = default;
  explicit TextReader(std::string_view path);  // 53 when missing
  TextReader(TextReader&&) noexcept;
  TextReader& operator=(TextReader&&) noexcept;
  ~TextReader();
  bool IsOpen() const { return file_ != nullptr; }
  // Next line without its end; false at end of file. Reading from a reader
  // that is not open is error 52.
  bool ReadLine(std::string& line);
  // Next line; error 62 (Input Past End) at end of file.
  std::string ReadLineOrFail();
  void Close();

 private:
  std::FILE* file_ = nullptr;
};

// What reaches the disk, and when. Every write below is on the disk before
// it returns: a whole-file rewrite has its data synced before the rename and
// its directory synced after it, a record or a line written in place has its
// data synced. So whatever the door shows the caller after a write survives
// a power cut, given a file system that honours fsync (see the README's
// "What survives a crash"). The one write that skips the sync says so in its
// name.

// Whole-file rewrites: the new content goes to a temporary file in the same
// directory, is synced and renamed over the old file, so a crash or a full
// disk never leaves a truncated file, and a power cut never an empty one.
// Bytes exactly as given. A file that is replaced keeps its permission bits;
// on failure the old file stays as it was and no temporary file is left.
void WriteFileAtomic(std::string_view path, std::string_view bytes);
// Several files replaced as WriteFileAtomic does, for the price of one wait
// for the disk: every temporary is written and synced first, then they are
// renamed in the order given, then each directory is synced once. A
// failure before the renames leaves every old file as it was; one during
// them leaves the files before it new and the rest old.
struct FileContent {
  std::string_view path;
  std::string_view bytes;
};
void WriteFilesAtomic(std::initializer_list<FileContent> contents);
// A small file rewritten where it lies, without waiting for the disk: one
// write at offset 0, then the file cut to the new length; no temporary, no
// rename, no sync, so the lock around it is held for microseconds. Only for
// a file whose lost update costs nothing anyone was shown (the opening
// counter). A crash leaves the old bytes, the new ones, or the new ones
// followed by the end of the old (a later line nobody reads); never an empty
// file. A missing file is error 53.
void RewriteInPlaceUnsynced(std::string_view path, std::string_view bytes);
// Each line followed by CR LF.
void WriteLinesAtomic(std::string_view path, const std::vector<std::string>& lines);
std::string JoinLines(const std::vector<std::string>& lines);
// Append one line and CR LF in a single write (O_APPEND), creating the file;
// synced.
void AppendLine(std::string_view path, std::string_view line);
// Everything on the file system that holds directory put on the disk: the
// data and the names of every file, also of those another program changed
// (the sysop's month reset script) that the door cannot sync one by one. A
// failure is not worth failing the caller for.
void SyncFileSystem(std::string_view directory = ".");

// Every change the door makes to files through this module, reported in the
// order of its system calls (the paths as resolved), for a test that works
// out what a power cut at any moment may leave on disk. The door itself
// watches nothing.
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

// The form the game prints numbers in its text files: a blank or "-", the
// digits, one trailing blank (" 5 ", "-5 ").
std::string PrintNumber(long long value);

// A fixed-length record with blank-filled text and little-endian integers.
class Record {
 public:
  explicit Record(std::size_t length) : bytes_(length, '\0') {}
  explicit Record(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

  // Text cut to width or padded on the right with blanks.
  void PutText(std::size_t offset, std::size_t width, std::string_view text);
  std::string GetText(std::size_t offset, std::size_t width) const;  // as stored
  void PutInt16(std::size_t offset, std::int16_t value);
  std::int16_t GetInt16(std::size_t offset) const;
  void PutInt32(std::size_t offset, std::int32_t value);
  std::int32_t GetInt32(std::size_t offset) const;
  void PutByte(std::size_t offset, std::uint8_t value);
  std::uint8_t GetByte(std::size_t offset) const;
  // Any access past the end of the record is error 50 (FIELD overflow).

 private:
  std::string bytes_;
};

// A random-access file of fixed-length records, record 1 at offset 0.
class RecordFile {
 public:
  // Opens for reading and writing, creating the file when create is true
  // (otherwise a missing file is error 53); a file it creates has its name
  // synced to the disk.
  RecordFile(std::string_view path, std::size_t recordLength, bool create = true);
  RecordFile(RecordFile&&) noexcept;
  RecordFile& operator=(RecordFile&&) noexcept;
  ~RecordFile();
  std::size_t RecordLength() const { return length_; }
  // Whole records in the file.
  long Count() const;
  // Record n (1-based); n below 1 is error 63. A record past the end reads as
  // zero bytes, as a random-access read past the end does.
  Record Read(long n) const;
  // Write record n (1-based, below 1 is error 63); the file grows as needed.
  // A shorter record is padded with zero bytes, a longer one is error 50.
  // Synced before it returns (the records are the register and the scores,
  // shown to the caller right after).
  void Write(long n, const Record& record);
  void Close();

 private:
  UniqueFd fd_;
  std::size_t length_ = 0;
  std::string path_;
};

// What a node does while another node holds the directory lock: the
// waiter decides what a wait listens to (a hang-up, a stop signal). A wait
// that must end (the caller has gone) says so; the lock wait is then given
// up and its claim dropped before GaveUp runs, so whatever GaveUp does (a
// door ending, which may take the lock again to save) never meets it.
class LockWaiter {
 public:
  virtual ~LockWaiter() = default;
  // The lock is busy: wait up to ms, or until lockTaken has input (the lock
  // is this node's now). attempt counts the waits of this one lock from 0.
  // False gives the wait up.
  virtual bool Wait(int attempt, std::int64_t ms, const WaitSource* lockTaken) = 0;
  // After a wait given up, with no lock held or claimed; may throw. When it
  // returns, the DirLock fails with a DoorError.
  virtual void GaveUp() {}
  // The lock was taken after at least one Wait.
  virtual void Taken() {}
};

// One advisory lock on a lock file in the door directory, held for the short
// read-modify-write of a shared file (and across the month's reset script).
// The lock file is "zandor.lck" in directory; other nodes are other
// processes, so the lock is flock() on a descriptor of this object's own.
// A busy lock is waited for by a thread of its own, blocked in flock so the
// lock passes on the moment it is let go; meanwhile the door's thread waits
// through the waiter, in waits from a millisecond growing to
// kLockRetryMaxMs, each of which ends as soon as the lock is taken. Any other
// failure is a DoorError.
inline constexpr std::int64_t kLockRetryMaxMs = 50;
class DirLock {
 public:
  explicit DirLock(LockWaiter& waiter, std::string_view directory = ".");
  ~DirLock();
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

 private:
  UniqueFd fd_;
};

// An advisory lock on byte `byte` of a lock file of its own (made when
// missing), tried once and never waited for: the descriptor that holds it,
// or an empty one when another descriptor holds it, in this process or
// another. The kernel lets go of it with the descriptor, so with the process
// however that ends: a killed door leaves nothing locked. Any other failure
// is a DoorError.
UniqueFd TryLockFile(std::string_view path, std::int64_t byte = 0);

// Whether the directory lock can work here at all: "" when it can, else why
// not, for the sysop (a network share without a lock service refuses every
// lock with ENOLCK or EOPNOTSUPP). It never waits: a lock another node holds
// shows that locks work. A lock file that cannot be made or opened is no
// lock problem but a file error (a read-only or full disk): DoorError, with
// words naming the cause.
std::string DirLockProblem(std::string_view directory = ".");
// The same test on any file (made when missing, as zandor.lck is): a check
// of the directory that must leave no lock file behind tries one of its own.
std::string LockProblemOn(std::string_view lockFile);

// Temporary files of WriteFileAtomic whose writer is gone (a door killed
// between writing and renaming): a writer holds a lock on its temporary until
// the rename, so a temporary nobody holds is debris. Removes them from the
// directory, or only those of the target files named (all in one folder,
// the first's), and returns how many went.
// Two sweeps must never meet, yet no node should wait for one: a sweep takes
// kSweepLockName in the door directory without waiting, and a node that finds
// another sweeping leaves it to that one (0). Needs no DirLock.
inline constexpr std::string_view kSweepLockName = "zandor.swp";
int RemoveDeadTemporaries(std::string_view directory = ".");
int RemoveDeadTemporariesOf(std::initializer_list<std::string_view> paths,
                            std::string_view doorDirectory = ".");

}  // namespace zandor::files
