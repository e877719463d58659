// One drop-file reader (and, when it reads, its writer) run on arbitrary
// bytes, for the fuzz targets and for replaying what they found. The input
// holds the files of one BBS directory, separated by kFileSeparator, in the
// order the target names them; a file not given is not there.
//
// The only ways out are the door's own: DoorError, DoorEnd, DropFileUnreadable,
// PcboardSysUnreadable. Anything else escapes and is a fault, as is a file of
// records that the writer left shorter than it was.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bbs/drop_files.hpp"
#include "record/number_text.hpp"
#include "unit/bbs/memory_drop_storage.hpp"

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

// PCBOARD.DAT names the users file: the one the input gives, whatever the
// input says, so that its records are read and written.
inline std::string ConfinedPcboardDat(std::string dat, const std::string& usersPath) {
  std::size_t start = 0;
  for (int line = 1; line < 29; ++line) {
    start = dat.find('\n', start);
    if (start == std::string::npos) return dat;
    ++start;
  }
  const std::size_t end = dat.find('\n', start);
  dat.replace(start, end == std::string::npos ? std::string::npos : end - start, usersPath + "\r");
  return dat;
}

// names: the files of the directory, the drop file first. The files are
// kept in memory under lower-case names, as a Linux sysop's unpacked BBS
// has them, while the reader is given the upper-case name a DOS
// configuration uses. Returns the files as the run left them.
inline testing_drop::MemoryDropStorage RunDropFiles(const std::vector<std::string>& names,
                                                    std::string_view data) {
  testing_drop::MemoryDropStorage storage;
  std::vector<std::string> parts = SplitFiles(data);
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < names.size() && i < parts.size(); ++i) {
    if (names[i] == "PCBOARD.DAT") parts[i] = ConfinedPcboardDat(std::move(parts[i]), "USERS");
    sizes.push_back(parts[i].size());
    storage.Put(LowerCase(names[i]), std::move(parts[i]));
  }

  const LocalTime now{1994, 3, 12, 14, 5, 9, 0};
  CallerInfo caller;
  caller.dropFilePath = names.front();
  caller.dropFileType = DropFileTypeOfPath(caller.dropFilePath);
  DropFile drop(storage);
  try {
    drop.Read(caller, DropFileContext{now, std::nullopt});
    caller.minutesLeft = caller.timeLeft;
    drop.Write(caller, now);
  } catch (const DoorError&) {
  } catch (const DoorEnd&) {
  } catch (const DropFileUnreadable&) {
  } catch (const PcboardSysUnreadable&) {
  }
  // Records are rewritten where they lie, and a file of them replaced only
  // by one holding all it held.
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const bool records =
        names[i] == "PCBOARD.SYS" || names[i] == "USERS.SYS" || names[i] == "USERS";
    const std::string* bytes = storage.Bytes(names[i]);
    if (records && bytes != nullptr && bytes->size() < sizes[i]) {
      throw std::logic_error(names[i] + " went back shorter");
    }
  }
  return storage;
}

}  // namespace zandor::fuzzing
