// One drop-file reader (and, when it reads, its writer) run on arbitrary
// bytes, for the fuzz targets and for replaying what they found. The input
// holds the files of one BBS directory, separated by kFileSeparator, in the
// order the target names them; a file not given is not there.
//
// The only ways out are the door's own: DoorError, DoorEnd, DropFileMissing,
// PcboardSysUnreadable. Anything else escapes and is a fault.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/drop_files.hpp"
#include "record/number_text.hpp"

namespace zandor::fuzzing {

inline constexpr std::string_view kFileSeparator = "\n@@@\n";

inline std::vector<std::string> SplitFiles(std::string_view data) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t at = data.find(kFileSeparator);
    parts.emplace_back(data.substr(0, at));
    if (at == std::string_view::npos) break;
    data.remove_prefix(at + kFileSeparator.size());
  }
  return parts;
}

// PCBOARD.DAT names the users file, and the writer writes into it: keep that
// inside the scratch directory whatever the input says (a relative path
// would be relative to wherever the fuzzer runs).
inline std::string ConfinedPcboardDat(const std::string& dat, const std::string& usersPath) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos <= dat.size()) {
    const std::size_t nl = dat.find('\n', pos);
    lines.push_back(dat.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  if (lines.size() >= 29) lines[28] = usersPath + "\r";
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    out += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  return out;
}

// names: the files of the directory, the drop file first.
inline void RunDropFiles(const std::filesystem::path& scratch,
                         const std::vector<std::string>& names, std::string_view data) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  fs::create_directories(scratch);
  const std::vector<std::string> parts = SplitFiles(data);
  for (std::size_t i = 0; i < names.size() && i < parts.size(); ++i) {
    const std::string bytes = names[i] == "PCBOARD.DAT"
                                  ? ConfinedPcboardDat(parts[i], (scratch / "USERS").string())
                                  : parts[i];
    std::ofstream(scratch / LowerCase(names[i]), std::ios::binary) << bytes;
  }

  const LocalTime now{1994, 3, 12, 14, 5, 9, 0};
  CallerInfo caller;
  caller.dropFilePath = UpperCase((scratch / names.front()).string());
  caller.dropFileType = DropFileTypeOfPath(caller.dropFilePath);
  DropFile drop;
  try {
    drop.Read(caller, DropFileContext{now, std::nullopt});
    caller.minutesLeft = caller.timeLeft;
    drop.Write(caller, now);
  } catch (const DoorError&) {
  } catch (const DoorEnd&) {
  } catch (const DropFileMissing&) {
  } catch (const PcboardSysUnreadable&) {
  }
}

// A scratch directory of this process's own, removed when the process ends.
inline const std::filesystem::path& ScratchDir() {
  struct Scratch {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zandor-fuzz-" + std::to_string(getpid()));
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Scratch scratch;
  return scratch.path;
}

}  // namespace zandor::fuzzing
