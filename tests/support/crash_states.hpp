// What a power cut may leave of a directory: the file changes a run made
// are recorded as they happen, and for any moment of the run the states the
// disk may come back in are built under the POSIX model. Up to a file's last
// sync its data is kept; after it any write may be lost, but the changes to
// one file stay in order (a prefix survives). The names in the directory
// (creations, renames, removals) after its last sync may survive or not,
// whether or not the data of the files they name did; those of one name stay
// in order, those of different names need not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace zandor::support {

struct FileChange {
  enum Kind { kCreated, kWrote, kCutTo, kRenamed, kRemoved, kSyncedData, kSyncedDirectory, kSyncedFileSystem };
  Kind kind = kCreated;
  std::string path;
  std::string to;           // kRenamed
  std::int64_t offset = 0;  // kWrote (ChangeWatcher::kAtEnd for an append), kCutTo
  std::string bytes;        // kWrote
  std::size_t seen = 0;     // what the caller had been shown by then (the probe's value)
  std::string Describe() const;
};

// Records every change made through files while it lives; seen is asked at
// each change for how much the caller has been shown.
class ChangeRecorder final : public files::ChangeWatcher {
 public:
  explicit ChangeRecorder(std::function<std::size_t()> seen);
  ~ChangeRecorder() override;
  ChangeRecorder(const ChangeRecorder&) = delete;
  ChangeRecorder& operator=(const ChangeRecorder&) = delete;
  const std::vector<FileChange>& changes() const { return changes_; }

  void Created(const std::string& path) override;
  void Wrote(const std::string& path, std::int64_t offset, std::string_view bytes) override;
  void CutTo(const std::string& path, std::int64_t length) override;
  void Renamed(const std::string& from, const std::string& to) override;
  void Removed(const std::string& path) override;
  void SyncedData(const std::string& path) override;
  void SyncedDirectory(const std::string& directory) override;
  void SyncedFileSystem(const std::string& directory) override;

 private:
  void Add(FileChange change);
  std::function<std::size_t()> seen_;
  std::vector<FileChange> changes_;
};

// A directory's plain files by name, those of its folders (a month's
// archive, a node's drop folder) as "folder/name".
using DirState = std::map<std::string, std::string>;
DirState ReadDirectory(const std::filesystem::path& directory = ".");
// The directory made to hold exactly these files.
void WriteDirectory(const DirState& state, const std::filesystem::path& directory = ".");

// The distinct states a power cut right after the first `done` changes may
// leave of a directory that held `before`. Temporaries of whole-file
// rewrites are left out: the door sweeps them at start-up. Without thorough,
// only the extremes: no name change since the directory's last sync kept,
// all of them, the first, and all but any one; each with no unsynced data
// kept or all of it. With thorough, every choice of the name changes that
// keeps each name's own order, every prefix of each file's unsynced changes
// alone, and each unsynced write torn in half.
std::vector<DirState> CrashStates(const DirState& before, const std::vector<FileChange>& changes,
                                  std::size_t done, bool thorough);

}  // namespace zandor::support
