// The sysop's local screen and keyboard.
//
// Every console keeps the screen as cells (ScreenCells); the real one also
// draws on the Linux terminal it runs in. Output is CP437 text with ANSI
// sequences, the same bytes the caller gets; the console interprets them.
// Keys come back as DOS key strings: one character, or character 0 followed
// by the PC scan code (F1..F10 59..68, Home 71, Up 72, Left 75, Right 77,
// Down 80, Alt-X 45, Alt-N 49, Ctrl-Right 116, ...).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/screen_cells.hpp"
#include "platform/sequence_filter.hpp"
#include "platform/wait_source.hpp"

namespace zandor {

class Clock;

class Console : public WaitSource {
 public:
  // Write bytes as the console device would: ANSI interpreted, text wrapping
  // and scrolling inside the text window.
  virtual void Write(std::string_view bytes) = 0;
  // Next local key as a DOS key string, "" at once when none.
  virtual std::string PollKey() = 0;
  // False when there is no local keyboard (headless, or the terminal is the
  // caller's own connection): then no sysop key can ever arrive.
  virtual bool HasKeyboard() const = 0;

  // The text window: rows top..bottom scroll, the rest stays put.
  virtual void SetWindow(int top, int bottom) = 0;
  virtual void MoveCursor(int row, int col) = 0;
  // Local text colour in PC numbers; fg 16..31 is fg - 16 blinking.
  virtual void SetColour(int fg, int bg) = 0;
  virtual void ShowCursor(bool visible) = 0;
  // Clear the text window in the current colour and home the cursor in it.
  virtual void ClearWindow() = 0;
  // Carriage return and line feed inside the text window.
  virtual void LineEnd() = 0;
  virtual void Beep() = 0;

  // Hand the terminal to another program (the sysop's shell) and take it back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;

  virtual const ScreenCells& Cells() const = 0;

  // The caller turned out to be on the terminal behind fd (a BBS named it as
  // the caller's line): the console lets go of it for good, so neither the
  // sysop's screen nor the sysop keys live on the caller's own line. True
  // when it did.
  virtual bool LetGoIfSameTerminal(int /*fd*/) { return false; }
};

// A console that is only cells: no terminal, no keyboard. Also the base of
// the other consoles, which add a terminal or keys.
class HeadlessConsole : public Console {
 public:
  void Write(std::string_view bytes) override;
  std::string PollKey() override { return {}; }
  bool HasKeyboard() const override { return false; }
  void SetWindow(int top, int bottom) override;
  void MoveCursor(int row, int col) override;
  void SetColour(int fg, int bg) override;
  void ShowCursor(bool visible) override;
  void ClearWindow() override;
  void LineEnd() override;
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
  const ScreenCells& Cells() const override { return cells_; }
  bool InputPending() const override { return false; }

 protected:
  // Bytes after the cells took them; the real console draws them.
  virtual void Emit(std::string_view) {}

 private:
  SequenceFilter filter_;
  ScreenCells cells_;
};

// DOS key strings for the keys the door knows.
namespace keys {
std::string Scan(int scanCode);  // "\0" + scan code
inline constexpr int kF1 = 59, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                     kF9 = 67, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73,
                     kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                     kIns = 82, kDel = 83, kAltX = 45, kAltN = 49, kCtrlLeft = 115,
                     kCtrlRight = 116;
}  // namespace keys

// The controlling terminal, when there is one and it is not the caller's own
// connection; nullptr otherwise (the door then runs headless). The returned
// console restores the terminal when destroyed. stdioIsCallerLink: the caller
// is on standard input/output, so a terminal that is that same device is
// the caller's and not the sysop's.
std::unique_ptr<Console> OpenTerminalConsole(const Clock& clock, bool stdioIsCallerLink);

// Whether two descriptors reach the same terminal device (also when one of them
// was opened as /dev/tty) or, for anything else, the same open file.
bool SameTerminal(int fdA, int fdB);

// Standard error that reaches the caller's line would show a runtime's last
// words on the caller's screen (the door itself never writes there): when
// it is the caller's connection, it goes to /dev/null instead.
void QuietStandardErrorIfSameAs(int callerFd);

}  // namespace zandor
