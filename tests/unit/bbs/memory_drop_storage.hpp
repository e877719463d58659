// The BBS's files in memory, for the fuzz targets: a path names a file when
// it matches its name without regard to ASCII case (names that differ only
// in case are one file), and errors are those the files on disk give.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "bbs/drop_storage.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor::testing_drop {

// Two lookups carry the class. Find returns nullptr for a missing file and serves the methods that
// report absence; Existing throws kFileNotFound and serves those that need the bytes. Both compare
// the whole path in lower case, directory part included.
class MemoryDropStorage final : public DropStorage {
 public:
  // The key is made before name is moved away. A second Put under another case replaces both the
  // bytes and the kept name.
  void Put(std::string name, std::string bytes) {
    std::string key = LowerCase(name);
    files_[std::move(key)] = File{std::move(name), std::move(bytes)};
  }
  // The file's bytes, nullptr when there is none.
  const std::string* Bytes(std::string_view path) const {
    const File* file = Find(path);
    return file == nullptr ? nullptr : &file->bytes;
  }

  std::string Resolve(std::string_view path) const override {
    const File* file = Find(path);
    return file == nullptr ? std::string(path) : file->name;
  }
  std::optional<std::int64_t> Size(std::string_view path) const override {
    const std::string* bytes = Bytes(path);
    if (bytes == nullptr) return std::nullopt;
    return static_cast<std::int64_t>(bytes->size());
  }
  std::optional<DoorError> ReadProblem(std::string_view path) const override {
    if (Find(path) != nullptr) return std::nullopt;
    return DoorError{err::kFileNotFound, 0, "open", std::string(path) + " not found"};
  }
  std::string ReadUpTo(std::string_view path, std::size_t limit) const override {
    return Existing(path).substr(0, limit);
  }
  // count takes whole records only, yet a partial tail can still be read: 50 bytes at length 22
  // give count 2, and record 3 is 6 bytes plus 16 zeros. Past the end the record is all zeros.
  // length must not be 0.
  files::Record ReadRecord(std::string_view path, std::size_t length, long n,
                           long& count) const override {
    const std::string& bytes = Existing(path);
    const std::size_t offset = Offset(n, length);
    count = static_cast<long>(bytes.size() / length);
    std::string record = offset < bytes.size() ? bytes.substr(offset, length) : std::string();
    record.resize(length, '\0');
    return files::Record(std::move(record));
  }
  // The checks come before any change, so a throw leaves the file as it was. Writing past the end
  // fills the gap with zeros: record 4 of length 22 starts at 66 and grows the file to 88 bytes.
  void WriteRecord(std::string_view path, std::size_t length, long n,
                   const files::Record& record) override {
    std::string& bytes = const_cast<std::string&>(Existing(path));
    const std::size_t offset = Offset(n, length);
    if (record.size() > length) throw DoorError{err::kFieldOverflow, 0, "record too long"};
    std::string padded = record.bytes();
    padded.resize(length, '\0');
    if (bytes.size() < offset + length) bytes.resize(offset + length, '\0');
    bytes.replace(offset, length, padded);
  }
  // An existing file keeps the name it was put under; an unknown path comes back from Resolve
  // unchanged and becomes a new file.
  void Replace(std::string_view path, std::string_view bytes) override {
    Put(Resolve(path), std::string(bytes));
  }

 private:
  struct File {
    std::string name;  // as it was put
    std::string bytes;
  };

  // Records count from 1, so record 3 of length 22 starts at byte 44.
  static std::size_t Offset(long n, std::size_t length) {
    if (n < 1) throw DoorError{err::kBadRecordNumber, 0, "record " + std::to_string(n)};
    return static_cast<std::size_t>(n - 1) * length;
  }
  const File* Find(std::string_view path) const {
    const auto it = files_.find(LowerCase(path));
    return it == files_.end() ? nullptr : &it->second;
  }
  const std::string& Existing(std::string_view path) const {
    const std::string* bytes = Bytes(path);
    if (bytes == nullptr) throw DoorError{err::kFileNotFound, 0, "no file " + std::string(path)};
    return *bytes;
  }

  std::map<std::string, File> files_;  // by name in lower case
};

}  // namespace zandor::testing_drop
