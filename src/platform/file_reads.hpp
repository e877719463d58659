// What the door reads from files (whole, a line at a time through
// TextReader, or the first bytes only) and the fixed-length records it reads
// and writes in place. Failures throw DoorError with the classic error
// numbers (53 file not found, 62 input past end, 63 bad record number, ...).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "platform/unique_fd.hpp"

namespace zandor::files {

std::int64_t FileSize(std::string_view path);  // 53 when missing

// Every file is opened without waiting, and only a plain file is used: a
// directory, a FIFO, a device or a socket where a file should be is error
// 75, with words naming what stands there (DoorError::shown). A FIFO with
// nobody at its other end can then never hold the door up.

// Why path is no plain file that opens for reading: nothing when it is one,
// else the error a read would end in (53 missing, wherever it was looked
// for; 70 not readable; 75 no plain file ...), its shown words naming the
// path and the cause. Looking never waits.
std::optional<DoorError> ReadProblem(std::string_view path);
bool IsReadableFile(std::string_view path);

// Whole-file reads; 53 when missing.
std::string ReadAll(std::string_view path);
// The file's last byte; nothing when it is empty or cannot be read.
std::optional<char> LastByte(std::string_view path);
// The first limit bytes of a file (all of a shorter one), for files whose
// reader needs only their start however long they are. A file that does not
// open is the error of its errno (53 when missing, whatever the folder); a
// failed read is 57.
std::string ReadUpTo(std::string_view path, std::size_t limit);
// Lines ended by CR LF or LF (a last line without an end counts too); the
// ends are not part of the lines. A single CR that is not before LF stays.
// ReadLines and TextReader also take a last line that is only the DOS
// end-of-file mark (0x1A, appended by DOS editors) as the end of the file;
// SplitLines keeps it.
std::vector<std::string> ReadLines(std::string_view path);
std::vector<std::string> SplitLines(std::string_view text);

// Line input over an open file, for the files read a line at a time (the
// door configuration file stays open across start-up).
class TextReader {
 public:
  TextReader() = default;
  explicit TextReader(std::string_view path);  // 53 when missing
  TextReader(TextReader&&) noexcept;
  TextReader& operator=(TextReader&&) noexcept;
  ~TextReader();
  bool IsOpen() const { return file_ != nullptr; }
  // Next line without its end; false at end of file. Reading from a reader
  // that is not open is error 52.
  bool ReadLine(std::string& line);
  // Next line; error 62 (Input Past End) at end of file.
  std::string ReadLineOrFail();
  void Close();

 private:
  std::FILE* file_ = nullptr;
};

// The form the game prints numbers in its text files: a blank or "-", the
// digits, one trailing blank (" 5 ", "-5 ").
std::string PrintNumber(long long value);

// A fixed-length record with blank-filled text and little-endian integers.
class Record {
 public:
  explicit Record(std::size_t length) : bytes_(length, '\0') {}
  explicit Record(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

  // Text cut to width or padded on the right with blanks.
  void PutText(std::size_t offset, std::size_t width, std::string_view text);
  std::string GetText(std::size_t offset, std::size_t width) const;  // as stored
  void PutInt16(std::size_t offset, std::int16_t value);
  std::int16_t GetInt16(std::size_t offset) const;
  void PutInt32(std::size_t offset, std::int32_t value);
  std::int32_t GetInt32(std::size_t offset) const;
  void PutByte(std::size_t offset, std::uint8_t value);
  std::uint8_t GetByte(std::size_t offset) const;
  // Any access past the end of the record is error 50 (FIELD overflow).

 private:
  std::string bytes_;
};

// A random-access file of fixed-length records, record 1 at offset 0.
class RecordFile {
 public:
  // Opens for reading and writing, creating the file when create is true
  // (otherwise a missing file is error 53); a file it creates has its name
  // synced to the disk.
  RecordFile(std::string_view path, std::size_t recordLength, bool create = true);
  RecordFile(RecordFile&&) noexcept;
  RecordFile& operator=(RecordFile&&) noexcept;
  ~RecordFile();
  std::size_t RecordLength() const { return length_; }
  // Whole records in the file.
  long Count() const;
  // Record n (1-based); n below 1 is error 63. A record past the end reads as
  // zero bytes, as a random-access read past the end does.
  Record Read(long n) const;
  // Write record n (1-based, below 1 is error 63); the file grows as needed.
  // A shorter record is padded with zero bytes, a longer one is error 50.
  // Synced before it returns (the records are the register and the scores,
  // shown to the caller right after).
  void Write(long n, const Record& record);
  void Close();

 private:
  UniqueFd fd_;
  std::size_t length_ = 0;
  std::string path_;
};

}  // namespace zandor::files
