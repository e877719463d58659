// The BBS's files in memory, for the fuzz targets: a path names a file when
// it matches a key without regard to ASCII case (the first such key, as on
// disk), and errors are those the files on disk give.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "bbs/drop_storage.hpp"
#include "platform/errors.hpp"

namespace zandor::testing_drop {

class MemoryDropStorage final : public DropStorage {
 public:
  std::map<std::string, std::string, std::less<>> files;

  std::string Resolve(std::string_view path) const override {
    if (files.contains(path)) return std::string(path);
    for (const auto& [name, bytes] : files) {
      if (SameIgnoringCase(name, path)) return name;
    }
    return std::string(path);
  }
  std::optional<std::int64_t> Size(std::string_view path) const override {
    const std::string* bytes = Find(path);
    if (bytes == nullptr) return std::nullopt;
    return static_cast<std::int64_t>(bytes->size());
  }
  bool IsReadableFile(std::string_view path) const override { return Find(path) != nullptr; }
  std::string ReadUpTo(std::string_view path, std::size_t limit) const override {
    return Existing(path).substr(0, limit);
  }
  files::Record ReadRecord(std::string_view path, std::size_t length, long n,
                           long& count) const override {
    const std::string& bytes = Existing(path);
    const std::size_t offset = Offset(n, length);
    count = static_cast<long>(bytes.size() / length);
    std::string record = offset < bytes.size() ? bytes.substr(offset, length) : std::string();
    record.resize(length, '\0');
    return files::Record(std::move(record));
  }
  void WriteRecord(std::string_view path, std::size_t length, long n,
                   const files::Record& record) override {
    std::string& bytes = Existing(path);
    const std::size_t offset = Offset(n, length);
    if (record.size() > length) throw DoorError{err::kFieldOverflow, 0, "record too long"};
    std::string padded = record.bytes();
    padded.resize(length, '\0');
    if (bytes.size() < offset + length) bytes.resize(offset + length, '\0');
    bytes.replace(offset, length, padded);
  }
  void Replace(std::string_view path, std::string_view bytes) override {
    files[Resolve(path)] = std::string(bytes);
  }

 private:
  static bool SameIgnoringCase(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
  }
  static std::size_t Offset(long n, std::size_t length) {
    if (n < 1) throw DoorError{err::kBadRecordNumber, 0, "record " + std::to_string(n)};
    return static_cast<std::size_t>(n - 1) * length;
  }
  const std::string* Find(std::string_view path) const {
    const auto it = files.find(Resolve(path));
    return it == files.end() ? nullptr : &it->second;
  }
  const std::string& Existing(std::string_view path) const {
    const std::string* bytes = Find(path);
    if (bytes == nullptr) throw DoorError{err::kFileNotFound, 0, "no file " + std::string(path)};
    return *bytes;
  }
  std::string& Existing(std::string_view path) {
    return const_cast<std::string&>(std::as_const(*this).Existing(path));
  }
};

}  // namespace zandor::testing_drop
