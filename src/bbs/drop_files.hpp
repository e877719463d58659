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

#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/caller_info.hpp"

namespace zandor {

// Values of CallerInfo::dropFileType. 5 is never produced.
inline constexpr std::int16_t kDropNone = 0;
inline constexpr std::int16_t kDropPcboardSys = 1;
inline constexpr std::int16_t kDropUsersSys = 2;
inline constexpr std::int16_t kDropDoorSys = 3;
inline constexpr std::int16_t kDropCallinfoBbs = 4;
inline constexpr std::int16_t kDropDorinfoDef = 6;
inline constexpr std::int16_t kDropSfdoorsDat = 7;
inline constexpr std::int16_t kDropUserinfoDat = 8;
inline constexpr std::int16_t kDropGtuserBbs = 9;
inline constexpr std::int16_t kDropTribbsSys = 10;
inline constexpr std::int16_t kDropDoor32Sys = 11;

// Values of CallerInfo::commType, DOOR32.SYS line 1.
inline constexpr std::int16_t kCommLocal = 0;
inline constexpr std::int16_t kCommSerial = 1;
inline constexpr std::int16_t kCommTelnet = 2;

// Places reported with a missing drop file (DropFileUnreadable::place).
inline constexpr std::int16_t kPlaceCallinfo = 20;
inline constexpr std::int16_t kPlaceDoorSys = 30;
inline constexpr std::int16_t kPlaceDoor32 = 32;
inline constexpr std::int16_t kPlaceDorinfo = 40;
inline constexpr std::int16_t kPlaceGtuser = 45;
inline constexpr std::int16_t kPlacePcboardSys = 50;
inline constexpr std::int16_t kPlaceTribbs = 73;
inline constexpr std::int16_t kPlaceUserinfo = 75;
inline constexpr std::int16_t kPlaceSfdoors = 120;
// Places of other failures, so the error log tells the sysop which file it was.
inline constexpr std::int16_t kPlacePcboardDat = 55;
inline constexpr std::int16_t kPlaceUsersFile = 56;
inline constexpr std::int16_t kPlaceUsersSys = 60;
inline constexpr std::int16_t kPlaceWriteBase = 200;  // + dropFileType, for the writers

// The format named by the end of a drop-file path (upper case, as start-up
// leaves it; lower case is accepted too), kDropNone when it is none of them.
// A name DORINFO, a node mark, .DEF is always DORINFOx.DEF, as is any path
// whose last 12 characters contain DORINFO. When node is given it receives
// DorinfoNodeOfPath for DORINFOx.DEF and is left alone otherwise.
std::int16_t DropFileTypeOfPath(std::string_view upperPath, std::int16_t* node = nullptr);
// The node a DORINFOx.DEF name implies: the decimal number of the mark
// (DORINFO10.DEF is 10), a single letter A to Z counts 10 to 35, an empty or
// 0 mark is 1. Other names containing DORINFO keep the old rule: the eighth
// of the path's last 12 characters, 1 when that is not a digit from 1 up.
std::int16_t DorinfoNodeOfPath(std::string_view path);

// What a reader needs from outside the drop file.
struct DropFileContext {
  LocalTime now;                      // the today rule, GTUSER.BBS's elapsed time
  std::optional<std::string> pcbDat;  // environment PCBDAT when it is set
};

// The drop file is no plain file that can be read (CheckDropFile): missing
// (53), not readable (70), a directory or a FIFO (75). Start-up shows "Error
// reading System File!!" and logs code at place, with words that name the
// path and the cause.
struct DropFileUnreadable {
  std::int16_t place = 0;
  std::int16_t code = 0;
  std::string path;
  std::string words;
  std::string forCaller;  // words with the file's name in place of its path
};

// PCBOARD.SYS (the drop file itself, or the one beside USERS.SYS) is shorter
// than its one record, or missing beside USERS.SYS: "Error reading
// PCBOARD.SYS", and the door ends unlogged.
struct PcboardSysUnreadable {
  std::string path;
};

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
