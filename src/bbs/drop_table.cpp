// The line-table engine shared by the text drop files, and the conversions
// several formats use.
#include "bbs/drop_table.hpp"

#include <algorithm>
#include <utility>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor::drop {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Taken by value: a text no hook reads after it is moved into its field.
void Store(CallerInfo& c, const FieldRef& field, std::string text) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](std::string CallerInfo::*f) { c.*f = std::move(text); },
                 [&](std::int16_t CallerInfo::*f) { c.*f = Int16OfText(text); },
                 [&](std::int32_t CallerInfo::*f) { c.*f = Int32OfText(text); },
                 [&](bool CallerInfo::*f) { c.*f = text == "Y"; },
                 [&](LineRate CallerInfo::*f) { c.*f = LineRate::OfText(text); },
             },
             field);
}

std::string Form(const CallerInfo& c, const FieldRef& field, unsigned options) {
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [&](std::string CallerInfo::*f) { return c.*f; },
                        [&](std::int16_t CallerInfo::*f) {
                          const std::string digits = TextOfNumber(c.*f);
                          return (options & kSigned) != 0 && c.*f >= 0 ? " " + digits : digits;
                        },
                        [&](std::int32_t CallerInfo::*f) {
                          const std::string digits = TextOfNumber(c.*f);
                          return (options & kSigned) != 0 && c.*f >= 0 ? " " + digits : digits;
                        },
                        [&](bool CallerInfo::*f) { return std::string(c.*f ? "Y" : "N"); },
                        [&](LineRate CallerInfo::*f) { return (c.*f).Text(); },
                    },
                    field);
}

void StoreNumber(CallerInfo& c, const FieldRef& field, long long number) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](std::string CallerInfo::*f) { c.*f = std::to_string(number); },
                 [&](std::int16_t CallerInfo::*f) { c.*f = static_cast<std::int16_t>(number); },
                 [&](std::int32_t CallerInfo::*f) { c.*f = static_cast<std::int32_t>(number); },
                 [&](bool CallerInfo::*f) { c.*f = number != 0; },
                 [&](LineRate CallerInfo::*f) { c.*f = LineRate::Speed(std::to_string(number)); },
             },
             field);
}

long long NumberOf(const CallerInfo& c, const FieldRef& field) {
  return std::visit(Overloaded{
                        [](std::monostate) { return 0LL; },
                        [&](std::string CallerInfo::*f) {
                          return static_cast<long long>(Int32OfText(c.*f));
                        },
                        [&](std::int16_t CallerInfo::*f) { return static_cast<long long>(c.*f); },
                        [&](std::int32_t CallerInfo::*f) { return static_cast<long long>(c.*f); },
                        [&](bool CallerInfo::*f) { return c.*f ? 1LL : 0LL; },
                        [&](LineRate CallerInfo::*f) {
                          return static_cast<long long>(Int32OfText((c.*f).Text()));
                        },
                    },
                    field);
}

bool SwitchOf(const CallerInfo& c, const FieldRef& field) {
  const auto* f = std::get_if<bool CallerInfo::*>(&field);
  return f != nullptr && c.**f;
}

CellValue ReadCell(const FieldSpec& entry, const files::Record& r, bool absent) {
  CellValue value;
  switch (entry.kind.cell) {
    case Cell::kText:
    case Cell::kSwitch:
      value.text = absent && entry.kind.cell == Cell::kText
                       ? std::string()
                       : r.GetText(entry.offset, entry.kind.width);
      if ((entry.options & kNulAsBlankOnRead) != 0) {
        std::replace(value.text.begin(), value.text.end(), '\0', ' ');
      }
      if ((entry.options & kTrimOnRead) != 0) value.text = TrimBlanks(value.text);
      if ((entry.options & kUpperOnRead) != 0) value.text = UpperCase(value.text);
      break;
    case Cell::kByte:
      value.number = r.GetByte(entry.offset);
      break;
    case Cell::kWord:
      value.number = r.GetInt16(entry.offset);
      break;
    case Cell::kLong:
      value.number = r.GetInt32(entry.offset);
      break;
  }
  return value;
}

void PutCell(const RecordLayout& layout, const FieldSpec& entry, files::Record& r,
             const CellValue& value) {
  const auto outside = [&](std::int16_t code, long long low, long long high) {
    if (value.number >= low && value.number <= high) return;
    throw DoorError{code, 0,
                    std::to_string(value.number) + " does not fit " + std::string(layout.name) +
                        " at " + std::to_string(entry.offset)};
  };
  switch (entry.kind.cell) {
    case Cell::kText:
    case Cell::kSwitch: {
      const std::string text =
          (entry.options & kTrimOnWrite) != 0 ? TrimBlanks(value.text) : value.text;
      r.PutText(entry.offset, entry.kind.width, text);
      return;
    }
    case Cell::kByte:
      outside(err::kIllegalFunctionCall, 0, 255);
      r.PutByte(entry.offset, static_cast<std::uint8_t>(value.number));
      return;
    case Cell::kWord:
      outside(err::kOverflow, INT16_MIN, INT16_MAX);
      r.PutInt16(entry.offset, static_cast<std::int16_t>(value.number));
      return;
    case Cell::kLong:
      outside(err::kOverflow, INT32_MIN, INT32_MAX);
      r.PutInt32(entry.offset, static_cast<std::int32_t>(value.number));
      return;
  }
}

}  // namespace

void ReadRecordFields(const RecordLayout& layout, const files::Record& record, CallerInfo& c,
                      unsigned reader, bool absent) {
  for (const FieldSpec& entry : layout.fields) {
    if ((entry.readBy & reader) == 0 || entry.End() > record.size()) continue;
    CellValue value = ReadCell(entry, record, absent);
    switch (entry.kind.cell) {
      case Cell::kText:
        Store(c, entry.field, entry.onRead == nullptr ? std::move(value.text) : value.text);
        break;
      case Cell::kSwitch:
        StoreNumber(c, entry.field, value.text == "-1" ? 1 : 0);
        break;
      default:
        StoreNumber(c, entry.field, value.number);
        break;
    }
    if (entry.onRead != nullptr) entry.onRead(c, value);
  }
}

void WriteRecordFields(const RecordLayout& layout, files::Record& record, const CallerInfo& c,
                       unsigned writer, const LocalTime& now) {
  for (const FieldSpec& entry : layout.fields) {
    if ((entry.writtenBy & writer) == 0 || entry.End() > record.size()) continue;
    CellValue value;
    if (entry.onWrite != nullptr) {
      value = entry.onWrite(c, now);
    } else {
      const FieldRef& from =
          std::holds_alternative<std::monostate>(entry.writeFrom) ? entry.field : entry.writeFrom;
      if (entry.kind.cell == Cell::kText) {
        value.text = Form(c, from, 0);
      } else if (entry.kind.cell == Cell::kSwitch) {
        value.text = SwitchOf(c, from) ? "-1" : " 0";
      } else {
        value.number = NumberOf(c, from);
      }
    }
    PutCell(layout, entry, record, value);
  }
}

void CheckDropFile(const DropStorage& storage, std::string_view path, std::int16_t place) {
  // Only a plain file is a drop file: a directory cannot be read, and opening
  // a FIFO with nobody writing to it would wait for ever.
  if (auto problem = storage.ReadProblem(path)) {
    throw DropFileUnreadable{place, problem->code, std::string(path), std::move(problem->shown),
                             std::move(problem->forCaller)};
  }
}

FirstLines::FirstLines(const DropStorage& storage, std::string_view path, std::size_t count) {
  // No more than count lines of the longest length, and the byte that makes
  // a line too long, are ever looked at.
  bytes_ = storage.ReadUpTo(path, count * (kLongestLine + 2));
  const auto tooLong = [&] {
    return DoorError{err::kOutOfMemory, 0, "line too long in " + storage.Resolve(path)};
  };
  const std::string_view bytes = bytes_;
  lines_.reserve(std::min<std::size_t>(count, 1024));
  std::string_view line;
  bool open = false;  // a line has started and not ended
  std::size_t at = 0;
  while (lines_.size() < count && at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    line = bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.size() > kLongestLine + 1) throw tooLong();
    if (end == std::string_view::npos) {
      open = true;
      break;
    }
    if (lines_.empty()) lfEnds_ = !line.ends_with('\r');
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines_.push_back(line);
    at = end + 1;
  }
  // A file cut between the CR and the LF of its last line still ends it there;
  // a DOS editor's end-of-file mark alone on the last line is not a line.
  if (open && line.ends_with('\r')) line.remove_suffix(1);
  if (open && line != "\x1a") lines_.push_back(line);
  if (!lines_.empty() && lines_.size() < count && lines_.back() == "\x1a") lines_.pop_back();
  for (const std::string_view l : lines_) {
    if (l.size() > kLongestLine) throw tooLong();
  }
}

std::string_view LineRead(const DropLines& read, int n) {
  return n >= 1 && static_cast<std::size_t>(n) <= read.lines.size()
             ? std::string_view(read.lines[static_cast<std::size_t>(n - 1)])
             : std::string_view();
}

namespace {

// The text of a line as the format reads it.
std::string ReadText(const TextFormat& format, const LineSpec* entry, std::string_view line) {
  const unsigned options = entry != nullptr ? entry->options : 0;
  std::string text = format.trimLines || (options & kTrimOnRead) != 0 ? TrimBlanks(line)
                                                                      : std::string(line);
  if ((options & kUpperOnRead) != 0) text = UpperCase(text);
  return text;
}

// A number line's digits; a value too large for it throws.
std::string NumberLine(unsigned options, const std::string& text) {
  if ((options & kInt16Line) != 0) return TextOfNumber(Int16OfText(text));
  if ((options & kInt32Line) != 0) return TextOfNumber(Int32OfText(text));
  return text;
}

}  // namespace

void ReadTextFormat(const TextFormat& format, const DropStorage& storage, CallerInfo& c,
                    const DropFileContext& context, DropLines& read) {
  c.dropFileType = format.type;
  CheckDropFile(storage, c.dropFilePath, format.place);
  const auto tableLines = static_cast<std::size_t>(format.lineCount);
  const std::size_t kept = format.WrittenBack() ? kTailLinesKept : 0;
  const FirstLines first(storage, c.dropFilePath, tableLines + kept);
  std::vector<std::string_view> lines = first.lines();
  if (lines.size() < format.fewestLines) {
    const std::string path = storage.Resolve(c.dropFilePath);
    const std::string rest = " is short: " + std::to_string(lines.size()) + " lines, where a " +
                             std::string(format.name) + " has at least " +
                             std::to_string(format.fewestLines);
    throw DoorError{err::kInputPastEnd, 0, path + rest, path + rest,
                    files::FileNameOf(path) + rest};
  }
  if ((format.traits & kEveryLineNeeded) != 0 && lines.size() < tableLines) {
    throw DoorError{err::kIllegalFunctionCall, 0,
                    std::string(format.name) + " has " + std::to_string(lines.size()) + " of its " +
                        std::to_string(tableLines) + " lines"};
  }
  read.lines.assign(lines.begin(), lines.end());
  read.lfEnds = first.lfEnds();
  lines.resize(tableLines);
  if (format.beforeRead != nullptr) format.beforeRead(c, context, lines);
  for (const LineSpec& entry : format.lines) {
    std::string text = ReadText(format, &entry, lines[static_cast<std::size_t>(entry.line - 1)]);
    if ((entry.options & kReadIfNotEmpty) != 0 && text.empty()) continue;
    NumberLine(entry.options, text);  // a number too large ends the read, as in a field
    if (entry.onRead == nullptr) {
      Store(c, entry.field, std::move(text));
    } else {
      Store(c, entry.field, text);
      entry.onRead(c, text);
    }
  }
  if (format.afterRead != nullptr) format.afterRead(c, context, lines);
}

std::string WriteTextFormat(const TextFormat& format, const CallerInfo& c, const DropLines& read) {
  const int own = static_cast<int>(std::min(read.lines.size(),
                                            static_cast<std::size_t>(format.lineCount)));
  const bool tail = read.lines.size() > static_cast<std::size_t>(format.lineCount);
  // Lines after the format's go back, so every line before them must too.
  const int count = tail || format.linesToWrite == nullptr
                        ? format.lineCount
                        : std::min(std::max(format.linesToWrite(read), own), format.lineCount);
  const std::string_view lineEnd = read.lfEnds ? "\n" : "\r\n";
  std::string out;
  auto entry = format.lines.begin();
  for (int n = 1; n <= count; ++n) {
    while (entry != format.lines.end() && entry->line < n) ++entry;
    const LineSpec* rule = entry != format.lines.end() && entry->line == n ? &*entry : nullptr;
    const std::string kept = ReadText(format, rule, LineRead(read, n));
    std::string text;
    if (rule == nullptr) {
      text = kept;
    } else if (rule->onWrite != nullptr) {
      text = rule->onWrite(c, kept);
    } else if (!std::holds_alternative<std::monostate>(rule->writeFrom)) {
      text = Form(c, rule->writeFrom, rule->options);
    } else if (!std::holds_alternative<std::monostate>(rule->field)) {
      text = Form(c, rule->field, rule->options);
    } else {
      text = NumberLine(rule->options, kept);
    }
    if (rule != nullptr && (rule->options & kTrimOnWrite) != 0) text = TrimBlanks(text);
    out += text;
    out += lineEnd;
  }
  for (std::size_t i = static_cast<std::size_t>(format.lineCount); i < read.lines.size(); ++i) {
    out += read.lines[i];
    out += lineEnd;
  }
  return out;
}

void ApplyPortRule(CallerInfo& c, const std::string& portText) {
  if (portText.size() < 3) {
    throw DoorError{err::kIllegalFunctionCall, 0, "port text shorter than three characters"};
  }
  c.comPort = Int16OfText(std::string_view(portText).substr(3));
  if (c.comPort < 1 || c.comPort > 15) {
    c.comPort = 0;
    c.localMode = true;
    c.baudRate = LineRate::Local();
  }
}

void ApplyLogonTimeRule(CallerInfo& c) {
  const std::string& t = c.logonTime;
  const std::string_view last = t.size() > 2 ? std::string_view(t).substr(t.size() - 2) : t;
  const int minute = Int16OfText(std::string_view(t).substr(0, 2)) * 60 + Int16OfText(last);
  c.logonMinute = RoundToInt16(minute);
}


void SetLogonTimeNow(CallerInfo& c, const LocalTime& now) {
  c.logonTime = HoursMinutesText(now);
  ApplyLogonTimeRule(c);
}

void ApplyTodayRule(CallerInfo& c, const LocalTime& now) {
  SetLogonTimeNow(c, now);
  c.timesOn = 1;
  c.lastCallDate = "01-01-80";
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return UpperCase(a) == UpperCase(b);
}

}  // namespace zandor::drop
