// The sysop's keys on the local keyboard and what they start: time and
// level changes, the help rows, the flags written back to the BBS, the
// shell, the chat, the local display switch and dropping the caller.
//
// Only keys from the local keyboard ever get here (the heartbeat hands over
// the console's keys as sysop keys and nothing of the caller's), so nothing
// the caller sends can open a shell or change the call.
//
// A SysopConsole is a view of one Terminal and keeps nothing of its own: the
// flags it toggles live in the Terminal and the caller record. A chat, and
// the pause after a chat or the shell, are interludes the Terminal holds
// over the question being asked: they take the heartbeat's keys until they
// are over, and keep the screen they repaint afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_cells.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

class SysopConsole {
 public:
  explicit SysopConsole(Terminal& term) : term_(term) {}

  // Acts on the KeyCode of a local key; any other code does nothing.
  void OnKey(int keyCode);

  // Rows 24 and 25: the key help when the status is shown, and back.
  void HelpLine();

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
  void TogglePrinter() { ToggleMark(term_.caller().printerOn); }
  void TogglePageBell() { ToggleMark(term_.caller().pageBell); }
  void ToggleCallerAlarm() { ToggleMark(term_.caller().callerAlarm); }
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

  Terminal& term_;
};

}  // namespace zandor
