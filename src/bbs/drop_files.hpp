// The BBS drop files: which format a path names, reading it into the caller
// record, and writing the caller's time and statistics back at exit.
//
// Every format is described once, as a table that the one reader and the
// one writer both walk: text formats as tables of lines, the binary records
// (PCBOARD.SYS, USERS.SYS and the PCBoard users file) as tables of fields at
// byte offsets. Binary records are kept exactly as they were read, so every
// byte this door does not own goes back to the BBS untouched.
//
// How start-up and exit use this (BbsLink holds one DropFile):
//
//   caller.dropFileType = DropFileTypeOfPath(caller.dropFilePath);
//   if (caller.dropFileType == 0) -> the "Configuration error!" lines
//   if (caller.dropFileType == kDropGtuserBbs) -> comPort, nodeNumber from
//       configuration lines 5 and 6 first (this code does not read them)
//   (after a DOOR32.SYS read, start-up picks the link from commType and
//   commHandle; the reader only records them)
//   dropFile_.Read(caller, DropFileContext{clock.Now(), PCBDAT or nullopt});
//     throws DropFileUnreadable   -> "Error reading System File!!" screen,
//                                    then LogError(e.code, e.place, e.words)
//     throws PcboardSysUnreadable -> "Error reading PCBOARD.SYS", 4 s or a
//                                    local key, end (nothing logged)
//     throws DoorEnd              -> PCBOARD.SYS without a connect speed: the
//                                    door ends at once, silently
//     throws DoorError            -> LogError(e.code, e.place)
//   ...
//   at exit: if (DropFile::HasWriter(type)) dropFile_.Write(caller, now);
//     throws DoorError -> LogError; the BBS's files are then as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bbs/drop_names.hpp"
#include "bbs/drop_types.hpp"
#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/caller_info.hpp"

namespace zandor {

class DropStorage;

class DropFile {
 public:
  // Every file is reached through storage (the disk unless a test or a fuzz
  // target gives other files).
  explicit DropFile(DropStorage& storage);
  DropFile();

  // Reads caller.dropFilePath as caller.dropFileType and fills the caller.
  // See the top of this file for what it throws.
  void Read(CallerInfo& caller, const DropFileContext& context);

  // Writes the format that was read back into the BBS's files; nothing for
  // a type without a writer. Each file is built completely before it
  // replaces the old one, and every file's content is built before the first
  // is written, so a failure (DoorError, place kPlaceWriteBase + type) leaves
  // all of the BBS's files as they were.
  void Write(const CallerInfo& caller, const LocalTime& now) const;

  static bool HasWriter(std::int16_t dropFileType);

  // The records kept for the writers (empty before a PCBoard read).
  const files::Record& pcboardSys() const { return pcboardSys_; }
  const files::Record& usersRecord() const { return usersRecord_; }
  const files::Record& usersSys() const { return usersSys_; }
  // The text drop file's lines as read (empty before a text format's read).
  const DropLines& textLines() const { return textLines_; }

 private:
  void ReadPcboardSys(CallerInfo& c, const DropFileContext& context);
  void ReadUsersSys(CallerInfo& c, const DropFileContext& context);
  // The steps both PCBoard readers share: the PCBOARD.SYS record at
  // pcboardSysPath_, and the caller's users-file record, each kept for the
  // write-back; reader says which of the two readers is reading.
  void KeepPcboardSys(CallerInfo& c, unsigned reader);
  void KeepUsersRecord(CallerInfo& c, const DropFileContext& context, unsigned reader);
  void WritePcboard(const CallerInfo& c, const LocalTime& now) const;

  DropStorage* storage_;
  files::Record pcboardSys_{std::string()};
  files::Record usersRecord_{std::string()};
  files::Record usersSys_{std::string()};
  DropLines textLines_;
  std::string pcboardSysPath_;  // where the kept PCBOARD.SYS record came from
  // The drop file as found on disk when it was read. Written back under that
  // name: a file that vanished meanwhile must not come back under the
  // configured spelling, where the next call would find it before the BBS's.
  std::string readPath_;
  const std::string& WritePath(const CallerInfo& c) const {
    return readPath_.empty() ? c.dropFilePath : readPath_;
  }
};

}  // namespace zandor
