// Pauses and screen files.
#include "terminal/prompts.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"
#include "terminal/input.hpp"
#include "terminal/output.hpp"
#include "terminal/screen_geometry.hpp"
#include "terminal/status_rows.hpp"
#include "terminal/time_watch.hpp"

namespace zandor {

Prompts::PauseMark Prompts::BeginPause() {
  const Cursor& cursor = output_.cursor();
  if (cursor.row == kOutputRows) output_.NewLines(1);
  const PauseMark mark{cursor.row, cursor.col};
  if (caller_.ansi) {
    output_.ClrEol(kOutputRows, 1);
    output_.DisplayText(" Press (%}ENTER}) to Continue ",
                        {.fg = 12, .row = kOutputRows, .col = 1, .centre = true, .codes = true});
  } else {
    if (cursor.row < kOutputRows) output_.NewLines(1);
    output_.DisplayText(std::string(27, ' ') + " Press (ENTER) to Continue ");
  }
  return mark;
}

void Prompts::EndPause(PauseMark mark) {
  if (!caller_.ansi) return;
  // Put back first, so the erase leaves both screens' cursors there too.
  output_.cursor() = {mark.row, mark.col};
  output_.ClrEol(kOutputRows, 1);
}

Answer Prompts::PressEnter() {
  const PauseMark mark = BeginPause();
  Answer answer = input_.GetInput(kPauseAnswer);
  EndPause(mark);
  return answer;
}

Answer Prompts::ContinueOrExit() {
  const Cursor& cursor = output_.cursor();
  if (cursor.row == kOutputRows) {
    output_.NewLines(1);
  } else {
    output_.ClrEol(kOutputRows, 1);
  }
  const PauseMark mark{cursor.row, cursor.col};
  if (caller_.ansi) {
    output_.DisplayText(" Press (%}ENTER}) to Continue or (%}E}) to Exit ",
                        {.fg = 12, .row = kOutputRows, .col = 1, .centre = true, .codes = true});
  } else {
    if (cursor.row < kOutputRows) output_.NewLines(1);
    output_.DisplayText(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
                        {.lineEnd = true});
  }
  Answer answer = input_.GetInput(kPageAnswer);
  EndPause(mark);
  return answer;
}

YesNo Prompts::AskYesNo(const YesNoQuestion& question) {
  for (;;) {
    const Answer answer = input_.GetInput(question.style);
    if (answer.TimedOut()) {
      if (question.askAgainAfterTimeOut) continue;
      return YesNo::kTimedOut;
    }
    const std::string key = UpperCase(answer.text);
    if (key == "Y") return YesNo::kYes;
    if (key == "N") return YesNo::kNo;
    if (question.onEnter && (key.empty() || question.otherKeysAsEnter)) {
      return *question.onEnter ? YesNo::kYes : YesNo::kNo;
    }
  }
}

void Prompts::ReportMissingFile() {
  output_.NewLines(1);
  output_.DisplayText("File not found!", {.fg = 12, .beep = true, .lineEnd = true, .centre = true});
  timeWatch_.Delay(2);
}

namespace {

// A screen that moves the cursor without a count (or saves it) only makes
// sense sent whole; one that positions absolutely still pages line by line.
bool IsPositionedScreen(const std::vector<std::string>& lines) {
  static constexpr std::string_view kMoves[] = {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D",
                                                "\x1b[S"};
  for (const std::string& line : lines) {
    const std::string upper = UpperCase(line);
    for (std::string_view move : kMoves) {
      if (upper.find(move) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

void Prompts::ShowAnsiFile(std::string_view fileNameIn, const AnsiFileStyle& style) {
  const std::string fileName = TrimBlanks(fileNameIn);
  if (fileName.empty() || !files::Exists(fileName)) {
    ReportMissingFile();
    return;
  }
  if (style.clearFirst) output_.ClearScreen(0);
  const std::vector<std::string> lines = files::ReadLines(fileName);
  Cursor& cursor = output_.cursor();
  if (IsPositionedScreen(lines)) {
    std::string whole;
    for (const std::string& line : lines) whole += line;
    if (caller_.localDisplay) output_.LocalWrite(whole + std::string(kCrLf));
    output_.SendToCaller(whole + std::string(1, '\0'));
    // The row the screen leaves the cursor on is a guess from its length;
    // a screen taller than the output area leaves it on the last row.
    cursor.row = static_cast<std::int16_t>(std::min<std::size_t>(lines.size(), kOutputRows));
  } else {
    int pageLines = 1;
    for (const std::string& line : lines) {
      if (caller_.localDisplay)
        output_.LocalWrite(output_.ColourPrefix(15, 0) + line + std::string(kCrLf));
      output_.SendToCaller(line + std::string(1, '\0') + std::string(kCrLf));
      // Past the last output row the screen scrolls; the cursor stays on the last row.
      if (cursor.row < kOutputRows) cursor.row = static_cast<std::int16_t>(cursor.row + 1);
      cursor.col = 1;
      if (++pageLines == 22) {
        if (UpperCase(ContinueOrExit().text) == "E") break;
        pageLines = 1;
        output_.ClearScreen(0);
      }
    }
  }
  if (style.pauseAtEnd) PressEnter();
}

void Prompts::SendFile(std::string_view fileNameIn, const SendFileStyle& style) {
  const std::string fileName = TrimBlanks(fileNameIn);
  if (fileName.empty() || !files::Exists(fileName)) {
    ReportMissingFile();
    return;
  }
  const std::string bytes = files::ReadAll(fileName);
  Console& console = platform_.console;
  console.SetWindow(1, kScreenRows);
  // Blocks of 256 bytes, the last one up to and including the final byte;
  // between blocks the caller (Q, X or a blank) or the sysop may stop it.
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (style.stoppable && !caller_.localMode) {
      const int c = platform_.link.ReadChar();
      if (c == 'Q' || c == 'q' || c == 'X' || c == 'x' || c == ' ') break;
    }
    if (!console.PollKey().empty() && style.stoppable) break;
    const std::size_t length = bytes.size() - pos < 256 ? bytes.size() - pos : 256;
    const std::string_view block(bytes.data() + pos, length);
    if (caller_.localDisplay) console.Write(block);
    // Each block leaves before the look for a stop key: on a slow line the
    // write takes the time, so the key is seen before the next block.
    output_.SendToCaller(block);
    if (!caller_.localMode) platform_.link.Flush();
    pos += length;
  }
  console.SetWindow(1, kOutputRows);
  // A screen file may have painted over the status rows; give them back.
  if (caller_.localDisplay) statusRows_.StatusLine();
}

}  // namespace zandor
