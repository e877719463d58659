// A BBS directory for drop-file tests: fixture files copied into a fresh
// directory under lower-case names, as a Linux sysop's unpacked BBS has them,
// while the door is given the upper-cased path a DOS configuration names.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "bbs/drop_files.hpp"
#include "platform/clock.hpp"
#include "record/number_text.hpp"
#include "support/temp_dir.hpp"

namespace zandor::testing_drop {

inline const LocalTime kNow{1994, 3, 12, 14, 5, 9, 0};

inline std::string FixturePath(const std::string& relative) {
  return std::string(ZANDOR_FIXTURES_DIR) + "/drop/" + relative;
}

struct DropRig {
  support::TempDir dir;
  CallerInfo caller;
  DropFile drop;

  // Copies every file of fixtures/drop/<fixture> (names lower-cased).
  void CopyFixture(const std::string& fixture) {
    namespace fs = std::filesystem;
    const fs::path from = FixturePath(fixture);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
      const fs::path rel = fs::relative(entry.path(), from);
      const fs::path to = dir.path() / LowerCase(rel.string());
      if (entry.is_directory()) {
        fs::create_directories(to);
      } else {
        fs::create_directories(to.parent_path());
        fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
      }
    }
  }

  // The file's bytes, by its path inside the directory (any case).
  std::string Bytes(const std::string& relative) const {
    return support::TempDir::Read((dir.path() / LowerCase(relative)).string());
  }
  void Put(const std::string& relative, const std::string& bytes) const {
    support::TempDir::Write((dir.path() / LowerCase(relative)).string(), bytes);
  }

  // The path as start-up leaves it: whole, upper case.
  std::string UpperPath(const std::string& relative) const {
    return UpperCase((dir.path() / relative).string());
  }

  void Read(const std::string& dropName, std::optional<std::string> pcbDat = std::nullopt) {
    caller.dropFilePath = UpperPath(dropName);
    caller.dropFileType = DropFileTypeOfPath(caller.dropFilePath);
    drop.Read(caller, DropFileContext{kNow, std::move(pcbDat)});
  }
  void Write() { drop.Write(caller, kNow); }

  // Line n (from 1) of the text drop file as it was read, for the
  // write-back; empty past the end of the file.
  std::string KeptLine(std::size_t n) const {
    const std::vector<std::string>& lines = drop.textLines().lines;
    return n >= 1 && n <= lines.size() ? lines[n - 1] : std::string();
  }
};

// Text of a file with some of its CR LF lines replaced (lines past the end
// are added).
inline std::string WithLines(const std::string& bytes, const std::map<int, std::string>& lines) {
  std::vector<std::string> all;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    all.push_back(bytes.substr(pos, end - pos));
    pos = end == std::string::npos ? bytes.size() : end + 2;
  }
  for (const auto& [n, text] : lines) {
    if (static_cast<std::size_t>(n) > all.size()) all.resize(static_cast<std::size_t>(n));
    all[static_cast<std::size_t>(n - 1)] = text;
  }
  std::string out;
  for (const std::string& l : all) out += l + "\r\n";
  return out;
}

inline std::string Word(int v) {
  return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

}  // namespace zandor::testing_drop
