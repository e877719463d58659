// The values and failures every drop-file reader and writer shares, and
// what start-up and the checks of an installation know of them: the format
// numbers, the places an error is reported at, what a reader needs from
// outside the file, and the two ways a drop file can be unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"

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

// A text drop file's lines as they were read, ends removed: the format's
// own and up to kTailLinesKept after them. The writer puts back each line
// the door neither owns nor changes from here (trimmed when its format reads
// lines trimmed), and the lines after the format's exactly as they were.
struct DropLines {
  std::vector<std::string> lines;
  // They ended in LF alone, as Unix BBSes write them: they go back so.
  bool lfEnds = false;
};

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

}  // namespace zandor
