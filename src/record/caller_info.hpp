// The one record of the caller, the connection, the BBS and the drop file.
//
// Plain data that every layer may read. Door start-up fills it (mostly from
// the drop file), the game and the terminal read it during the call, and the
// drop-file writer puts the updated time back for the BBS. It holds what the
// door uses or changes, and what the PCBoard records carry from one file into
// another. The rest of a drop file stays with the drop-file code as it was
// read, and goes back so.
#pragma once

#include <cstdint>
#include <string>

#include "record/line_rate.hpp"

namespace zandor {

struct CallerInfo {
  // Caller identity.
  std::string fullName;
  std::string firstName;
  std::string lastName;
  std::int16_t userRecord = 0;

  // Security and time.
  std::int32_t securityLevel = 0;
  std::int16_t timeLeft = 0;
  std::int16_t timeAdjust = 0;
  std::int16_t startMinute = 0;
  std::int16_t nowMinute = 0;
  std::int16_t minutesInDoor = 0;
  std::int16_t minutesLeft = 0;
  std::int16_t logonMinute = 0;
  std::string logonTime;
  std::int16_t minutesUsed = 0;
  std::int16_t keyboardTimeout = 0;
  std::int32_t idleSince = 0;

  // Connection.
  bool localMode = false;
  bool localDisplay = false;
  LineRate baudRate;    // shown on the status row
  LineRate lockedRate;  // the port's rate, when the format gives one
  std::int16_t comPort = 0;
  std::int16_t irq = 0;
  bool useFossil = false;
  std::int16_t fossilStatus = 0;
  std::int16_t nodeNumber = 0;
  bool errorCorrected = false;
  // DOOR32.SYS: how the BBS talks to the caller (0 local, 1 serial, 2 telnet)
  // and the descriptor it left open for the door (-1 or 0 when none).
  std::int16_t commType = 0;
  std::int32_t commHandle = 0;

  // Terminal.
  bool ansi = false;
  bool colour = false;
  std::int16_t pageLength = 0;
  bool printerOn = false;
  bool pageBell = false;
  bool callerAlarm = false;

  // Caller statistics.
  std::int16_t timesOn = 0;
  std::string lastCallDate;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::string sysopFlag;

  // BBS, configuration and drop file.
  std::string dropFilePath;
  std::int16_t dropFileType = 0;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string sysopName;
  std::string bbsSoftware;  // name and version of the BBS package (DOOR32.SYS)
  std::string commandLine;
  std::string doorTitle;
  std::string doorVersion;
  std::string authorCredit;  // shown on the local screen by the sysop's Ctrl-Right

  // What the PCBoard readers carry between their records: USERS.SYS and
  // PCBOARD.SYS give it, the caller's record in the users file (named by
  // PCBOARD.DAT) gets it, and the language goes back into PCBOARD.SYS. The
  // text formats leave these to their own lines.
  std::string usersFilePath;
  std::string alias;
  std::string city;
  std::string homePhone;
  std::string dataPhone;
  std::string comment;
  std::string expertMode;
  std::string protocol;
  std::string lastScanDate;
  std::string expirationDate;
  std::int32_t downloadBytesAllowed = 0;  // bytes; the records count kilobytes
  std::string languageExt;
  // Minutes of the caller's call: USERS.SYS gets them back with the sysop's
  // changes.
  std::int16_t elapsedMinutes = 0;
};

}  // namespace zandor
