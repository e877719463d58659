/*
 * Reads whole files, file starts and single lines, and keeps fixed-length records that are read
 * and written in place. Each path goes through Resolve first, and what is opened goes through the
 * shared plain-file open, so a directory or FIFO is refused instead of read. TextReader owns a
 * stdio stream and RecordFile a descriptor, and using either after Close is an error. Record is
 * only a byte buffer with checked fields: a change to one reaches the disk when it is passed to
 * RecordFile::Write.
 */
#include "platform/file_reads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/file_calls.hpp"
#include "platform/file_paths.hpp"

namespace zandor::files {

using namespace internal;

namespace {

// The longest value, the lowest long long, takes 20 characters with its sign, so the buffer cannot
// run short. to_chars writes no terminator, hence the length taken from result.ptr.
std::string DecimalDigits(long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Drops a last line that is only the DOS end-of-file mark.
void DropEndOfFileMark(std::vector<std::string>& lines) {
  // Only a line holding that single byte is dropped; a mark at the end of other text stays in its
  // line.
  if (!lines.empty() && lines.back() == "\x1a") lines.pop_back();
}

// Compares by subtraction because offset + width could wrap round and pass. Offset 10 with width 4
// in a record of 12 leaves 2 bytes, so it throws.
void CheckField(std::size_t offset, std::size_t width, std::size_t size) {
  if (offset > size || width > size - offset) {
    throw DoorError{err::kFieldOverflow, 0,
                    "field at " + std::to_string(offset) + " width " + std::to_string(width) +
                        " past record of " + std::to_string(size)};
  }
}

// Record 3 of length 128 has index 2 and starts at byte 256. The limit is tested by division
// before the multiplication, which could otherwise overflow. The length must not be 0, which the
// RecordFile constructor ensures.
off_t RecordOffset(long n, std::size_t length) {
  if (n < 1) throw DoorError{err::kBadRecordNumber, 0, "record " + std::to_string(n)};
  const auto index = static_cast<unsigned long long>(n - 1);
  if (index > static_cast<unsigned long long>(std::numeric_limits<off_t>::max()) / length) {
    throw DoorError{err::kBadRecordNumber, 0, "record " + std::to_string(n)};
  }
  return static_cast<off_t>(index * length);
}

}  // namespace

// Uses stat and opens nothing, so it needs no read permission on the file and does not refuse a
// directory.
std::int64_t FileSize(std::string_view path) {
  const std::string resolved = Resolve(path);
  struct stat st {};
  if (stat(resolved.c_str(), &st) != 0) ThrowForPath(errno, resolved, "size of");
  return static_cast<std::int64_t>(st.st_size);
}

// Reads until read returns 0 and does not ask for the size beforehand, so a file that grows
// meanwhile is still read to its end.
std::string ReadAll(std::string_view path) {
  const std::string resolved = Resolve(path);
  const UniqueFd fd = OpenOrThrow(resolved, O_RDONLY, "open");
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = RetryEintr([&] { return read(fd.get(), buffer, sizeof buffer); });
    if (n < 0) {
      // Saved first, since building the message string may change errno.
      const int e = errno;
      ThrowErrno(e, "read " + resolved);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Gives no reason for an empty result: a missing file, a refused one and an empty one look the
// same to the caller.
std::optional<char> LastByte(std::string_view path) {
  const std::string resolved = Resolve(path);
  const char* kind = nullptr;
  const UniqueFd fd = OpenPlain(resolved, O_RDONLY, kind);
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || st.st_size <= 0) return std::nullopt;
  char last = 0;
  if (RetryEintr([&] { return pread(fd.get(), &last, 1, st.st_size - 1); }) != 1) {
    return std::nullopt;
  }
  return last;
}

std::optional<DoorError> ReadProblem(std::string_view path) {
  const std::string resolved = Resolve(path);
  const char* kind = nullptr;
  const UniqueFd fd = OpenPlain(resolved, O_RDONLY, kind);
  // Tested before errno, which need not hold the reason when kind is set.
  if (kind != nullptr) return NotPlainError(resolved, kind, "open");
  if (fd) return std::nullopt;
  const int e = errno;
  const char* cause = e == ENOENT || e == ENOTDIR ? "not found"
                      : e == EACCES || e == EPERM ? "not readable (permission denied)"
                                                  : std::strerror(e);
  const std::string words = resolved + " " + cause;
  // Missing is 53 wherever it was looked for.
  const std::int16_t code = e == ENOTDIR ? err::kFileNotFound : ErrorCodeFromErrno(e);
  // The last text names the file without its folders, while the others carry the resolved path.
  return DoorError{code, 0, "open " + words, words, FileNameOf(resolved) + " " + cause};
}

bool IsReadableFile(std::string_view path) { return !ReadProblem(path); }

std::string ReadUpTo(std::string_view path, std::size_t limit) {
  const std::string resolved = Resolve(path);
  const char* kind = nullptr;
  const UniqueFd fd = OpenPlain(resolved, O_RDONLY, kind);
  if (kind != nullptr) throw NotPlainError(resolved, kind, "open");
  if (!fd) ThrowErrno(errno, "open " + resolved);
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < limit) {
    // Keeps the result from passing limit. For a limit of 100000 the first read asks for 65536
    // bytes and, if all arrive, the next for 34464. A limit of 0 reads nothing, yet the file must
    // still open.
    const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t n = RetryEintr([&] { return read(fd.get(), buffer, want); });
    if (n < 0) {
      throw DoorError{err::kDeviceIoError, 0, "read " + resolved};
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::vector<std::string> ReadLines(std::string_view path) {
  std::vector<std::string> lines = SplitLines(ReadAll(path));
  DropEndOfFileMark(lines);
  return lines;
}

// "a\r\nb" gives "a" and "b"; "a\n" gives one line, with no empty line after it. Just one CR is
// taken off before each LF, and a last line without LF keeps a CR at its end.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    std::string_view line = text.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(newline + 1);
  }
  return lines;
}

TextReader::TextReader(std::string_view path) {
  const std::string resolved = Resolve(path);
  UniqueFd fd = OpenOrThrow(resolved, O_RDONLY, "open");
  // fd still owns the descriptor here, so a failed fdopen closes it on the way out. It is released
  // only once the stream has taken it over.
  file_ = fdopen(fd.get(), "rb");
  if (file_ == nullptr) {
    const int e = errno;
    ThrowErrno(e, "open " + resolved);
  }
  (void)fd.release();  // the stream's now: fclose closes it
}

TextReader::TextReader(TextReader&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

TextReader& TextReader::operator=(TextReader&& other) noexcept {
  // Without this test a move onto itself would close the stream and lose it.
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

TextReader::~TextReader() { Close(); }

namespace {

// getc that goes on after a signal; EOF only at the real end of the file.
int GetByteRetrying(std::FILE* file) {
  while (true) {
    const int c = std::getc(file);
    if (c != EOF) return c;
    // getc returns EOF for an error as well as for the end, and only the stream's error flag tells
    // them apart. The flag stays set until clearerr, so without that call the real end would later
    // be taken for an error.
    if (!std::ferror(file)) return EOF;
    if (errno != EINTR) ThrowErrno(errno, "read text file");
    std::clearerr(file);
  }
}

}  // namespace

bool TextReader::ReadLine(std::string& line) {
  if (file_ == nullptr) throw DoorError{err::kBadFileNumber, 0, "read from a closed text file"};
  line.clear();
  // Tells an empty line, which is returned as a line, from the end of the file, where no byte came
  // at all.
  bool readAny = false;
  bool ended = false;
  int c;
  while ((c = GetByteRetrying(file_)) != EOF) {
    readAny = true;
    if (c == '\n') {
      ended = true;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!readAny) return false;
  if (ended && !line.empty() && line.back() == '\r') line.pop_back();
  // The mark counts as the end only when nothing follows it, so one more byte is read to find out.
  // If there is one, it is put back as the first byte of the next line and the mark is returned as
  // an ordinary line.
  if (line == "\x1a") {
    const int next = GetByteRetrying(file_);
    if (next == EOF) {
      line.clear();
      return false;
    }
    std::ungetc(next, file_);
  }
  return true;
}

std::string TextReader::ReadLineOrFail() {
  std::string line;
  if (!ReadLine(line)) throw DoorError{err::kInputPastEnd, 0, "read past end of text file"};
  return line;
}

// May be called again, or on a reader that was never opened or was moved from.
void TextReader::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

// The minus sign takes the place of the leading blank, so zero and positive numbers line up with
// negative ones.
std::string PrintNumber(long long value) {
  return (value < 0 ? "" : " ") + DecimalDigits(value) + " ";
}

// "AB" in a field of width 5 at offset 10 fills bytes 10 and 11 and puts blanks in 12 to 14. Both
// steps replace as many bytes as they remove, so the record keeps its length and later fields stay
// in place.
void Record::PutText(std::size_t offset, std::size_t width, std::string_view text) {
  CheckField(offset, width, bytes_.size());
  const std::size_t kept = std::min(width, text.size());
  bytes_.replace(offset, kept, text.substr(0, kept));
  bytes_.replace(offset + kept, width - kept, width - kept, ' ');
}

std::string Record::GetText(std::size_t offset, std::size_t width) const {
  CheckField(offset, width, bytes_.size());
  return bytes_.substr(offset, width);
}

// Goes through the unsigned type so that the shift brings in no sign bits: -2 is 0xFFFE and is
// stored as FE FF.
void Record::PutInt16(std::size_t offset, std::int16_t value) {
  CheckField(offset, 2, bytes_.size());
  const auto u = static_cast<std::uint16_t>(value);
  bytes_[offset] = static_cast<char>(u & 0xFF);
  bytes_[offset + 1] = static_cast<char>(u >> 8);
}

std::int16_t Record::GetInt16(std::size_t offset) const {
  CheckField(offset, 2, bytes_.size());
  // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and spoil the
  // high half.
  const auto lo = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[offset]));
  const auto hi = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[offset + 1]));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

void Record::PutInt32(std::size_t offset, std::int32_t value) {
  CheckField(offset, 4, bytes_.size());
  const auto u = static_cast<std::uint32_t>(value);
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01, whatever the byte order of the
  // machine.
  for (std::size_t i = 0; i < 4; ++i) {
    bytes_[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  }
}

std::int32_t Record::GetInt32(std::size_t offset) const {
  CheckField(offset, 4, bytes_.size());
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[offset + i])) << (8 * i);
  }
  return static_cast<std::int32_t>(u);
}

void Record::PutByte(std::size_t offset, std::uint8_t value) {
  CheckField(offset, 1, bytes_.size());
  bytes_[offset] = static_cast<char>(value);
}

std::uint8_t Record::GetByte(std::size_t offset) const {
  CheckField(offset, 1, bytes_.size());
  return static_cast<std::uint8_t>(bytes_[offset]);
}

RecordFile::RecordFile(std::string_view path, std::size_t recordLength, bool create)
    : length_(recordLength), path_(Resolve(path)) {
  if (recordLength == 0) throw DoorError{err::kIllegalFunctionCall, 0, "record length 0"};
  // Must be asked before the open, which would itself make the file. When create is false nothing
  // can be made, so it counts as existing and the directory is not synced.
  const bool existed = !create || Exists(path_);
  fd_ = OpenOrThrow(path_, O_RDWR | (create ? O_CREAT : 0), "open");
  if (!existed) {
    Tell([&](ChangeWatcher& w) { w.Created(path_); });
    SyncDirectory(ParentOf(path_));
  }
}

RecordFile::RecordFile(RecordFile&&) noexcept = default;
RecordFile& RecordFile::operator=(RecordFile&&) noexcept = default;
RecordFile::~RecordFile() = default;

// Rounds down: 300 bytes with records of 128 count as 2, though Read(3) would still return the 44
// bytes left over, followed by zeros.
long RecordFile::Count() const {
  if (!fd_) throw DoorError{err::kBadFileNumber, 0, "count of a closed file"};
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) ThrowErrno(errno, "size of " + path_);
  return static_cast<long>(static_cast<std::uint64_t>(st.st_size) / length_);
}

Record RecordFile::Read(long n) const {
  if (!fd_) throw DoorError{err::kBadFileNumber, 0, "read from a closed file"};
  const off_t offset = RecordOffset(n, length_);
  std::string bytes(length_, '\0');
  std::size_t got = 0;
  while (got < length_) {
    const ssize_t r = RetryEintr([&] {
      // pread takes its own offset, so no file position carries over from one call to the next.
      // After a short read it goes on where the last one stopped.
      return pread(fd_.get(), bytes.data() + got, length_ - got, offset + static_cast<off_t>(got));
    });
    if (r < 0) ThrowErrno(errno, "read " + path_);
    if (r == 0) break;  // past the end: the rest stays zero
    got += static_cast<std::size_t>(r);
  }
  return Record(std::move(bytes));
}

void RecordFile::Write(long n, const Record& record) {
  if (!fd_) throw DoorError{err::kBadFileNumber, 0, "write to a closed file"};
  // The number and the size are both checked before the first byte goes out, so a refused call
  // leaves the file as it was.
  const off_t offset = RecordOffset(n, length_);
  if (record.size() > length_) {
    throw DoorError{err::kFieldOverflow, 0, "record longer than " + std::to_string(length_)};
  }
  std::string bytes = record.bytes();
  bytes.resize(length_, '\0');
  std::size_t done = 0;
  while (done < length_) {
    const ssize_t w = RetryEintr([&] {
      return pwrite(fd_.get(), bytes.data() + done, length_ - done, offset + static_cast<off_t>(done));
    });
    if (w < 0) ThrowErrno(errno, "write " + path_);
    // A write that takes no bytes sets no errno and would keep this loop going for ever, so it is
    // turned into an I/O error.
    if (w == 0) ThrowErrno(EIO, "write " + path_);
    done += static_cast<std::size_t>(w);
  }
  // Reported once the whole record is out and before the sync, which keeps the watcher's order
  // that of the system calls.
  Tell([&](ChangeWatcher& watch) { watch.Wrote(path_, offset, bytes); });
  if (const int e = SyncData(fd_.get(), path_); e != 0) ThrowErrno(e, "write " + path_);
}

// Count, Read and Write throw after this, while RecordLength still answers.
void RecordFile::Close() { fd_.reset(); }

}  // namespace zandor::files
