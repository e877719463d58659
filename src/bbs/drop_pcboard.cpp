// The PCBoard drop files: PCBOARD.SYS and USERS.SYS, the PCBOARD.DAT that
// names the users file, and the caller's record in that file. The records
// are kept as read; the writers change only the fields they own.
#include <algorithm>
#include <cmath>

#include "bbs/drop_files.hpp"
#include "bbs/drop_table.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::size_t kPcboardSysLength = 128;
constexpr std::size_t kUsersRecordLength = 400;
constexpr std::size_t kUsersSysShort = 258;
constexpr std::size_t kUsersSysLong = 285;
constexpr std::int16_t kUsersSysLongFrom = 1500;
constexpr std::size_t kPcboardDatLines = 119;

using files::Record;

std::string Trimmed(const Record& r, std::size_t offset, std::size_t width) {
  return TrimBlanks(r.GetText(offset, width));
}

std::string NulToBlankTrimmed(const Record& r, std::size_t offset, std::size_t width) {
  std::string text = r.GetText(offset, width);
  std::replace(text.begin(), text.end(), '\0', ' ');
  return TrimBlanks(text);
}

bool SwitchOn(const Record& r, std::size_t offset) { return r.GetText(offset, 2) == "-1"; }

// The path beside dropFilePath in place of its last nameLength characters.
std::string Beside(const std::string& path, std::size_t nameLength, std::string_view name) {
  if (path.size() < nameLength) {
    throw DoorError{err::kIllegalFunctionCall, 0, "drop-file path too short"};
  }
  return path.substr(0, path.size() - nameLength) + std::string(name);
}

// A record past the end of the file (or of a missing file) reads as zero
// bytes; nothing is created by reading.
Record ReadRecordOrZeros(const std::string& path, std::size_t length, long n, bool* absent) {
  if (n < 1) throw DoorError{err::kBadRecordNumber, 0, "record " + std::to_string(n)};
  if (!files::Exists(path)) {
    if (absent != nullptr) *absent = true;
    return Record(length);
  }
  const files::RecordFile file(path, length, false);
  if (absent != nullptr) *absent = file.Count() < n;
  return file.Read(n);
}

std::string Mid(const std::string& s, std::size_t from, std::size_t n) {
  return from < s.size() ? s.substr(from, n) : std::string();
}

// yymmdd as the BBS stores it, mm-dd-yy as the door shows it.
std::string DateOfYymmdd(const std::string& d) {
  return Mid(d, 2, 2) + "-" + Mid(d, 4, 2) + "-" + Mid(d, 0, 2);
}

// The text fields of a caller the users file does not hold are empty, not
// the zero bytes of the missing record.
struct UsersText {
  const Record& r;
  bool absent;
  std::string AsIs(std::size_t offset, std::size_t width) const {
    return absent ? std::string() : r.GetText(offset, width);
  }
  std::string Trim(std::size_t offset, std::size_t width) const {
    return TrimBlanks(AsIs(offset, width));
  }
};

std::string YymmddOfDate(const std::string& d) {
  const std::string last = d.size() > 2 ? d.substr(d.size() - 2) : d;
  return last + Mid(d, 0, 2) + Mid(d, 3, 2);
}

std::int16_t Word(long long value) {
  if (value < -32768 || value > 32767) {
    throw DoorError{err::kOverflow, 0, "value too large for a word field"};
  }
  return static_cast<std::int16_t>(value);
}

std::uint8_t Byte(long long value) {
  if (value < 0 || value > 255) {
    throw DoorError{err::kIllegalFunctionCall, 0, "value outside a byte field"};
  }
  return static_cast<std::uint8_t>(value);
}

std::string SwitchText(bool on) { return on ? "-1" : " 0"; }

// The PCBOARD.SYS fields both readers take.
void TakePcboardSysCommon(CallerInfo& c, const Record& r) {
  c.localDisplay = SwitchOn(r, 0);
  c.printerOn = SwitchOn(r, 2);
  c.pageBell = SwitchOn(r, 4);
  c.callerAlarm = SwitchOn(r, 6);
  c.sysopFlag = Trimmed(r, 8, 1);
  c.errorCorrected = SwitchOn(r, 9);
  c.colour = r.GetText(11, 1) == "Y";
  c.graphicsMode = c.colour ? "Y" : "N";
  c.nodeChatStatus = r.GetText(12, 1);
  c.userRecord = r.GetInt16(23);
  c.firstName = Trimmed(r, 25, 15);
  c.logonMinute = r.GetInt16(52);
  c.logonTime = r.GetText(56, 5);
  c.timeAllowed = r.GetInt16(61);
  c.downloadBytesAllowed = static_cast<std::int32_t>(r.GetInt16(63)) * 1024;
  c.conference = r.GetText(65, 1);
  c.timeLeft = r.GetInt16(109);
  c.nodeNumber = r.GetByte(111);
  c.comPort = Int16OfText(r.GetText(125, 1));
}

// Ends the door at once, as PCBoard means by an empty connect speed.
void TakeSpeeds(CallerInfo& c, const Record& r) {
  c.lockedRate = Trimmed(r, 13, 5);
  c.baudRate = UpperCase(Trimmed(r, 18, 5));
  if (c.baudRate.empty()) throw DoorEnd{};
}

void ReadPcboardDat(CallerInfo& c, const DropFileContext& context) {
  std::string path;
  if (context.pcbDat && !context.pcbDat->empty()) {
    path = *context.pcbDat;
  } else if (c.dropFileType == kDropPcboardSys) {
    path = Beside(TrimBlanks(c.dropFilePath), 3, "DAT");
  } else {
    path = Beside(c.dropFilePath, 9, "PCBOARD.DAT");
  }
  try {
    const std::vector<std::string> lines = drop::ReadFirstLines(path, kPcboardDatLines);
    if (lines.size() < kPcboardDatLines) {
      throw DoorError{err::kInputPastEnd, 0, "PCBOARD.DAT has fewer than 119 lines"};
    }
    c.usersFilePath = TrimBlanks(lines[28]);
    if (ValueOfText(lines[77]) == -1.0 && TrimBlanks(c.sysopFlag).empty()) c.sysopFlag = "X";
  } catch (DoorError& e) {
    if (e.place == 0) e.place = kPlacePcboardDat;
    throw;
  }
}

Record ReadUsersRecord(const CallerInfo& c, bool& absent) {
  try {
    return ReadRecordOrZeros(files::Resolve(c.usersFilePath), kUsersRecordLength, c.userRecord,
                             &absent);
  } catch (DoorError& e) {
    if (e.place == 0) e.place = kPlaceUsersFile;
    throw;
  }
}

// The USERS.SYS day number of a yymmdd date; leap years were never counted.
std::int16_t DayNumber(const std::string& yymmdd) {
  static constexpr int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const long long year = 1900 + Int16OfText(Mid(yymmdd, 0, 2));
  const int month = Int16OfText(Mid(yymmdd, 2, 2));
  const int day = Int16OfText(Mid(yymmdd, 4, 2));
  const long long base = (year * 36525 - 69397500) / 100;
  const int before = month >= 2 && month <= 12 ? kDaysBefore[month] : 0;
  // PCBoard keeps the day number as an unsigned word: dates from 1990 on
  // are above 32767 (941231 is 34698).
  const long long number = base + day + before;
  if (number < -32768 || number > 65535) {
    throw DoorError{err::kOverflow, 0, "expiration date out of range"};
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number & 0xffff));
}

void PutUsersRecordFields(Record& r, const CallerInfo& c) {
  r.PutText(25, 24, c.city);
  r.PutText(61, 13, c.dataPhone);
  r.PutText(74, 13, c.homePhone);
  r.PutText(87, 6, YymmddOfDate(c.lastCallDate));
  r.PutText(98, 1, c.expertMode);
  r.PutText(99, 1, c.protocol);
  r.PutText(101, 6, c.lastScanDate);
  r.PutByte(107, Byte(c.securityLevel));
  r.PutInt16(108, c.timesOn);
  r.PutByte(110, Byte(c.pageLength));
  r.PutInt16(111, Word(c.uploads));
  r.PutInt16(113, Word(c.downloads));
  r.PutText(123, 30, c.comment);
  r.PutText(185, 6, c.expirationDate);
}

void PutPcboardSysFields(Record& r, const CallerInfo& c, bool withLanguage) {
  r.PutText(0, 2, SwitchText(c.localDisplay));
  r.PutText(2, 2, SwitchText(c.printerOn));
  r.PutText(4, 2, SwitchText(c.pageBell));
  r.PutText(6, 2, SwitchText(c.callerAlarm));
  r.PutText(8, 1, c.sysopFlag);
  r.PutText(11, 1, c.graphicsMode);
  r.PutText(12, 1, c.nodeChatStatus);
  r.PutInt16(54, c.minutesUsed);
  r.PutInt16(63, Word(c.downloadBytesAllowed / 1024));
  if (withLanguage) r.PutText(80, 4, TrimBlanks(c.languageExt));
  r.PutInt16(109, c.minutesLeft);
}

void PutUsersSysFields(Record& r, const CallerInfo& c, const LocalTime& now) {
  r.PutByte(39, 1);
  r.PutText(134, 6, drop::HhMm(now));
  r.PutText(141, 1, c.protocol);
  r.PutInt16(145, Word(c.securityLevel));
  r.PutByte(149, Byte(c.pageLength));
  r.PutInt16(150, Word(c.uploads));
  r.PutInt16(152, Word(c.downloads));
  r.PutInt32(154, c.dailyDownloadBytes);
  r.PutInt16(220, Word(static_cast<long long>(c.elapsedMinutes) + c.timeAdjust));
  r.PutInt16(222, DayNumber(c.expirationDate));
  r.PutInt16(226, c.lastConference);
  r.PutInt32(228, c.downloadBytesTotal);
  r.PutInt32(232, c.uploadBytesTotal);
  r.PutByte(236, Byte(c.deleteFlag));
  r.PutInt32(250, c.messagesRead);
  r.PutInt32(254, c.messagesLeft);
  if (r.size() == kUsersSysLong) r.PutText(259, 26, c.alias);
}

// A caller the users file does not hold keeps no record: writing the zero
// bytes back would add a nameless user (and empty ones before it) to the
// BBS's user base, or create a users file where PCBOARD.DAT points wrongly.
Record KeptUsersRecord(const Record& read, bool absent) {
  return absent ? Record(std::string()) : read;
}

// The first record replaced, anything the BBS keeps after it left alone.
std::string WithFirstRecord(const std::string& path, const Record& record) {
  std::string bytes = record.bytes();
  if (files::Exists(path)) {
    const std::string old = files::ReadAll(path);
    if (old.size() > bytes.size()) bytes += old.substr(bytes.size());
  }
  return bytes;
}

}  // namespace

Record DropFile::KeepPcboardSys(CallerInfo& c) {
  // Zero bytes read past the end of a cut-off file would pass for a caller.
  if (!files::Exists(pcboardSysPath_) ||
      files::FileSize(pcboardSysPath_) < static_cast<std::int64_t>(kPcboardSysLength)) {
    throw PcboardSysUnreadable{pcboardSysPath_};
  }
  const Record r = files::RecordFile(pcboardSysPath_, kPcboardSysLength, false).Read(1);
  TakeSpeeds(c, r);
  TakePcboardSysCommon(c, r);
  pcboardSys_ = r;
  return r;
}

Record DropFile::KeepUsersRecord(CallerInfo& c, const DropFileContext& context, bool& absent) {
  ReadPcboardDat(c, context);
  const Record u = ReadUsersRecord(c, absent);
  const UsersText text{u, absent};
  c.lastCallDate = DateOfYymmdd(text.AsIs(87, 6));
  c.lastScanDate = text.AsIs(101, 6);
  c.expirationDate = text.AsIs(185, 6);
  usersRecord_ = KeptUsersRecord(u, absent);
  return u;
}

void DropFile::ReadPcboardSys(CallerInfo& c, const DropFileContext& context) {
  c.dropFileType = kDropPcboardSys;
  drop::CheckDropFile(c.dropFilePath, kPlacePcboardSys);
  pcboardSysPath_ = files::Resolve(c.dropFilePath);
  const Record r = KeepPcboardSys(c);
  c.password = Trimmed(r, 40, 12);
  c.minutesUsed = r.GetInt16(54);
  c.languageExt = r.GetText(80, 4);
  c.fullName = Trimmed(r, 84, 25);

  bool absent = false;
  const Record u = KeepUsersRecord(c, context, absent);
  const UsersText text{u, absent};
  c.city = text.Trim(25, 24);
  c.dataPhone = text.Trim(61, 13);
  c.homePhone = text.Trim(74, 13);
  c.expertMode = text.AsIs(98, 1);
  c.protocol = text.AsIs(99, 1);
  c.securityLevel = u.GetByte(107);
  c.timesOn = u.GetInt16(108);
  c.pageLength = u.GetByte(110);
  c.uploads = u.GetInt16(111);
  c.downloads = u.GetInt16(113);
  c.comment = text.AsIs(123, 30);
  c.elapsedMinutes = u.GetInt16(183);
}

void DropFile::ReadUsersSys(CallerInfo& c, const DropFileContext& context) {
  c.dropFileType = kDropUsersSys;
  pcboardSysPath_ = files::Resolve(Beside(c.dropFilePath, 9, "PCBOARD.SYS"));
  KeepPcboardSys(c);
  bool absent = false;
  KeepUsersRecord(c, context, absent);

  const std::string path = files::Resolve(c.dropFilePath);
  Record s = ReadRecordOrZeros(path, kUsersSysShort, 1, nullptr);
  if (s.GetInt16(0) >= kUsersSysLongFrom) s = ReadRecordOrZeros(path, kUsersSysLong, 1, nullptr);
  c.usersSysVersion = s.GetInt16(0);
  c.fullName = NulToBlankTrimmed(s, 40, 26);
  c.city = NulToBlankTrimmed(s, 66, 25);
  c.password = NulToBlankTrimmed(s, 91, 13);
  c.dataPhone = Trimmed(s, 104, 14);
  c.homePhone = Trimmed(s, 118, 14);
  c.expertMode = s.GetByte(140) == 1 ? "Y" : "N";
  c.protocol = s.GetText(141, 1);
  c.securityLevel = s.GetInt16(145);
  c.timesOn = s.GetInt16(147);
  c.pageLength = s.GetByte(149);
  c.uploads = s.GetInt16(150);
  c.downloads = s.GetInt16(152);
  c.dailyDownloadBytes = s.GetInt32(154);
  c.comment = NulToBlankTrimmed(s, 158, 31);
  c.elapsedMinutes = s.GetInt16(220);
  c.lastConference = s.GetInt16(226);
  c.downloadBytesTotal = s.GetInt32(228);
  c.uploadBytesTotal = s.GetInt32(232);
  c.deleteFlag = s.GetByte(236);
  c.messagesRead = s.GetInt32(250);
  c.messagesLeft = s.GetInt32(254);
  if (s.size() == kUsersSysLong) {
    c.alias = s.GetText(258, 1) == "0" ? std::string() : NulToBlankTrimmed(s, 259, 26);
  }
  usersSys_ = s;
}

void DropFile::WritePcboard(const CallerInfo& c, const LocalTime& now) const {
  if (pcboardSys_.size() != kPcboardSysLength) {
    throw DoorError{err::kBadFileNumber, 0, "no PCBoard records were read"};
  }
  const bool hasUsersRecord = usersRecord_.size() == kUsersRecordLength;
  const bool usersSys = c.dropFileType == kDropUsersSys;
  if (usersSys && usersSys_.size() != kUsersSysShort && usersSys_.size() != kUsersSysLong) {
    throw DoorError{err::kBadFileNumber, 0, "no USERS.SYS record was read"};
  }
  // Every new record is complete before the first file is touched, so a
  // value that does not fit leaves all three files as they were.
  Record users = usersRecord_;
  if (hasUsersRecord) PutUsersRecordFields(users, c);
  Record pcboard = pcboardSys_;
  PutPcboardSysFields(pcboard, c, !usersSys);
  Record usersSysRecord = usersSys_;
  if (usersSys) PutUsersSysFields(usersSysRecord, c, now);
  const std::string pcboardBytes = WithFirstRecord(pcboardSysPath_, pcboard);
  const std::string usersSysPath = files::Resolve(WritePath(c));
  const std::string usersSysBytes = usersSys ? WithFirstRecord(usersSysPath, usersSysRecord) : "";

  // The users file is the BBS's whole user base, open on the other nodes:
  // it is never replaced (they would go on writing into the old one), only
  // the caller's record is rewritten in place, in one write. A lock of this
  // door's own would not hold PCBoard back, and other doors write other
  // callers' records. A file that vanished during the call is an error
  // rather than a new user base of one record.
  if (hasUsersRecord) {
    files::RecordFile(files::Resolve(c.usersFilePath), kUsersRecordLength, false)
        .Write(c.userRecord, users);
  }
  files::WriteFileAtomic(pcboardSysPath_, pcboardBytes);
  if (usersSys) files::WriteFileAtomic(usersSysPath, usersSysBytes);
}

}  // namespace zandor
