// The line-oriented drop files, one table each: DOOR.SYS, CALLINFO.BBS,
// DORINFOx.DEF, SFDOORS.DAT, TRIBBS.SYS, USERINFO.DAT and DOOR32.SYS.
#include <algorithm>
#include <array>

#include "bbs/drop_names.hpp"
#include "bbs/drop_table.hpp"
#include "record/number_text.hpp"

namespace zandor::drop {

namespace {

using C = CallerInfo;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string LocalAsZero(const LineRate& rate) { return rate.IsLocal() ? "0" : rate.Text(); }

// Line n (from 1) of a format whose lines are read trimmed.
std::string Line(FormatLines lines, int n) {
  return TrimBlanks(lines[static_cast<std::size_t>(n - 1)]);
}

// ---- DOOR.SYS --------------------------------------------------------------

// Every DOOR.SYS begins with its port, COMn: or LOCAL; a file that does not
// is damaged (overwritten, another format under the name) and would
// otherwise pass for a local caller with no time left.
void DoorSysPort(C& c, const std::string& line) {
  if (SameIgnoringCase(line, "LOCAL")) return;
  if (!UpperCase(line).starts_with("COM")) {
    const std::string rest = " is damaged: line 1 is no port (COMn: or LOCAL)";
    throw DoorError{err::kIllegalFunctionCall, 0, c.dropFilePath + rest, c.dropFilePath + rest,
                    files::FileNameOf(c.dropFilePath) + rest};
  }
}

// A local port is port 0, as the other formats write it, and goes back so.
std::string DoorSysPortName(std::string_view port) {
  return SameIgnoringCase(port, "LOCAL") ? "COM0:" : std::string(port);
}
std::string DoorSysPortOut(const C&, std::string_view kept) { return DoorSysPortName(kept); }

// Any separators become "-", and a four-digit year keeps its last two digits.
// A line that is no date ("Never." for a first-time caller) goes back as read.
void DoorSysDate(C& c, const std::string& line) {
  const auto digits = [&](std::size_t from, std::size_t n) {
    return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(from),
                       line.begin() + static_cast<std::ptrdiff_t>(from + n),
                       [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  const bool isDate = (line.size() == 8 || line.size() == 10) && digits(0, 2) && digits(3, 2) &&
                      digits(6, line.size() - 6) && !digits(2, 1) && !digits(5, 1);
  if (!isDate) return;
  c.lastCallDate = line.substr(0, 2) + "-" + line.substr(3, 2) + "-" + line.substr(line.size() - 2);
}

void DoorSysGraphics(C& c, const std::string& line) { c.colour = line == "GR" || line == "RIP"; }

void LogonTimeRule(C& c, const std::string&) { ApplyLogonTimeRule(c); }

void DoorSysAfter(C& c, const DropFileContext& context, FormatLines lines) {
  // The speed is taken first, so that a local port can still replace it.
  c.baudRate = LineRate::OfText(Line(lines, 2));
  ApplyPortRule(c, DoorSysPortName(Line(lines, 1)));
  if (c.logonTime.empty()) SetLogonTimeNow(c, context.now);
}

// The old short form has no directories; its writer keeps it short. A file
// the BBS wrote longer keeps its length (the engine takes the larger count),
// however its directory lines are filled.
int DoorSysLines(const DropLines& read) {
  if (TrimBlanks(LineRead(read, 33)).empty()) return 32;
  if (TrimBlanks(LineRead(read, 34)).empty()) return 33;
  return 52;
}

// The seconds go with the minutes of line 19, so a BBS that reads either
// finds the time now left.
std::string DoorSysSeconds(const C& c, std::string_view) {
  return TextOfNumber(c.minutesLeft * 60LL);
}

constexpr LineSpec kDoorSys[] = {
    {1, {}, 0, DoorSysPort, DoorSysPortOut},
    {3, {}, kInt16Line},
    {4, &C::nodeNumber},
    {5, &C::lockedRate},
    {6, &C::localDisplay},
    {7, &C::printerOn},
    {8, &C::pageBell},
    {9, &C::callerAlarm},
    {10, &C::fullName},
    {15, &C::securityLevel},
    {16, &C::timesOn},
    {17, &C::lastCallDate, 0, DoorSysDate},
    {18, {}, 0, nullptr, DoorSysSeconds},
    {19, &C::timeLeft, 0, nullptr, nullptr, &C::minutesLeft},
    {20, {}, kUpperOnRead, DoorSysGraphics},
    {21, &C::pageLength},
    {26, &C::userRecord},
    {28, &C::uploads},
    {29, &C::downloads},
    {30, {}, kInt32Line},
    {31, {}, kInt32Line},
    {38, &C::errorCorrected},
    {41, {}, kInt16Line},
    {42, {}, kInt16Line},
    {44, &C::logonTime, 0, LogonTimeRule},
    {46, {}, kInt32Line},
    {47, {}, kInt32Line},
    {48, {}, kInt32Line},
    {49, {}, kInt32Line},
    {51, {}, kInt16Line},
    {52, {}, kInt32Line},
};

// ---- CALLINFO.BBS ----------------------------------------------------------

struct SpeedCode {
  std::string_view code;
  std::string_view speed;
};
constexpr SpeedCode kSpeedCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"},
};
constexpr std::string_view kLocalCode = "5";

void CallinfoSpeed(C& c, const std::string& line) {
  for (const SpeedCode& s : kSpeedCodes) {
    if (line == s.code) c.baudRate = LineRate::Speed(std::string(s.speed));
  }
  if (line == kLocalCode) {
    c.baudRate = LineRate::Local();
    c.localMode = true;
  }
}

std::string CallinfoSpeedCode(const C& c, std::string_view) {
  if (c.baudRate.IsLocal()) return std::string(kLocalCode);
  const std::string speed = c.baudRate.Text();
  for (const SpeedCode& s : kSpeedCodes) {
    if (speed == s.speed) return std::string(s.code);
  }
  return speed;
}

void CallinfoGraphics(C& c, const std::string& line) { c.colour = line == "COLOR"; }

// The logon time leads a longer line ("hh:mm  mm/dd/yy" and the like).
void LogonFromLineStart(C& c, const std::string& line) {
  c.logonTime = TrimBlanks(line.substr(0, 5));
  ApplyLogonTimeRule(c);
}

void CallinfoLastCall(C& c, const std::string& line) {
  std::string date = line.substr(0, 8);
  for (char& ch : date) {
    if (ch == '/') ch = '-';
  }
  c.lastCallDate = date;
}

void CallinfoLine28(C& c, const std::string& line) {
  if (SameIgnoringCase(line, "LOCAL")) {
    c.baudRate = LineRate::Local();
    c.localMode = true;
  }
}

void PortRule(C& c, const std::string& line) { ApplyPortRule(c, line); }
void NodeOne(C& c, const std::string&) { c.nodeNumber = 1; }
void CallinfoMnp(C& c, const std::string& line) {
  if (Contains(line, "MNP")) c.errorCorrected = true;
}
void NodeAtLeastOne(C& c, const std::string&) {
  if (c.nodeNumber <= 0) c.nodeNumber = 1;
}
void LocalDisplayOn(C& c, const DropFileContext&, FormatLines) { c.localDisplay = true; }

constexpr LineSpec kCallinfo[] = {
    {1, &C::fullName},
    {2, &C::baudRate, 0, CallinfoSpeed, CallinfoSpeedCode},
    {4, &C::securityLevel},
    {5, &C::timeLeft, 0, nullptr, nullptr, &C::minutesLeft},
    {6, {}, 0, CallinfoGraphics},
    {8, &C::userRecord},
    {9, &C::minutesUsed},
    {11, {}, 0, LogonFromLineStart},
    {13, {}, kInt32Line},
    {14, {}, kInt32Line},
    {15, {}, kInt32Line},
    {16, {}, kInt32Line},
    {18, {}, 0, CallinfoLastCall},
    {22, &C::timesOn},
    {23, &C::pageLength},
    {25, &C::uploads},
    {26, &C::downloads},
    {28, {}, 0, CallinfoLine28},
    {29, {}, 0, PortRule},
    {30, {}, 0, NodeOne},
    {31, &C::lockedRate, kReadIfNotEmpty},
    {33, {}, kReadIfNotEmpty, CallinfoMnp},
    {35, &C::nodeNumber, kReadIfNotEmpty, NodeAtLeastOne},
};

// ---- DORINFOx.DEF ----------------------------------------------------------

void DorinfoRate(C& c, const std::string& line) {
  const auto blank = line.find(' ');
  if (blank != std::string::npos) c.baudRate = LineRate::OfText(line.substr(0, blank));
}

// A package that knows one user name writes it as first and last name both.
void DorinfoFullName(C& c, const std::string&) {
  const bool oneName = !c.firstName.empty() && SameIgnoringCase(c.firstName, c.lastName);
  c.fullName = oneName ? c.firstName : c.firstName + " " + c.lastName;
}
void DorinfoGraphics(C& c, const std::string& line) { c.colour = line != "0"; }

std::string DorinfoPort(const C& c, std::string_view kept) {
  return c.localMode ? "COM0" : std::string(kept);
}

void DorinfoAfter(C& c, const DropFileContext& context, FormatLines lines) {
  ApplyPortRule(c, Line(lines, 4));
  if (c.comPort != 0) c.localMode = false;
  c.nodeNumber = DorinfoNodeOfPath(c.dropFilePath);
  c.localDisplay = true;
  c.lockedRate = c.baudRate;
  ApplyTodayRule(c, context.now);
}

constexpr LineSpec kDorinfo[] = {
    {4, {}, 0, nullptr, DorinfoPort},
    {5, {}, 0, DorinfoRate},
    {7, &C::firstName},
    {8, &C::lastName, 0, DorinfoFullName},
    {10, {}, 0, DorinfoGraphics},
    {11, &C::securityLevel, kSigned},
    {12, &C::timeLeft, kSigned, nullptr, nullptr, &C::minutesLeft},
};

// Line 13 is the caller's, and only some packages write it: a file without
// it gets none.
int DorinfoLines(const DropLines&) { return 12; }

// ---- SFDOORS.DAT -----------------------------------------------------------

void SfdoorsBefore(C& c, const DropFileContext& context, FormatLines) {
  c.localDisplay = true;
  const std::string date = DateText(context.now);  // mm-dd-yyyy
  c.lastCallDate = date.substr(0, 6) + date.substr(8, 2);
  SetLogonTimeNow(c, context.now);
  c.timesOn = 1;
}

void SfdoorsSpeed(C& c, const std::string& line) {
  if (ValueOfText(line) == 0.0) c.baudRate = LineRate::Local();
}

std::string SfdoorsSpeedOut(const C& c, std::string_view) { return LocalAsZero(c.baudRate); }

void SfdoorsAnsi(C& c, const std::string& line) {
  if (SameIgnoringCase(line, "TRUE")) {
    c.ansi = true;
    c.colour = true;
  }
}

// h:m without leading zeros, as SFDOORS.DAT itself counts the logon.
void SfdoorsLogon(C& c, const std::string& line) {
  const std::int32_t s = Int32OfText(line);
  c.logonTime = TextOfNumber(s / 3600) + ":" + TextOfNumber((s % 3600) / 60);
}

void SfdoorsErrorCorrected(C& c, const std::string& line) {
  c.errorCorrected = SameIgnoringCase(line, "TRUE");
}

std::string TrueFalse(const C& c, std::string_view) { return c.errorCorrected ? "TRUE" : "FALSE"; }

constexpr LineSpec kSfdoors[] = {
    {1, &C::userRecord},
    {2, &C::fullName},
    {4, &C::firstName},
    {5, &C::baudRate, 0, SfdoorsSpeed, SfdoorsSpeedOut},
    {6, &C::comPort},
    {7, &C::timeLeft, 0, nullptr, nullptr, &C::minutesLeft},
    {8, {}, kInt32Line},
    {10, {}, 0, SfdoorsAnsi},
    {11, &C::securityLevel},
    {12, &C::uploads},
    {13, &C::downloads},
    {14, {}, kInt16Line},
    {15, {}, kInt32Line, SfdoorsLogon},
    {16, {}, kInt32Line},
    {21, {}, 0, SfdoorsErrorCorrected, TrueFalse},
    {24, &C::nodeNumber},
    {25, {}, kInt32Line},
    {26, {}, kInt32Line},
    {27, {}, kInt32Line},
    {28, {}, kInt32Line},
    {29, {}, kInt32Line},
    {30, {}, kInt32Line},
};

// Spitfire writes 32 lines and gets 32 back; line 33 goes back only to a
// package that wrote it.
int SfdoorsLines(const DropLines&) { return 32; }

// ---- TRIBBS.SYS (lines are not trimmed as a whole) -------------------------

void FirstNameOfFull(C& c, const std::string& line) {
  const auto blank = line.find(' ');
  if (blank != std::string::npos) c.firstName = line.substr(0, blank);
}

void TribbsSpeed(C& c, const std::string& line) {
  if (line == "0") c.baudRate = LineRate::Local();
}

void TribbsLockedRate(C& c, const std::string& line) {
  if (line == "0") c.lockedRate = c.baudRate;
}

std::string TribbsSpeedOut(const C& c, std::string_view) { return LocalAsZero(c.baudRate); }
std::string TribbsLockedOut(const C& c, std::string_view) { return LocalAsZero(c.lockedRate); }

void TribbsSysop(C& c, const std::string& line) {
  const auto blank = line.find(' ');
  if (blank != std::string::npos) {
    c.sysopFirstName = line.substr(0, blank);
    c.sysopLastName = line.substr(blank + 1);
  }
}

void TribbsAfter(C& c, const DropFileContext& context, FormatLines) {
  c.localDisplay = true;
  ApplyTodayRule(c, context.now);
}

constexpr LineSpec kTribbs[] = {
    {1, &C::userRecord},
    {2, &C::fullName, 0, FirstNameOfFull},
    {4, &C::securityLevel},
    {5, {}, kTrimOnRead},
    {6, &C::ansi, kTrimOnRead},
    {7, &C::timeLeft, 0, nullptr, nullptr, &C::minutesLeft},
    {11, &C::nodeNumber},
    {12, &C::comPort},
    {13, &C::baudRate, 0, TribbsSpeed, TribbsSpeedOut},
    {14, &C::lockedRate, 0, TribbsLockedRate, TribbsLockedOut},
    {16, &C::errorCorrected, kTrimOnRead},
    {18, &C::sysopName, kTrimOnRead, TribbsSysop},
};

// ---- USERINFO.DAT (read over the DOOR.SYS beside it) -----------------------

constexpr LineSpec kUserinfo[] = {
    {1, &C::fullName},
    {2, &C::baudRate},
    {5, &C::errorCorrected},
    {6, {}, 0, LogonFromLineStart},
    {8, &C::timeLeft, 0, nullptr, nullptr, &C::minutesLeft},
    {10, {}, kInt16Line},
    {11, {}, kInt16Line},
    {13, {}, kInt16Line},
    {17, {}, kInt32Line},
    {18, {}, kInt32Line},
};

// ---- DOOR32.SYS (read only) -----------------------------------------------

// The real name; its first word is the first name, as TRIBBS.SYS has it.
void RealName(C& c, const std::string& line) {
  FirstNameOfFull(c, line);
  const auto blank = line.find(' ');
  if (blank != std::string::npos) c.lastName = TrimBlanks(line.substr(blank + 1));
}

// 0 is plain ASCII; 1 ANSI, and the richer Avatar, RIP and "max graphics"
// (2 to 4) all fall back to ANSI colour here. Anything else is left for the
// ANSI detection to find out.
void Door32Emulation(C& c, const std::string& line) {
  const std::int16_t emulation = Int16OfText(line);
  c.ansi = emulation >= 1 && emulation <= 4;
  c.colour = c.ansi;
}

// No logon time and no call count: the call counts from the door's start.
void Door32After(C& c, const DropFileContext& context, FormatLines) {
  c.localDisplay = true;
  ApplyTodayRule(c, context.now);
}

constexpr LineSpec kDoor32[] = {
    {1, &C::commType},
    {2, &C::commHandle},
    {3, &C::baudRate},  // start-up turns it into LOCAL when no link to the caller is found
    {4, &C::bbsSoftware},
    {5, &C::userRecord},
    {6, &C::fullName, 0, RealName},
    {8, &C::securityLevel},
    {9, &C::timeLeft},
    {10, {}, 0, Door32Emulation},
    {11, &C::nodeNumber},
};

// ---- the formats -----------------------------------------------------------

constexpr std::size_t kDoorSysFewestLines = 31;  // the old short form
constexpr TextFormat kDoorSysFormat{"DOOR.SYS", kDropDoorSys, kPlaceDoorSys, true,         52,
                                    kDoorSys,   nullptr,      DoorSysAfter,  DoorSysLines, 0,
                                    kDoorSysFewestLines};
constexpr TextFormat kCallinfoFormat{"CALLINFO.BBS", kDropCallinfoBbs, kPlaceCallinfo, true, 36,
                                     kCallinfo,      nullptr,          LocalDisplayOn};
constexpr TextFormat kDorinfoFormat{"DORINFOx.DEF", kDropDorinfoDef, kPlaceDorinfo, true, 13,
                                    kDorinfo,       nullptr,         DorinfoAfter,  DorinfoLines};
constexpr TextFormat kSfdoorsFormat{"SFDOORS.DAT", kDropSfdoorsDat, kPlaceSfdoors, true, 33,
                                    kSfdoors,      SfdoorsBefore,   nullptr,       SfdoorsLines};
constexpr TextFormat kTribbsFormat{"TRIBBS.SYS", kDropTribbsSys, kPlaceTribbs, false, 18,
                                   kTribbs,      nullptr,        TribbsAfter};
constexpr TextFormat kUserinfoFormat{"USERINFO.DAT", kDropUserinfoDat, kPlaceUserinfo, true, 19,
                                     kUserinfo};
constexpr TextFormat kDoor32Format{"DOOR32.SYS", kDropDoor32Sys, kPlaceDoor32, true,
                                   11,           kDoor32,        nullptr,      Door32After,
                                   nullptr,      kNotWrittenBack | kEveryLineNeeded};

static_assert(FormatIsSound(kDoorSysFormat) && FormatIsSound(kCallinfoFormat) &&
              FormatIsSound(kDorinfoFormat) && FormatIsSound(kSfdoorsFormat) &&
              FormatIsSound(kTribbsFormat) && FormatIsSound(kUserinfoFormat) &&
              FormatIsSound(kDoor32Format));

}  // namespace

const TextFormat& DoorSysFormat() { return kDoorSysFormat; }
const TextFormat& CallinfoFormat() { return kCallinfoFormat; }
const TextFormat& DorinfoFormat() { return kDorinfoFormat; }
const TextFormat& SfdoorsFormat() { return kSfdoorsFormat; }
const TextFormat& TribbsFormat() { return kTribbsFormat; }
const TextFormat& UserinfoFormat() { return kUserinfoFormat; }
const TextFormat& Door32Format() { return kDoor32Format; }

const TextFormat* TextFormatOfType(std::int16_t type) {
  switch (type) {
    case kDropDoorSys:
      return &DoorSysFormat();
    case kDropCallinfoBbs:
      return &CallinfoFormat();
    case kDropDorinfoDef:
      return &DorinfoFormat();
    case kDropSfdoorsDat:
      return &SfdoorsFormat();
    case kDropTribbsSys:
      return &TribbsFormat();
    case kDropUserinfoDat:
      return &UserinfoFormat();
    case kDropDoor32Sys:
      return &Door32Format();
    default:
      return nullptr;
  }
}

}  // namespace zandor::drop
