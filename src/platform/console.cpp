#include "platform/console.hpp"

namespace zandor {
namespace {

std::string CursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// ANSI colour numbers of the PC colours 0..7 (the PC puts blue at 1, ANSI red).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

namespace keys {
std::string Scan(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}
}  // namespace keys

void HeadlessConsole::Write(std::string_view bytes) {
  const std::string safe = filter_.Filter(bytes);
  cells_.Feed(safe);
  Emit(safe);
}

void HeadlessConsole::SetWindow(int top, int bottom) {
  // A VT100 homes the cursor when the scroll region changes; the door expects
  // it to stay where it was.
  const int row = cells_.CursorRow();
  const int col = cells_.CursorCol();
  Write("\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r" + CursorTo(row, col));
}

void HeadlessConsole::MoveCursor(int row, int col) { Write(CursorTo(row, col)); }

void HeadlessConsole::SetColour(int fg, int bg) {
  const bool blink = (fg & 16) != 0;
  const bool bright = (fg & 8) != 0;
  std::string sgr = "\x1b[0";
  if (bright) sgr += ";1";
  if (blink) sgr += ";5";
  sgr += ";3" + std::to_string(kAnsiOfPc[fg & 7]);
  sgr += ";4" + std::to_string(kAnsiOfPc[bg & 7]) + "m";
  Write(sgr);
}

void HeadlessConsole::ShowCursor(bool visible) { Write(visible ? "\x1b[?25h" : "\x1b[?25l"); }

void HeadlessConsole::ClearWindow() {
  const int top = cells_.ScrollTop();
  const int bottom = cells_.ScrollBottom();
  std::string bytes;
  for (int row = top; row <= bottom; ++row) bytes += CursorTo(row, 1) + "\x1b[2K";
  bytes += CursorTo(top, 1);
  Write(bytes);
}

void HeadlessConsole::LineEnd() { Write("\r\n"); }

}  // namespace zandor
