// What the caller and the sysop see and type, as one object per call: the
// game and the BBS layer hold a Terminal and ask it for text, answers,
// pauses and screen files, and the time limits.
//
// A Terminal is made of units, each with a header of its own: the output
// and colour (output.hpp), the caller's input (input.hpp, over the
// heartbeat and the line editor), prompts and screen files (prompts.hpp),
// the time watch (time_watch.hpp), the status and help rows
// (status_rows.hpp), the sysop console (sysop_console.hpp), redraw
// (redraw.hpp) and the wait for the shared lock (lock_wait.hpp). The
// Terminal builds them over one shared cursor and holds the hooks the
// layers above install; each unit reaches only the units it works with.
//
// It knows nothing of drop files or cards; when it has to end the door
// (carrier gone, time used up, the sysop's drop key) it calls the exit
// handler that the BBS layer installs, which does not return.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "platform/screen_cells.hpp"
#include "record/caller_info.hpp"
#include "terminal/answer.hpp"
#include "terminal/heartbeat.hpp"
#include "terminal/input.hpp"
#include "terminal/lock_wait.hpp"
#include "terminal/machine.hpp"
#include "terminal/output.hpp"
#include "terminal/prompts.hpp"
#include "terminal/redraw.hpp"
#include "terminal/screen_geometry.hpp"
#include "terminal/status_rows.hpp"
#include "terminal/sysop_console.hpp"
#include "terminal/time_watch.hpp"

namespace zandor {

class Terminal {
  // First, as every unit below is built on them.
  Platform& platform_;
  CallerInfo& caller_;
  Cursor cursor_;

 public:
  // The units keep references to one another and to this terminal's hooks:
  // a Terminal is neither copied nor moved.
  Terminal(Platform& platform, CallerInfo& caller);
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Platform& platform() { return platform_; }
  CallerInfo& caller() { return caller_; }

  // The door's end, installed by the BBS layer. Never returns.
  std::function<void(ExitMode mode)> exitHandler;
  // Every local key goes here (the sysop-key dispatcher).
  std::function<void(int keyCode)> sysopKeyHandler;

  // The shared output cursor, rows 1..23 and columns 1..80.
  std::int16_t& cursorRow = cursor_.row;
  std::int16_t& cursorCol = cursor_.col;

  // ---- Colour text output ----
  void DisplayText(std::string_view text, const TextStyle& style = {}) {
    output_.DisplayText(text, style);
  }
  void ColourSequence(int fg, int bg, std::string& fgPart, std::string& bgPart) const {
    output_.ColourSequence(fg, bg, fgPart, bgPart);
  }
  std::string ColourPrefix(int fg, int bg) const { return output_.ColourPrefix(fg, bg); }
  void NewLines(int n) { output_.NewLines(n); }
  void ClearScreen(int bg) { output_.ClearScreen(bg); }
  static int ClearBackground(int bg) { return Output::ClearBackground(bg); }
  void ClrEol(int row, int col, int bg = 0) { output_.ClrEol(row, col, bg); }
  // Every byte sent to the caller, as the caller's terminal shows it.
  const ScreenCells& CallerScreen() const { return output_.CallerScreen(); }

  // ---- Caller input ----
  [[nodiscard]] Answer GetInput(const AnswerStyle& answer = {}) { return input_.GetInput(answer); }
  static int KeyCode(std::string_view key) { return Input::KeyCode(key); }
  bool ChatActive() const { return input_.ChatActive(); }

  // ---- Prompts and screen files ----
  Answer PressEnter() { return prompts_.PressEnter(); }
  Answer ContinueOrExit() { return prompts_.ContinueOrExit(); }
  YesNo AskYesNo(const YesNoQuestion& question) { return prompts_.AskYesNo(question); }
  void SendFile(std::string_view fileName, const SendFileStyle& style = {}) {
    prompts_.SendFile(fileName, style);
  }
  void ShowAnsiFile(std::string_view fileName, const AnsiFileStyle& style = {}) {
    prompts_.ShowAnsiFile(fileName, style);
  }
  void ReportMissingFile() { prompts_.ReportMissingFile(); }

  // ---- Time watch ----
  std::int32_t TimeOfDaySeconds() const { return timeWatch_.TimeOfDaySeconds(); }
  void Delay(int seconds) { timeWatch_.Delay(seconds); }
  static std::int64_t DelayMs(int seconds) { return TimeWatch::DelayMs(seconds); }
  bool WaitForCaller(std::int64_t ms) { return timeWatch_.WaitForCaller(ms); }
  void CheckTime(std::int32_t& idleSince) { timeWatch_.CheckTime(idleSince); }
  [[noreturn]] void CarrierLost() { timeWatch_.CarrierLost(); }

  // ---- Sysop status rows ----
  void StatusLine() { statusRows_.StatusLine(); }
  // Rows 24 and 25 show the sysop's key help instead of the status.
  bool HelpLineShown() const { return statusRows_.HelpLineShown(); }

  // ---- Waiting for the shared files ----
  files::LockWaiter& lockWaiter() { return lockWait_; }
  static constexpr std::string_view kLockNotice = LockWait::kNotice;

  // ---- The sysop's keys ----
  SysopConsole& sysopConsole() { return sysop_; }

 private:
  StatusRows statusRows_{platform_.clock, platform_.console, caller_, cursor_};
  Output output_{platform_.console, platform_.link, caller_, cursor_, statusRows_};
  Redraw redraw_{platform_.console, caller_, output_};
  TimeWatch timeWatch_{platform_, caller_, output_, exitHandler};
  Heartbeat heartbeat_{platform_, caller_, timeWatch_, statusRows_, redraw_};
  Input input_{caller_, output_, heartbeat_, timeWatch_, sysopKeyHandler};
  Prompts prompts_{platform_, caller_, output_, statusRows_, input_, timeWatch_};
  LockWait lockWait_{platform_, caller_, output_, timeWatch_};
  SysopConsole sysop_{platform_,  caller_, output_,  statusRows_, redraw_,
                      heartbeat_, input_,  prompts_, timeWatch_};
};

}  // namespace zandor
