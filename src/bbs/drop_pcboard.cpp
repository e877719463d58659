// The PCBoard drop files: PCBOARD.SYS and USERS.SYS, the PCBOARD.DAT that
// names the users file, and the caller's record in that file. Each record
// is one table of fields that both the reader and the writer walk; the
// records are kept as read, and the writers change only the fields they own.

#include "bbs/drop_files.hpp"
#include "bbs/drop_storage.hpp"
#include "bbs/drop_table.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor {

namespace {

constexpr std::size_t kPcboardDatLines = 119;

using files::Record;

// The path beside dropFilePath in place of its last nameLength characters.
std::string Beside(const std::string& path, std::size_t nameLength, std::string_view name) {
  if (path.size() < nameLength) {
    throw DoorError{err::kIllegalFunctionCall, 0, "drop-file path too short"};
  }
  return path.substr(0, path.size() - nameLength) + std::string(name);
}

// A record past the end of the file (or of a missing file) reads as zero
// bytes; nothing is created by reading.
Record ReadRecordOrZeros(const DropStorage& storage, const std::string& path, std::size_t length,
                         long n, bool* absent) {
  if (n < 1) throw DoorError{err::kBadRecordNumber, 0, "record " + std::to_string(n)};
  if (!storage.Size(path)) {
    if (absent != nullptr) *absent = true;
    return Record(length);
  }
  long count = 0;
  Record record = storage.ReadRecord(path, length, n, count);
  if (absent != nullptr) *absent = count < n;
  return record;
}

// What read gives; an error in it that names no place of its own is
// reported at place.
template <class Read>
auto ReportedAt(std::int16_t place, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (DoorError& e) {
    if (e.place == 0) e.place = place;
    throw;
  }
}

std::string Mid(const std::string& s, std::size_t from, std::size_t n) {
  return from < s.size() ? s.substr(from, n) : std::string();
}

// ---- PCBOARD.SYS -----------------------------------------------------------

using C = CallerInfo;
using drop::CellValue;
using drop::FieldSpec;
using drop::kByBoth;
using drop::kByPcboardSys;
using drop::kByteCell;
using drop::kByUsersSys;
using drop::kLongCell;
using drop::kNobody;
using drop::kSwitchCell;
using drop::kWordCell;
using drop::TextCell;

// PCBoard means by an empty connect speed that the door ends at once.
void EndWithoutSpeed(C& c, const CellValue&) {
  if (c.baudRate.empty()) throw DoorEnd{};
}

// Kilobytes in the record, bytes in the door; the fraction of a kilobyte is
// dropped on the way back.
void BytesOfKilobytes(C& c, const CellValue& v) {
  c.downloadBytesAllowed = static_cast<std::int32_t>(v.number) * 1024;
}
CellValue KilobytesOfBytes(const C& c, const LocalTime&) {
  return {{}, c.downloadBytesAllowed / 1024};
}

// Each field: offset, cell, the caller field, which readers read it, which
// writers write it, then options, hooks and the field written from.
// The speeds come first: a file without a connect speed ends the door
// before anything else is taken from it.
constexpr FieldSpec kPcboardSysFields[] = {
    {13, TextCell(5), &C::lockedRate, kByBoth, kNobody, drop::kTrimOnRead},
    {18, TextCell(5), &C::baudRate, kByBoth, kNobody, drop::kTrimOnRead | drop::kUpperOnRead,
     EndWithoutSpeed},
    {0, kSwitchCell, &C::localDisplay, kByBoth, kByBoth},
    {2, kSwitchCell, &C::printerOn, kByBoth, kByBoth},
    {4, kSwitchCell, &C::pageBell, kByBoth, kByBoth},
    {6, kSwitchCell, &C::callerAlarm, kByBoth, kByBoth},
    {8, TextCell(1), &C::sysopFlag, kByBoth, kByBoth, drop::kTrimOnRead},
    {9, kSwitchCell, &C::errorCorrected, kByBoth, kNobody},
    {11, TextCell(1), &C::colour, kByBoth, kByBoth},  // Y or N back
    {23, kWordCell, &C::userRecord, kByBoth, kNobody},
    {25, TextCell(15), &C::firstName, kByBoth, kNobody, drop::kTrimOnRead},
    {52, kWordCell, &C::logonMinute, kByBoth, kNobody},
    {54, kWordCell, &C::minutesUsed, kByPcboardSys, kByBoth},
    {56, TextCell(5), &C::logonTime, kByBoth, kNobody},
    {63, kWordCell, {}, kByBoth, kByBoth, 0, BytesOfKilobytes, KilobytesOfBytes},
    // USERS.SYS names the language itself.
    {80, TextCell(4), &C::languageExt, kByPcboardSys, kByPcboardSys, drop::kTrimOnWrite},
    {84, TextCell(25), &C::fullName, kByPcboardSys, kNobody, drop::kTrimOnRead},
    {109, kWordCell, &C::timeLeft, kByBoth, kByBoth, 0, nullptr, nullptr, &C::minutesLeft},
    {111, kByteCell, &C::nodeNumber, kByBoth, kNobody},
    {125, TextCell(1), &C::comPort, kByBoth, kNobody},
};
constexpr drop::RecordLayout kPcboardSys{"PCBOARD.SYS", 128, kPcboardSysFields};
static_assert(drop::LayoutIsSound(kPcboardSys));

// ---- the users file ----------------------------------------------------------

// yymmdd as the BBS stores it, mm-dd-yy as the door shows it.
void DateOfYymmdd(C& c, const CellValue& v) {
  const std::string& d = v.text;
  c.lastCallDate = Mid(d, 2, 2) + "-" + Mid(d, 4, 2) + "-" + Mid(d, 0, 2);
}
CellValue YymmddOfDate(const C& c, const LocalTime&) {
  const std::string& d = c.lastCallDate;
  const std::string last = d.size() > 2 ? d.substr(d.size() - 2) : d;
  return {last + Mid(d, 0, 2) + Mid(d, 3, 2)};
}

// The caller's record. USERS.SYS gives most of what it holds, so the
// USERS.SYS reader takes only the dates from it; both writers write it all.
constexpr FieldSpec kUsersRecordFields[] = {
    {25, TextCell(24), &C::city, kByPcboardSys, kByBoth, drop::kTrimOnRead},
    {61, TextCell(13), &C::dataPhone, kByPcboardSys, kByBoth, drop::kTrimOnRead},
    {74, TextCell(13), &C::homePhone, kByPcboardSys, kByBoth, drop::kTrimOnRead},
    {87, TextCell(6), {}, kByBoth, kByBoth, 0, DateOfYymmdd, YymmddOfDate},
    {98, TextCell(1), &C::expertMode, kByPcboardSys, kByBoth},
    {99, TextCell(1), &C::protocol, kByPcboardSys, kByBoth},
    {101, TextCell(6), &C::lastScanDate, kByBoth, kByBoth},
    {107, kByteCell, &C::securityLevel, kByPcboardSys, kByBoth},
    {108, kWordCell, &C::timesOn, kByPcboardSys, kByBoth},
    {110, kByteCell, &C::pageLength, kByPcboardSys, kByBoth},
    {111, kWordCell, &C::uploads, kByPcboardSys, kByBoth},
    {113, kWordCell, &C::downloads, kByPcboardSys, kByBoth},
    {123, TextCell(30), &C::comment, kByPcboardSys, kByBoth},
    {183, kWordCell, &C::elapsedMinutes, kByPcboardSys, kNobody},
    {185, TextCell(6), &C::expirationDate, kByBoth, kByBoth},
};
constexpr drop::RecordLayout kUsersRecord{"users file", 400, kUsersRecordFields};
static_assert(drop::LayoutIsSound(kUsersRecord));

// ---- USERS.SYS ---------------------------------------------------------------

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

void ExpertOfByte(C& c, const CellValue& v) { c.expertMode = v.number == 1 ? "Y" : "N"; }

// A 0 before the alias says the caller has none.
void AliasUnlessZero(C& c, const CellValue& v) {
  if (!v.text.empty() && v.text[0] == '0') c.alias.clear();
}

CellValue One(const C&, const LocalTime&) { return {{}, 1}; }
CellValue TimeNow(const C&, const LocalTime& now) { return {HoursMinutesText(now)}; }
CellValue Elapsed(const C& c, const LocalTime&) {
  return {{}, static_cast<long long>(c.elapsedMinutes) + c.timeAdjust};
}
CellValue ExpirationDay(const C& c, const LocalTime&) {
  return {{}, DayNumber(c.expirationDate)};
}

constexpr std::size_t kUsersSysShort = 258;
constexpr std::size_t kUsersSysLong = 285;
constexpr std::int16_t kUsersSysLongFrom = 1500;

// Zero bytes pad some of its text.
constexpr unsigned kNulTrim = drop::kNulAsBlankOnRead | drop::kTrimOnRead;

// Version 1400 ends at 258; 1500 adds the alias. The caller's totals and
// flags between them are the BBS's, kept in the record as read.
constexpr FieldSpec kUsersSysFields[] = {
    {39, kByteCell, {}, kNobody, kByUsersSys, 0, nullptr, One},
    {40, TextCell(26), &C::fullName, kByUsersSys, kNobody, kNulTrim},
    {66, TextCell(25), &C::city, kByUsersSys, kNobody, kNulTrim},
    {104, TextCell(14), &C::dataPhone, kByUsersSys, kNobody, drop::kTrimOnRead},
    {118, TextCell(14), &C::homePhone, kByUsersSys, kNobody, drop::kTrimOnRead},
    {134, TextCell(6), {}, kNobody, kByUsersSys, 0, nullptr, TimeNow},
    {140, kByteCell, {}, kByUsersSys, kNobody, 0, ExpertOfByte},
    {141, TextCell(1), &C::protocol, kByUsersSys, kByUsersSys},
    {145, kWordCell, &C::securityLevel, kByUsersSys, kByUsersSys},
    {147, kWordCell, &C::timesOn, kByUsersSys, kNobody},
    {149, kByteCell, &C::pageLength, kByUsersSys, kByUsersSys},
    {150, kWordCell, &C::uploads, kByUsersSys, kByUsersSys},
    {152, kWordCell, &C::downloads, kByUsersSys, kByUsersSys},
    {158, TextCell(31), &C::comment, kByUsersSys, kNobody, kNulTrim},
    {220, kWordCell, &C::elapsedMinutes, kByUsersSys, kByUsersSys, 0, nullptr, Elapsed},
    {222, kWordCell, {}, kNobody, kByUsersSys, 0, nullptr, ExpirationDay},
    // 1500 on: the alias, none when a 0 comes before it.
    {259, TextCell(26), &C::alias, kByUsersSys, kByUsersSys, kNulTrim},
    {258, TextCell(1), {}, kByUsersSys, kNobody, 0, AliasUnlessZero},
};
constexpr drop::RecordLayout kUsersSys{"USERS.SYS", kUsersSysLong, kUsersSysFields};
static_assert(drop::LayoutIsSound(kUsersSys));

void ReadPcboardDat(const DropStorage& storage, CallerInfo& c, const DropFileContext& context) {
  std::string path;
  if (context.pcbDat && !context.pcbDat->empty()) {
    path = *context.pcbDat;
  } else if (c.dropFileType == kDropPcboardSys) {
    path = Beside(TrimBlanks(c.dropFilePath), 3, "DAT");
  } else {
    path = Beside(c.dropFilePath, 9, "PCBOARD.DAT");
  }
  ReportedAt(kPlacePcboardDat, [&] {
    const drop::FirstLines dat(storage, path, kPcboardDatLines);
    const std::vector<std::string_view>& lines = dat.lines();
    if (lines.size() < kPcboardDatLines) {
      throw DoorError{err::kInputPastEnd, 0, "PCBOARD.DAT has fewer than 119 lines"};
    }
    c.usersFilePath = TrimBlanks(lines[28]);
    if (ValueOfText(lines[77]) == -1.0 && TrimBlanks(c.sysopFlag).empty()) c.sysopFlag = "X";
  });
}

Record ReadUsersRecord(const DropStorage& storage, const CallerInfo& c, bool& absent) {
  return ReportedAt(kPlaceUsersFile, [&] {
    return ReadRecordOrZeros(storage, storage.Resolve(c.usersFilePath), kUsersRecord.length,
                             c.userRecord, &absent);
  });
}

// A caller the users file does not hold keeps no record: writing the zero
// bytes back would add a nameless user (and empty ones before it) to the
// BBS's user base, or create a users file where PCBOARD.DAT points wrongly.
Record KeptUsersRecord(const Record& read, bool absent) {
  return absent ? Record(std::string()) : read;
}

// The first record replaced, anything the BBS keeps after it left alone.
std::string WithFirstRecord(const DropStorage& storage, const std::string& path,
                            const Record& record) {
  std::string bytes = record.bytes();
  if (storage.Size(path)) {
    const std::string old = storage.ReadUpTo(path, std::string::npos);
    if (old.size() > bytes.size()) bytes += old.substr(bytes.size());
  }
  return bytes;
}

}  // namespace

void DropFile::KeepPcboardSys(CallerInfo& c, unsigned reader) {
  // Zero bytes read past the end of a cut-off file would pass for a caller.
  const std::optional<std::int64_t> size = storage_->Size(pcboardSysPath_);
  if (!size || *size < static_cast<std::int64_t>(kPcboardSys.length)) {
    throw PcboardSysUnreadable{pcboardSysPath_};
  }
  long count = 0;
  const Record r = storage_->ReadRecord(pcboardSysPath_, kPcboardSys.length, 1, count);
  drop::ReadRecordFields(kPcboardSys, r, c, reader);
  pcboardSys_ = r;
}

void DropFile::KeepUsersRecord(CallerInfo& c, const DropFileContext& context, unsigned reader) {
  ReadPcboardDat(*storage_, c, context);
  bool absent = false;
  const Record u = ReadUsersRecord(*storage_, c, absent);
  drop::ReadRecordFields(kUsersRecord, u, c, reader, absent);
  usersRecord_ = KeptUsersRecord(u, absent);
}

void DropFile::ReadPcboardSys(CallerInfo& c, const DropFileContext& context) {
  c.dropFileType = kDropPcboardSys;
  drop::CheckDropFile(*storage_, c.dropFilePath, kPlacePcboardSys);
  pcboardSysPath_ = storage_->Resolve(c.dropFilePath);
  KeepPcboardSys(c, kByPcboardSys);
  KeepUsersRecord(c, context, kByPcboardSys);
}

void DropFile::ReadUsersSys(CallerInfo& c, const DropFileContext& context) {
  c.dropFileType = kDropUsersSys;
  pcboardSysPath_ = storage_->Resolve(Beside(c.dropFilePath, 9, "PCBOARD.SYS"));
  KeepPcboardSys(c, kByUsersSys);
  KeepUsersRecord(c, context, kByUsersSys);

  const std::string path = storage_->Resolve(c.dropFilePath);
  Record s = ReadRecordOrZeros(*storage_, path, kUsersSysShort, 1, nullptr);
  if (s.GetInt16(0) >= kUsersSysLongFrom) {
    s = ReadRecordOrZeros(*storage_, path, kUsersSysLong, 1, nullptr);
  }
  drop::ReadRecordFields(kUsersSys, s, c, kByUsersSys);
  usersSys_ = s;
}

void DropFile::WritePcboard(const CallerInfo& c, const LocalTime& now) const {
  if (pcboardSys_.size() != kPcboardSys.length) {
    throw DoorError{err::kBadFileNumber, 0, "no PCBoard records were read"};
  }
  const bool hasUsersRecord = usersRecord_.size() == kUsersRecord.length;
  const bool usersSys = c.dropFileType == kDropUsersSys;
  if (usersSys && usersSys_.size() != kUsersSysShort && usersSys_.size() != kUsersSysLong) {
    throw DoorError{err::kBadFileNumber, 0, "no USERS.SYS record was read"};
  }
  const unsigned writer = usersSys ? kByUsersSys : kByPcboardSys;
  // Every new record is complete before the first file is touched, so a
  // value that does not fit leaves all three files as they were.
  Record users = usersRecord_;
  if (hasUsersRecord) drop::WriteRecordFields(kUsersRecord, users, c, writer, now);
  Record pcboard = pcboardSys_;
  drop::WriteRecordFields(kPcboardSys, pcboard, c, writer, now);
  Record usersSysRecord = usersSys_;
  if (usersSys) drop::WriteRecordFields(kUsersSys, usersSysRecord, c, writer, now);
  const std::string pcboardBytes = WithFirstRecord(*storage_, pcboardSysPath_, pcboard);
  const std::string usersSysPath = storage_->Resolve(WritePath(c));
  const std::string usersSysBytes =
      usersSys ? WithFirstRecord(*storage_, usersSysPath, usersSysRecord) : "";

  // The users file is the BBS's whole user base, open on the other nodes:
  // it is never replaced (they would go on writing into the old one), only
  // the caller's record is rewritten in place, in one write. A lock of this
  // door's own would not hold PCBoard back, and other doors write other
  // callers' records. A file that vanished during the call is an error
  // rather than a new user base of one record.
  if (hasUsersRecord) {
    storage_->WriteRecord(storage_->Resolve(c.usersFilePath), kUsersRecord.length, c.userRecord,
                          users);
  }
  storage_->Replace(pcboardSysPath_, pcboardBytes);
  if (usersSys) storage_->Replace(usersSysPath, usersSysBytes);
}

}  // namespace zandor
