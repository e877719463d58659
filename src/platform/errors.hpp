// Ends and errors shared by every layer.
//
// A failing statement throws DoorError{code, place}; the code is one of the
// door's classic error numbers (53 "File not found", 62 "Input Past End", ...)
// so the error log keeps the format sysops already grep for. DoorEnd is thrown
// once the door has finished its visible work on the way out; it deliberately
// does not derive from std::exception so that no generic handler on the way
// up can swallow it.
#pragma once

#include <cstdint>
#include <string>

namespace zandor {

struct DoorError {
  std::int16_t code = 0;
  std::int16_t place = 0;
  std::string detail;  // for developers only; never shown to the caller
  // Plain words for whoever has to put it right, where the number alone
  // would send the sysop searching (which file, in which directory): shown
  // on both screens and added to the error log line.
  std::string shown = {};
  // What the caller reads of it, when shown names a folder: the words
  // without any path. Empty: shown with every path cut to its file name (a
  // remote caller has no use for the board's folders).
  std::string forCaller = {};
};

struct DoorEnd {
  int exitCode = 0;
};

// Error numbers used by the platform layer.
namespace err {
inline constexpr std::int16_t kIllegalFunctionCall = 5;
inline constexpr std::int16_t kOverflow = 6;
inline constexpr std::int16_t kOutOfMemory = 7;
inline constexpr std::int16_t kFieldOverflow = 50;
inline constexpr std::int16_t kBadFileNumber = 52;
inline constexpr std::int16_t kFileNotFound = 53;
inline constexpr std::int16_t kBadFileMode = 54;
inline constexpr std::int16_t kDeviceIoError = 57;
inline constexpr std::int16_t kFileAlreadyExists = 58;
inline constexpr std::int16_t kDiskFull = 61;
inline constexpr std::int16_t kInputPastEnd = 62;
inline constexpr std::int16_t kBadRecordNumber = 63;
inline constexpr std::int16_t kBadFileName = 64;
inline constexpr std::int16_t kDeviceUnavailable = 68;
inline constexpr std::int16_t kPermissionDenied = 70;
inline constexpr std::int16_t kPathFileAccessError = 75;
inline constexpr std::int16_t kPathNotFound = 76;
}  // namespace err

// The one place where errno values become door error numbers.
std::int16_t ErrorCodeFromErrno(int errnoValue);

// Throws DoorError with the code for errnoValue; place is filled in by the
// trap that catches it when the thrower does not know it.
[[noreturn]] void ThrowErrno(int errnoValue, std::string detail, std::int16_t place = 0);

}  // namespace zandor
