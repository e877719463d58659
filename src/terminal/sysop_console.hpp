// The sysop's keys on the local keyboard and what they start: time and
// level changes, the help rows, the flags written back to the BBS, the
// shell, the chat, the local display switch and dropping the caller.
//
// Only keys from the local keyboard ever get here (the heartbeat hands over
// the console's keys as sysop keys and nothing of the caller's), so nothing
// the caller sends can open a shell or change the call.
//
// The console keeps nothing of its own: the flags it toggles live in the
// status rows and the caller record. A chat, and the pause after a chat or
// the shell, are interludes the input holds over the question being asked:
// they take the heartbeat's keys until they are over, and keep the screen
// they repaint afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_cells.hpp"
#include "record/caller_info.hpp"
#include "terminal/machine.hpp"

namespace zandor {

class Heartbeat;
class Input;
class Output;
class Prompts;
class Redraw;
class StatusRows;
class TimeWatch;

class SysopConsole {
 public:
  SysopConsole(Platform& platform, CallerInfo& caller, Output& output, StatusRows& statusRows,
               Redraw& redraw, Heartbeat& heartbeat, Input& input, Prompts& prompts,
               TimeWatch& timeWatch)
      : platform_(platform),
        caller_(caller),
        output_(output),
        statusRows_(statusRows),
        redraw_(redraw),
        heartbeat_(heartbeat),
        input_(input),
        prompts_(prompts),
        timeWatch_(timeWatch) {}
  SysopConsole(const SysopConsole&) = delete;
  SysopConsole& operator=(const SysopConsole&) = delete;

  // Acts on the KeyCode of a local key; any other code does nothing.
  void OnKey(int keyCode);

  // What a shell or a chat interrupts and puts back afterwards.
  struct Interrupted {
    ScreenCells screen;
    std::int16_t cursorRow;
    std::int16_t cursorCol;
  };
  Interrupted SaveInterrupted() const;
  void Resume(const Interrupted& saved);

  // The caller's screen as cells: a value, so the copy is the save. It is
  // the caller's and not the local screen, which the sysop may have switched
  // off, so that a repaint never hands the caller a blank board.
  ScreenCells SaveScreen() const;
  // Repaints rows 1 to 23 on both screens from a saved screen; the shared
  // cursor goes where the saved screen had it.
  void RestoreScreen(const ScreenCells& saved);
  // Both screens again from what the caller was sent, the status or help
  // rows included; nothing else changes.
  void RedrawScreens();

  // The shell runs at once; the pause after it takes the keys from there.
  void DosShell();
  // Starts a chat: it takes the keys until the sysop's Esc and the pause
  // after it.
  void Chat();
  void SwitchLocalDisplay();

 private:
  void MoreTime() { AdjustTime(-5); }
  void LessTime() { AdjustTime(5); }
  void LevelDown() { AdjustLevel(-1); }
  void LevelUp() { AdjustLevel(1); }
  void AdjustTime(int byMinutes);
  void AdjustLevel(int by);
  void ToggleHelp();
  void TogglePrinter() { ToggleMark(caller_.printerOn); }
  void TogglePageBell() { ToggleMark(caller_.pageBell); }
  void ToggleCallerAlarm() { ToggleMark(caller_.callerAlarm); }
  void ToggleMark(bool& flag);
  void DropCaller();
  void StartChat();
  void ToggleSysopX() { ToggleSysopFlag('X'); }
  void ToggleSysopN() { ToggleSysopFlag('N'); }
  void ToggleSysopFlag(char mark);
  void ShowAuthorCredit();

  struct Key {
    int code;
    void (SysopConsole::*action)();
  };
  static const Key kKeys[];

  // A chat or the pause after the shell, then the interrupted screen back.
  class Break;

  Platform& platform_;
  CallerInfo& caller_;
  Output& output_;
  StatusRows& statusRows_;
  Redraw& redraw_;
  Heartbeat& heartbeat_;
  Input& input_;
  Prompts& prompts_;
  TimeWatch& timeWatch_;
};

}  // namespace zandor
