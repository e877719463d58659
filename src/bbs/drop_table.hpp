// The engine behind the drop files: a text format is a table of lines, a
// binary record a table of fields at byte offsets, each naming the caller
// field it fills and is written from, walked by one reader and one writer.
// What a line or a field does beyond a plain copy is a small hook. A text
// format's table names only the lines the door reads or changes; the others
// go back as they were read, and a binary record is kept whole, so neither
// needs a caller field to carry what is the BBS's alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bbs/drop_types.hpp"
#include "bbs/drop_storage.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "record/caller_info.hpp"
#include "record/line_rate.hpp"

namespace zandor::drop {

using FieldRef =
    std::variant<std::monostate, std::string CallerInfo::*, std::int16_t CallerInfo::*,
                 std::int32_t CallerInfo::*, bool CallerInfo::*, LineRate CallerInfo::*>;

// Line options; the text options also apply to the text fields of records.
enum : unsigned {
  kReadIfNotEmpty = 1u << 0,  // an empty line leaves the field as it was
  kSigned = 1u << 1,          // a number gets a leading blank when not negative
  kTrimOnRead = 1u << 2,      // for formats whose lines are not trimmed as a whole
  kUpperOnRead = 1u << 3,
  kTrimOnWrite = 1u << 4,
  kNulAsBlankOnRead = 1u << 5,  // zero bytes in a record's text read as blanks
  // A line of no field that holds a number of 16 or 32 bits: a value too
  // large is error 6 on reading, and it goes back as its plain digits.
  kInt16Line = 1u << 6,
  kInt32Line = 1u << 7,
};

// Runs after the line was stored in its field (or instead, when the line has
// no field): the conversions that set other fields too.
using ReadHook = void (*)(CallerInfo& c, const std::string& line);
// Gives the written text in place of the field's own; kept is the line as
// it was read (after the format's trimming and the line's read options).
using WriteHook = std::string (*)(const CallerInfo& c, std::string_view kept);
// The format's lines 1 to its count as read, ends removed and nothing else
// (empty past the end of a short file).
using FormatLines = std::span<const std::string_view>;
using FormatHook = void (*)(CallerInfo& c, const DropFileContext& context, FormatLines lines);

// Format options.
enum : unsigned {
  kNotWrittenBack = 1u << 0,   // no BBS reads it back: the exit leaves the file alone
  kEveryLineNeeded = 1u << 1,  // a file shorter than its table is error 5, not empty lines
};

// A line the door reads, or writes otherwise than it was read. Every other
// line of the format goes back as read.
struct LineSpec {
  constexpr LineSpec(int line, FieldRef field, unsigned options = 0, ReadHook onRead = nullptr,
                     WriteHook onWrite = nullptr, FieldRef writeFrom = {})
      : line(line),
        field(field),
        options(options),
        onRead(onRead),
        onWrite(onWrite),
        writeFrom(writeFrom) {}

  int line = 0;
  FieldRef field;
  unsigned options = 0;
  ReadHook onRead = nullptr;
  WriteHook onWrite = nullptr;
  FieldRef writeFrom;  // written from this field instead of field
};

struct TextFormat {
  constexpr TextFormat(std::string_view name, std::int16_t type, std::int16_t place, bool trimLines,
                       int lineCount, std::span<const LineSpec> lines,
                       FormatHook beforeRead = nullptr, FormatHook afterRead = nullptr,
                       int (*linesToWrite)(const DropLines&) = nullptr, unsigned traits = 0,
                       std::size_t fewestLines = 0)
      : name(name),
        type(type),
        place(place),
        trimLines(trimLines),
        lineCount(lineCount),
        lines(lines),
        beforeRead(beforeRead),
        afterRead(afterRead),
        linesToWrite(linesToWrite),
        traits(traits),
        fewestLines(fewestLines) {}

  std::string_view name;
  std::int16_t type = 0;
  std::int16_t place = 0;  // reported when the file is missing
  bool trimLines = true;
  int lineCount = 0;                // the format's lines; those after them are the BBS's
  std::span<const LineSpec> lines;  // in order of their line numbers
  FormatHook beforeRead = nullptr;
  FormatHook afterRead = nullptr;
  // Lines written back, when that depends on what was read (default: all);
  // never fewer than the file had when it was read.
  int (*linesToWrite)(const DropLines& read) = nullptr;
  unsigned traits = 0;  // format options above
  // Lines that every BBS writes: a file with fewer is short (cut off, or no
  // file of this format), error 62, rather than a caller with no time left.
  std::size_t fewestLines = 0;

  bool WrittenBack() const { return (traits & kNotWrittenBack) == 0; }
};

// The table's lines lie in 1 to lineCount, in order and none twice, and a
// number line has no field.
constexpr bool FormatIsSound(const TextFormat& format) {
  int last = 0;
  for (const LineSpec& entry : format.lines) {
    if (entry.line <= last || entry.line > format.lineCount) return false;
    const bool numberLine = (entry.options & (kInt16Line | kInt32Line)) != 0;
    if (numberLine && !std::holds_alternative<std::monostate>(entry.field)) return false;
    last = entry.line;
  }
  return true;
}

// The text formats, each described once.
const TextFormat& DoorSysFormat();
const TextFormat& CallinfoFormat();
const TextFormat& DorinfoFormat();
const TextFormat& SfdoorsFormat();
const TextFormat& TribbsFormat();
const TextFormat& UserinfoFormat();
const TextFormat& Door32Format();
// The table for a text type, nullptr for the others.
const TextFormat* TextFormatOfType(std::int16_t type);

// ---- binary records --------------------------------------------------------
//
// A record is kept exactly as it was read and the writer puts back only the
// fields its table writes, so every byte this door does not own goes back to
// the BBS untouched.

enum class Cell : std::uint8_t {
  kText,    // blank-padded, cut to its width
  kSwitch,  // two characters: "-1" on, " 0" off
  kByte,    // unsigned
  kWord,    // signed 16 bits, little-endian
  kLong,    // signed 32 bits, little-endian
};

struct CellKind {
  Cell cell;
  std::size_t width;
};
inline constexpr CellKind kSwitchCell{Cell::kSwitch, 2};
inline constexpr CellKind kByteCell{Cell::kByte, 1};
inline constexpr CellKind kWordCell{Cell::kWord, 2};
inline constexpr CellKind kLongCell{Cell::kLong, 4};
constexpr CellKind TextCell(std::size_t width) { return {Cell::kText, width}; }

// The readers a field is read by and the writers it is written by: the
// PCBOARD.SYS drop file's, and USERS.SYS's, which also reads the PCBOARD.SYS
// and the users file beside it.
enum : unsigned {
  kNobody = 0,
  kByPcboardSys = 1u << 0,
  kByUsersSys = 1u << 1,
  kByBoth = kByPcboardSys | kByUsersSys,
};

// What a cell holds: its text (text and switch cells, after the read
// options) or its number.
struct CellValue {
  std::string text;
  long long number = 0;
};
// Runs after the cell was stored in its field (or instead, when it has none).
using CellReadHook = void (*)(CallerInfo& c, const CellValue& value);
// Gives the value written in place of the field's own.
using CellWriteHook = CellValue (*)(const CallerInfo& c, const LocalTime& now);

struct FieldSpec {
  constexpr FieldSpec(std::size_t offset, CellKind kind, FieldRef field, unsigned readBy,
                      unsigned writtenBy, unsigned options = 0, CellReadHook onRead = nullptr,
                      CellWriteHook onWrite = nullptr, FieldRef writeFrom = {})
      : offset(offset),
        kind(kind),
        field(field),
        readBy(readBy),
        writtenBy(writtenBy),
        options(options),
        onRead(onRead),
        onWrite(onWrite),
        writeFrom(writeFrom) {}

  std::size_t offset = 0;
  CellKind kind;
  FieldRef field;
  unsigned readBy = kNobody;
  unsigned writtenBy = kNobody;
  unsigned options = 0;
  CellReadHook onRead = nullptr;
  CellWriteHook onWrite = nullptr;
  FieldRef writeFrom;  // written from this field instead of field

  constexpr std::size_t End() const { return offset + kind.width; }
};

// A record's fields in the order they are read and written. An older,
// shorter form of a record lacks the fields past its end: they are neither
// read nor written there.
struct RecordLayout {
  std::string_view name;
  std::size_t length = 0;  // of the longest form
  std::span<const FieldSpec> fields;
};

// Every field lies inside the record, and a field written overlaps no other
// (the bytes beside it are the BBS's).
constexpr bool LayoutIsSound(const RecordLayout& layout) {
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldSpec& a = layout.fields[i];
    if (a.kind.width == 0 || a.End() > layout.length) return false;
    for (std::size_t j = i + 1; j < layout.fields.size(); ++j) {
      const FieldSpec& b = layout.fields[j];
      if (a.writtenBy == kNobody && b.writtenBy == kNobody) continue;
      if (a.offset < b.End() && b.offset < a.End()) return false;
    }
  }
  return true;
}

// Fills the caller from the fields reader reads. A record the file does not
// hold (absent) reads as empty text; its numbers are those of its bytes.
void ReadRecordFields(const RecordLayout& layout, const files::Record& record, CallerInfo& c,
                      unsigned reader, bool absent = false);
// Puts the fields writer writes into the record. A number that does not fit
// its cell is a DoorError: 5 for a byte, 6 for a word or a long.
void WriteRecordFields(const RecordLayout& layout, files::Record& record, const CallerInfo& c,
                       unsigned writer, const LocalTime& now);

// ---- text formats, read and written --------------------------------------

// Fills the caller from c.dropFilePath by the format (sets dropFileType
// first), and read from the lines as they were read.
void ReadTextFormat(const TextFormat& format, const DropStorage& storage, CallerInfo& c,
                    const DropFileContext& context, DropLines& read);
// The file's new content from the caller and the lines read, CR LF after
// every line (LF when it was read so).
std::string WriteTextFormat(const TextFormat& format, const CallerInfo& c, const DropLines& read);
void ReadGtuser(const DropStorage& storage, CallerInfo& c, const DropFileContext& context);

// Throws DropFileUnreadable(place) unless path names a file that can be opened.
void CheckDropFile(const DropStorage& storage, std::string_view path, std::int16_t place);
// The first count lines of a text file (fewer at its end), ends removed, as
// views into the bytes read. A line longer than any BBS writes is error 7
// rather than a runaway read.
class FirstLines {
 public:
  FirstLines(const DropStorage& storage, std::string_view path, std::size_t count);
  FirstLines(const FirstLines&) = delete;
  FirstLines& operator=(const FirstLines&) = delete;
  const std::vector<std::string_view>& lines() const { return lines_; }
  // The first line ended in LF without a CR before it.
  bool lfEnds() const { return lfEnds_; }

 private:
  std::string bytes_;
  std::vector<std::string_view> lines_;  // into bytes_
  bool lfEnds_ = false;
};
inline constexpr std::size_t kLongestLine = 32767;
// Lines after a format's own that are kept for the write-back; a file longer
// still is no drop file a BBS writes, and the rest of it is not carried.
inline constexpr std::size_t kTailLinesKept = 64;
// Line n (from 1) as it was read, empty past the end of the file.
std::string_view LineRead(const DropLines& read, int n);

// Shared conversions.
// comPort from a port text such as COM2: (error 5 when the text is shorter
// than three characters); outside 1 to 15 it is 0 and the call is local.
void ApplyPortRule(CallerInfo& c, const std::string& portText);
// logonMinute from the hh:mm of logonTime.
void ApplyLogonTimeRule(CallerInfo& c);
void SetLogonTimeNow(CallerInfo& c, const LocalTime& now);
// Formats without a logon time or last-call date.
void ApplyTodayRule(CallerInfo& c, const LocalTime& now);
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zandor::drop
