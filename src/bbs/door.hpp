// The door's side of the BBS: start-up from the command line, configuration
// file and drop file; the orderly exit that hands the caller back; and the
// error log for everything that fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/caller_info.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

// Error text shown for an error number.
std::string_view ErrorText(int code);
// The line appended to TESSLY.ERR.
std::string ErrorLogLine(int code, int place, const LocalTime& when);
// PC attribute of a colour pair; foreground 16..31 blinks.
int AttributeOf(int fg, int bg);

inline constexpr std::string_view kErrorLogName = "TESSLY.ERR";

class BbsLink {
 public:
  BbsLink(Terminal& terminal, std::string commandTail);

  void DoorStart();
  void DetectAnsi();
  [[noreturn]] void DoorExit(std::string_view mode);
  [[noreturn]] void LogError(int errorCode, int place);
  void DrawBigText(std::string_view text, std::string_view dot, int row, int col, int attribute);

  // The door configuration file, left open after start-up for the game's
  // own settings lines (closed when the game has read them).
  files::TextReader& configFile() { return configFile_; }
  // The command tail as given (upper case, leading blanks removed).
  const std::string& commandTail() const { return commandTail_; }
  bool LocalRequested() const;

 private:
  // Clears the local screen, then logs: the trap for everything start-up does.
  [[noreturn]] void StartUpTrap(const DoorError& e, int place);
  [[noreturn]] void StartUpBanner(std::string_view message);
  // The sysop's screen cleared to the blinking "ERROR!" banner, the cursor
  // left at row 20, column 20 for the message.
  void ErrorBanner();
  void SetLocalModeValues();
  void LocalPrint(std::string_view text, bool lineEnd);

  Terminal& term_;
  CallerInfo& caller_;
  std::string commandTail_;
  files::TextReader configFile_;
  bool exiting_ = false;
  bool logging_ = false;
};

}  // namespace zandor
