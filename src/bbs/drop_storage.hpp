// The BBS's files as the drop-file readers and writers reach them. The door
// gives them the files on disk (DiskDropStorage); a fuzz target gives them
// files in memory, so that millions of inputs cost no disk at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace zandor {

class DropStorage {
 public:
  virtual ~DropStorage() = default;

  // The path as it is found, each part matched without regard to case
  // (files::Resolve).
  virtual std::string Resolve(std::string_view path) const = 0;
  // Bytes in the file; nullopt when nothing is there.
  virtual std::optional<std::int64_t> Size(std::string_view path) const = 0;
  // Why path is no plain file that opens for reading, nothing when it is
  // one (files::ReadProblem).
  virtual std::optional<DoorError> ReadProblem(std::string_view path) const = 0;
  // The first limit bytes, all of a shorter file (files::ReadUpTo).
  virtual std::string ReadUpTo(std::string_view path, std::size_t limit) const = 0;
  // Record n of a file of length-byte records, zero bytes past its end, and
  // in count the whole records the file holds (files::RecordFile, which
  // opens it for writing too). A missing file is error 53.
  virtual files::Record ReadRecord(std::string_view path, std::size_t length, long n,
                                   long& count) const = 0;
  // Record n rewritten where it lies, in one write: the file is never
  // replaced. A missing file is error 53, not a new one.
  virtual void WriteRecord(std::string_view path, std::size_t length, long n,
                           const files::Record& record) = 0;
  // The whole file replaced at once, synced (files::WriteFileAtomic).
  virtual void Replace(std::string_view path, std::string_view bytes) = 0;
};

// The files on disk.
DropStorage& DiskDropStorage();

}  // namespace zandor
