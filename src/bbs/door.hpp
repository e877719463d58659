// The door's side of the BBS: start-up from the command line, configuration
// file and drop file; the orderly exit that hands the caller back; and the
// error log for everything that fails.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bbs/drop_files.hpp"
#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/caller_info.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

// Error text shown for an error number.
std::string_view ErrorText(int code);
// The line appended to TESSLY.ERR. Plain words, when there are any, follow
// the time after two blanks: every field before them stays where readers of
// the log expect it, and one failure is still one line.
std::string ErrorLogLine(int code, int place, const LocalTime& when, std::string_view shown = {});
// The line for damage the door worked around: "Tessaly: WARNING " + what +
// " ON " + date + " AT " + time.
std::string WarningLogLine(std::string_view what, const LocalTime& when);
// Words for the caller's screen: every word holding a path ("/" or "\\")
// cut to the part after its last separator, so that a remote caller reads
// which file, never where it lies on the board's machine.
std::string WithoutPaths(std::string_view words);
// Words from outside (a path, a file name) as one line of plain text of at
// most width bytes: each control byte a '?', so that none ends a log line
// early or reaches a screen as a command, and a longer text cut in its
// middle, so that a runaway line floods nothing.
std::string Printable(std::string_view text, std::size_t width);
// PC attribute of a colour pair; foreground 16..31 blinks.
int AttributeOf(int fg, int bg);

inline constexpr std::string_view kErrorLogName = "TESSLY.ERR";

// Start-up failures that end with a message of their own instead of the
// error screen. The classic error numbers stop below 100; these are the
// door's own, so that each failure leaves a line no other one leaves.
inline constexpr std::int16_t kErrNoConfigurationNamed = 101;
inline constexpr std::int16_t kErrUnknownDropFile = 102;
inline constexpr std::int16_t kErrPcboardSysUnreadable = 103;
inline constexpr std::int16_t kErrNoCallerLine = 104;

// The switches of the command tail (upper case, leading blanks removed). The
// first word names the configuration file, and the switches are looked for
// in the words after it: on Linux that path is full of "/" and may well run
// through /usr/local/, and neither may pick local mode, FOSSIL mode or an
// interrupt line by accident. The first word counts only as a whole LOCAL.
bool TailAsksLocal(std::string_view tail);
bool TailAsksFossil(std::string_view tail);
// "/RAW": a TCP socket to the caller carries plain data, not telnet. Some BBS
// packages speak telnet to the caller themselves and relay the door's bytes
// as data; a negotiation from the door would show on the caller's screen.
bool TailAsksPlainSocket(std::string_view tail);
// "/UTF8" or "/CP437": the sysop says what the caller's terminal shows, and
// the door does not ask it; nullopt without either ("/UTF8" wins).
std::optional<bool> TailAsksUtf8(std::string_view tail);
// The same said by the environment variable kCharsetVariable: "UTF8" (or
// "UTF-8") or "CP437" in any case; anything else says nothing.
inline constexpr const char* kCharsetVariable = "ZANDOR_CHARSET";
std::optional<bool> CharsetAsksUtf8(std::string_view value);
// The interrupt line: "%IRQ%" takes irqVariable (the environment's IRQ);
// otherwise the two characters after the first "/" of the switches (the
// word switches "/RAW", "/UTF8" and "/CP437" passed over), or the
// tail's own first two with a "*" but no "/"; 0 without either.
std::int16_t TailIrq(std::string_view tail, std::string_view irqVariable);

// An environment variable's value, "" when it is not set.
using Environment = std::function<std::string(const char* name)>;
std::string ProcessEnvironment(const char* name);
// Configuration line 1 as the drop-file path: trimmed, and each placeholder
// (in any letter case) replaced at its first occurrence by its variable as
// it is. The path keeps its case: on Linux another case is another path, and
// the error log must name the one the sysop wrote; the file itself is found
// without regard to case either way.
std::string DropFilePathOfLine(std::string_view line, const Environment& environment);

// What a terminal answered to the character-set probe (a cursor-position
// request, one character in UTF-8, another request): how many columns its
// cursor moved between the first two answers, nullopt when there were not
// two answers on one row. One column is a UTF-8 terminal.
std::optional<int> ProbeColumnsMoved(std::string_view answers);

class BbsLink {
 public:
  BbsLink(Terminal& terminal, std::string commandTail);

  void DoorStart();
  void DetectAnsi();
  // Right after DetectAnsi: whether the caller's terminal shows UTF-8 (as
  // the sysop says, or as its cursor tells), switched on for the link.
  void DetectUtf8();
  [[noreturn]] void DoorExit(ExitMode mode);
  // shown: plain words that say what to put right (DoorError::shown), on the
  // sysop's screen and in the log; the caller reads forCaller, or when that
  // is empty shown with every path cut to its file name.
  [[noreturn]] void LogError(int errorCode, int place, std::string_view shown = {},
                             std::string_view forCaller = {});
  // One warning line in TESSLY.ERR; the call goes on, even when the log
  // cannot be written.
  void LogWarning(std::string_view what);
  void DrawBigText(std::string_view text, std::string_view dot, int row, int col, int attribute);

  // The door configuration file, left open after start-up for the game's
  // own settings lines (closed when the game has read them).
  files::TextReader& configFile() { return configFile_; }
  // The command tail as given (upper case, leading blanks removed).
  const std::string& commandTail() const { return commandTail_; }
  // The configuration file's path as the command line wrote it, case kept.
  const std::string& configPath() const { return configPath_; }
  bool LocalRequested() const;
  // The drop file that start-up read; the exit writes it back.
  DropFile& dropFile() { return dropFile_; }
  // Where start-up takes PCBDRIVE, PCBDIR, PCBNODE, WCNODEID, IRQ and PCBDAT
  // from: the process environment unless a test says otherwise.
  void SetEnvironment(Environment environment) { environment_ = std::move(environment); }

 private:
  // Clears the local screen, then logs: the trap for everything start-up does.
  [[noreturn]] void StartUpTrap(const DoorError& e, int place);
  [[noreturn]] void StartUpBanner(std::string_view message);
  // The sysop's screen cleared to the blinking "ERROR!" banner, the cursor
  // left at row 20, column 20 for the message.
  void ErrorBanner();
  void SetLocalModeValues();
  void ReadConfigurationLines();
  void ReadDropFile();
  // DOOR32.SYS: the descriptor it names becomes the line to the caller, or
  // the command line decides (after the reader, before the port is opened).
  void ChooseDoor32Link();
  // localLogon: the drop file said local logon and "/FD" put the call on
  // standard input/output; with no connection there it stays local.
  void OpenPort(bool localLogon);
  [[noreturn]] void ConfigurationError();
  // A message in bright red at row 19, column 20 of a cleared local screen,
  // shown for 4 seconds or until a key, before the failure is logged.
  void ShowFailure(std::string_view message, std::string_view detail);
  // Up to ms milliseconds; a local key ends the wait early. So does a stop
  // signal: a BBS that hangs up on a door that failed to start has no use
  // for the rest of its message.
  void WaitOrKey(std::int64_t ms, bool keyEnds = true);
  // Delay(seconds) of a start-up failure, before the line's hang-up watch
  // is armed: over early on a stop signal only.
  void StartUpDelay(int seconds) { WaitOrKey(Terminal::DelayMs(seconds), false); }
  void LocalPrint(std::string_view text, bool lineEnd);
  // Whether a start-up failure can be told to the caller: the line is open,
  // or "/FD" says it is standard input/output, which is then opened for it.
  bool CallerLineOpen();
  // The lines on the caller's screen, plain text where ANSI is not known.
  void TellCaller(std::initializer_list<std::string_view> lines);
  // The failure's line in TESSLY.ERR; a log that cannot be written is let be.
  void AppendErrorLog(int errorCode, int place, std::string_view shown);
  // The end of a failed start: the line let go (what was said leaves), and
  // the program ends without writing the drop file back.
  [[noreturn]] void EndAfterFailure();

  Terminal& term_;
  CallerInfo& caller_;
  std::string commandTail_;
  std::string configPath_;
  files::TextReader configFile_;
  DropFile dropFile_;
  // Set once the reader has finished: only a file read whole is written back.
  bool dropFileRead_ = false;
  // The line to the caller was opened (by start-up, or to tell of a failure).
  bool lineOpen_ = false;
  Environment environment_ = ProcessEnvironment;
  bool exiting_ = false;
  bool logging_ = false;
};

}  // namespace zandor
