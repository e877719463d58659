// Pauses and screen files.
#include <string>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

void Terminal::PressEnter() {
  if (cursorRow == 23) NewLines(1);
  const int keepRow = cursorRow;
  const int keepCol = cursorCol;
  if (caller_.ansi) {
    ClrEol(23, 1, 0);
    DisplayText(" Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (cursorRow < 23) NewLines(1);
    DisplayText(std::string(27, ' ') + " Press (ENTER) to Continue ", 15, 0, 0, 0, 0, 0, 0, 0, 0,
                0);
  }
  skipLineEnd = true;
  GetInput(80, 0, 0, 0, 0, "", 11, 0, 0, 0, 0);
  if (caller_.ansi) {
    ClrEol(23, 1, 0);
    cursorRow = static_cast<std::int16_t>(keepRow);
    cursorCol = static_cast<std::int16_t>(keepCol);
  }
}

void Terminal::ContinueOrExit() {
  if (cursorRow == 23) {
    NewLines(1);
  } else {
    ClrEol(23, 1, 0);
  }
  const int keepRow = cursorRow;
  const int keepCol = cursorCol;
  if (caller_.ansi) {
    DisplayText(" Press (%}ENTER}) to Continue or (%}E}) to Exit ", 12, 0, 0, 0, 23, 1, 0, 1, 0,
                1);
  } else {
    if (cursorRow < 23) NewLines(1);
    DisplayText(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", 15, 0, 0, 0, 0,
                0, 1, 0, 0, 0);
  }
  skipLineEnd = true;
  GetInput(1, 0, 10, 0, 1, "", 11, 0, 0, 0, 0);
  if (caller_.ansi) {
    ClrEol(23, 1, 0);
    cursorRow = static_cast<std::int16_t>(keepRow);
    cursorCol = static_cast<std::int16_t>(keepCol);
  }
}

void Terminal::SendFile(std::string_view fileNameIn, int /*afterMode*/, int noAbort) {
  const std::string fileName = TrimBlanks(fileNameIn);
  if (fileName.empty() || !files::Exists(fileName)) {
    NewLines(1);
    DisplayText("File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    Delay(2);
    return;
  }
  const std::string bytes = files::ReadAll(fileName);
  Console& console = platform_.console;
  console.SetWindow(1, 25);
  // Blocks of 256 bytes, the last one up to and including the final byte;
  // between blocks the caller (Q, X or a blank) or the sysop may stop it.
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (noAbort == 0 && !caller_.localMode) {
      const int c = platform_.link.ReadChar();
      if (c == 'Q' || c == 'q' || c == 'X' || c == 'x' || c == ' ') break;
    }
    if (!console.PollKey().empty() && noAbort == 0) break;
    const std::size_t length = bytes.size() - pos < 256 ? bytes.size() - pos : 256;
    const std::string_view block(bytes.data() + pos, length);
    if (caller_.localDisplay) console.Write(block);
    if (!caller_.localMode) SendToCaller(block);
    pos += length;
  }
  console.SetWindow(1, 23);
  // A screen file may have painted over the status rows; give them back.
  if (caller_.localDisplay) StatusLine();
}

}  // namespace zandor
