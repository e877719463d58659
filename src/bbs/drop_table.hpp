// The engine behind the text drop files: a format is a table of lines, each
// naming the caller field it fills and is written from, walked by one reader
// and one writer. What a line does beyond a plain copy is a small hook.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bbs/drop_files.hpp"
#include "record/caller_info.hpp"

namespace zandor::drop {

using FieldRef = std::variant<std::monostate, std::string CallerInfo::*, std::int16_t CallerInfo::*,
                              std::int32_t CallerInfo::*, bool CallerInfo::*>;

// Line options.
enum : unsigned {
  kReadIfNotEmpty = 1u << 0,   // an empty line leaves the field as it was
  kWriteIfNotEmpty = 1u << 1,  // no line at all when the field is empty
  kSigned = 1u << 2,           // a number gets a leading blank when not negative
  kTrimOnRead = 1u << 3,       // for formats whose lines are not trimmed as a whole
  kUpperOnRead = 1u << 4,
  kTrimOnWrite = 1u << 5,
  kLeftTrimOnWrite = 1u << 6,
};

// Runs after the line was stored in its field (or instead, when the line has
// no field): the conversions that set other fields too.
using ReadHook = void (*)(CallerInfo& c, const std::string& line);
// Gives the written text in place of the field's own form.
using WriteHook = std::string (*)(const CallerInfo& c);
using FormatHook = void (*)(CallerInfo& c, const DropFileContext& context);

// Format options.
enum : unsigned {
  kNotWrittenBack = 1u << 0,   // no BBS reads it back: the exit leaves the file alone
  kEveryLineNeeded = 1u << 1,  // a file shorter than its table is error 5, not empty lines
};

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
                       std::span<const LineSpec> lines, FormatHook beforeRead = nullptr,
                       FormatHook afterRead = nullptr,
                       int (*linesToWrite)(const CallerInfo&) = nullptr, unsigned traits = 0)
      : name(name),
        type(type),
        place(place),
        trimLines(trimLines),
        lines(lines),
        beforeRead(beforeRead),
        afterRead(afterRead),
        linesToWrite(linesToWrite),
        traits(traits) {}

  std::string_view name;
  std::int16_t type = 0;
  std::int16_t place = 0;  // reported when the file is missing
  bool trimLines = true;
  std::span<const LineSpec> lines;  // lines 1 to N, in order
  FormatHook beforeRead = nullptr;
  FormatHook afterRead = nullptr;
  // Lines written back, when that depends on the caller (default: all); never
  // fewer than the file had when it was read.
  int (*linesToWrite)(const CallerInfo& c) = nullptr;
  unsigned traits = 0;  // format options above

  bool WrittenBack() const { return (traits & kNotWrittenBack) == 0; }
};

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

// Fills the caller from c.dropFilePath by the format (sets dropFileType first).
void ReadTextFormat(const TextFormat& format, CallerInfo& c, const DropFileContext& context);
// The file's new content, CR LF after every line.
std::string WriteTextFormat(const TextFormat& format, const CallerInfo& c);
void ReadGtuser(CallerInfo& c, const DropFileContext& context);

// Throws DropFileMissing(place) unless path names a file that can be opened.
void CheckDropFile(std::string_view path, std::int16_t place);
// The first count lines of a text file (fewer at its end), ends removed. A
// line longer than any BBS writes is error 7 rather than a runaway read.
std::vector<std::string> ReadFirstLines(std::string_view path, std::size_t count);
inline constexpr std::size_t kLongestLine = 32767;
// Lines after a format's own that are kept for the write-back; a file longer
// still is no drop file a BBS writes, and the rest of it is not carried.
inline constexpr std::size_t kTailLinesKept = 64;

// Shared conversions.
// comPort from a port text such as COM2: (error 5 when the text is shorter
// than three characters); outside 1 to 15 it is 0 and the call is local.
void ApplyPortRule(CallerInfo& c, const std::string& portText);
// logonMinute from the hh:mm of logonTime.
void ApplyLogonTimeRule(CallerInfo& c);
void SetLogonTimeNow(CallerInfo& c, const LocalTime& now);
// Formats without a logon time or last-call date.
void ApplyTodayRule(CallerInfo& c, const LocalTime& now);
std::string HhMm(const LocalTime& now);
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zandor::drop
