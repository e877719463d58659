// How the door changes files: whole-file rewrites that a crash never leaves
// half done, appends, removals, and the sweep of what a killed door's
// rewrite left behind. Failures throw DoorError with the classic error
// numbers (53 file not found, 61 disk full, ...).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>


namespace zandor::files {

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

// Delete; a missing file is error 53. The directory is not synced: the door
// removes only files whose coming back after a power cut is harmless (the
// saved game of a day that is over, which the calendar no longer offers; a
// damaged file it makes again; debris).
void Remove(std::string_view path);
bool RemoveIfExists(std::string_view path);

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
