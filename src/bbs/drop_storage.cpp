#include "bbs/drop_storage.hpp"

namespace zandor {

namespace {

class Disk final : public DropStorage {
 public:
  std::string Resolve(std::string_view path) const override { return files::Resolve(path); }
  std::optional<std::int64_t> Size(std::string_view path) const override {
    if (!files::Exists(path)) return std::nullopt;
    return files::FileSize(path);
  }
  std::optional<DoorError> ReadProblem(std::string_view path) const override {
    return files::ReadProblem(path);
  }
  std::string ReadUpTo(std::string_view path, std::size_t limit) const override {
    return files::ReadUpTo(path, limit);
  }
  files::Record ReadRecord(std::string_view path, std::size_t length, long n,
                           long& count) const override {
    const files::RecordFile file(path, length, false);
    count = file.Count();
    return file.Read(n);
  }
  void WriteRecord(std::string_view path, std::size_t length, long n,
                   const files::Record& record) override {
    files::RecordFile(path, length, false).Write(n, record);
  }
  void Replace(std::string_view path, std::string_view bytes) override {
    files::WriteFileAtomic(path, bytes);
  }
};

}  // namespace

DropStorage& DiskDropStorage() {
  static Disk disk;
  return disk;
}

}  // namespace zandor
