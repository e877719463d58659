// The one record of the caller, the connection, the BBS and the drop file.
//
// Plain data that every layer may read. Door start-up fills it (mostly from
// the drop file), the game and the terminal read it during the call, and the
// drop-file writer puts the updated time and the untouched pass-through
// values back for the BBS. Many fields exist only to be carried from a drop
// file back into it, so they hold the text that was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zandor {

struct CallerInfo {
  // Caller identity.
  std::string fullName;
  std::string firstName;
  std::string lastName;
  std::string alias;
  std::string city;
  std::string homePhone;
  std::string dataPhone;
  std::string password;  // carried for write-back only; never shown or logged
  std::string birthDate;
  std::string comment;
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
  std::int16_t timeAllowed = 0;
  std::int16_t keyboardTimeout = 0;
  std::int32_t idleSince = 0;

  // Connection.
  bool localMode = false;
  bool localDisplay = false;
  std::string baudRate;
  std::string lockedRate;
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
  std::string graphicsMode;
  std::int16_t pageLength = 0;
  std::string expertMode;
  bool printerOn = false;
  bool pageBell = false;
  bool callerAlarm = false;

  // Caller statistics.
  std::int16_t timesOn = 0;
  std::string lastCallDate;
  std::string lastCallTime;
  std::string lastScanDate;
  std::string expirationDate;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t downloadKToday = 0;
  std::int32_t downloadKLimit = 0;
  std::int32_t uploadKTotal = 0;
  std::int32_t downloadKTotal = 0;
  std::int32_t filesToday = 0;
  std::int32_t filesLimit = 0;
  std::int32_t messagesLeft = 0;
  std::int16_t doorsOpened = 0;
  std::int32_t downloadBytesAllowed = 0;
  std::string conferences;
  std::string conference;
  std::string protocol;
  std::string eventTime;
  std::int16_t timeCredits = 0;
  std::string secondsLeft;
  std::int16_t defaultColour = 0;
  std::int16_t dataBits = 0;
  std::string sysopFlag;
  std::string nodeChatStatus;
  std::string languageExt;

  // BBS, configuration and drop file.
  std::string dropFilePath;
  std::int16_t dropFileType = 0;
  // How many lines of its format the text drop file had, and the lines after
  // them as read: a BBS gets back every line it wrote.
  std::int16_t dropFileLines = 0;
  std::vector<std::string> dropFileTail;
  // Its lines ended in LF alone, as Unix BBSes write them: they go back so.
  bool dropFileLfEnds = false;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string sysopName;
  std::string bbsSoftware;  // name and version of the BBS package (DOOR32.SYS)
  std::string commandLine;
  std::string usersFilePath;
  std::int16_t usersSysVersion = 0;
  std::string doorTitle;
  std::string doorVersion;
  std::string authorCredit;  // shown on the local screen by the sysop's Ctrl-Right

  // Pass-through fields, each carried by one or two formats.
  std::string comPortName;
  std::string doorSysRate;
  std::string dorinfoRate;
  std::string recordLocking;
  std::string ansiText;
  std::string mainDir;
  std::string genDir;
  std::string dropSysopName;
  std::string dropBbsName;
  std::string dropSysopFirst;
  std::string dropSysopLast;
  std::string callinfoLine10;
  std::string callinfoLine11;
  std::int32_t callinfoLine16 = 0;
  std::string callinfoLine18;
  std::string callinfoLine24;
  std::string callinfoLine27;
  std::string callinfoLine28;
  std::string callinfoLine32;
  std::string callinfoLine33;
  std::string callinfoLine34;
  std::string callinfoLine36;
  std::int32_t sfdoorsLine8 = 0;
  std::int32_t sfdoorsLine25 = 0;
  std::int32_t sfdoorsLogonSeconds = 0;
  std::int32_t sfdoorsLine16 = 0;
  std::string sfdoorsLine9;
  std::string sfdoorsLine10;
  std::string sfdoorsLine17;
  std::string sfdoorsLine18;
  std::string sfdoorsLine19;
  std::string sfdoorsLine20;
  std::string sfdoorsLine22;
  std::string sfdoorsLine23;
  std::string sfdoorsLine33;
  std::string userinfoLine9;
  std::string userinfoLine12;
  std::string userinfoLine16;
  std::int16_t userinfoLine11 = 0;
  std::int16_t userinfoLine13 = 0;
  std::int32_t userinfoLine17 = 0;
  std::int32_t userinfoLine18 = 0;
  std::string tribbsLine15;
  std::int16_t lastConference = 0;
  std::int16_t elapsedMinutes = 0;
  std::int32_t dailyDownloadBytes = 0;
  std::int32_t downloadBytesTotal = 0;
  std::int32_t uploadBytesTotal = 0;
  std::int32_t messagesRead = 0;
  std::int16_t deleteFlag = 0;
};

}  // namespace zandor
