// The line editor: one answer typed, echoed and wrapped.
#include "terminal/line_editor.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "terminal/output.hpp"
#include "terminal/screen_geometry.hpp"

namespace zandor {

namespace {

// A caller who never presses Enter (or a line noise burst) must not grow an
// answer without end; the largest 16-bit length is far beyond any real one.
constexpr std::size_t kMaxAnswerLength = 32767;

bool IsBackspace(int key) { return key == 8; }
bool IsEnter(int key) { return key == 13; }
bool IsPrintable(int key) { return key > 31 && key <= 127; }

}  // namespace

LineEditor::LineEditor(Output& output, Heartbeat& heartbeat, CallerInfo& caller,
                       const AnswerStyle& style)
    : output_(output), heartbeat_(heartbeat), caller_(caller), style_(style) {
  output_.ShowTypingCursor();
  heartbeat_.NewAnswer();
  output_.DisplayText(style.prompt, {.fg = style.promptFg,
                                     .bg = style.promptBg,
                                     .row = style.row,
                                     .col = style.col,
                                     .codes = true});
  // The answer starts after the prompt, so a backspace back into the first
  // row lands behind the last character typed there and not on the prompt.
  startCol_ = output_.cursor().col;
}

bool LineEditor::OnKey(const Event& key) {
  const int typed = key.Char();
  if (IsBackspace(typed)) {
    Erase();
    return false;
  }
  if (IsEnter(typed)) return true;
  if (!IsPrintable(typed)) return false;
  caller_.idleSince = key.at;
  const std::size_t maxLen = style_.maxLen > 0 ? static_cast<std::size_t>(style_.maxLen) : 0;
  const bool full = maxLen > 0 && Length() >= maxLen;
  if ((full && style_.beepWhenFull) || Length() >= kMaxAnswerLength) {
    output_.DisplayText("", {.beep = true});
    return false;
  }
  Type(static_cast<char>(typed));
  if (maxLen == 0 || style_.beepWhenFull || Length() < maxLen) return false;
  // Complete by its length: the caller's Enter typed after it is part of it.
  if (!key.FromSysop()) heartbeat_.KeepLineEnd();
  return true;
}

Answer LineEditor::Finish() {
  if (style_.lineEnd) output_.NewLines(1);
  std::string whole;
  for (const std::string& line : lines_) whole += line;
  return {whole + row_};
}

void LineEditor::Erase() {
  if (!row_.empty()) {
    output_.EraseCell();
    row_.pop_back();
  }
  RejoinLineAbove();
}

void LineEditor::Type(char typed) {
  row_ += typed;
  // Keys that are not shown leave the cursor where it is, so they never
  // reach the right edge and never wrap.
  if (!style_.echo) return;
  output_.DisplayText(std::string(1, typed), {.fg = style_.echoFg, .bg = style_.echoBg});
  WrapAtRightEdge();
}

// The answer reached the right edge: the words after its last blank move to
// a new row, and the row before them becomes a finished line.
void LineEditor::WrapAtRightEdge() {
  Cursor& cursor = output_.cursor();
  if (cursor.col < kScreenCols) return;
  const std::size_t blank = row_.rfind(' ');
  if (blank == std::string::npos) return;
  const std::string tail = row_.substr(blank + 1);
  lines_.push_back(row_.substr(0, blank + 1));
  total_ += blank + 1;
  const int tailLength = static_cast<int>(tail.size());
  cursor.col = static_cast<std::int16_t>(std::max(1, cursor.col - tailLength));
  const int fg = style_.echoFg;
  const int bg = style_.echoBg;
  output_.DisplayText(std::string(tail.size(), ' '), {.fg = fg, .bg = bg, .lineEnd = true});
  output_.DisplayText(tail, {.fg = fg, .bg = bg});
  row_ = tail;
}

// A backspace that emptied the row goes on at the end of the row above.
void LineEditor::RejoinLineAbove() {
  if (!row_.empty() || lines_.empty()) return;
  Cursor& cursor = output_.cursor();
  row_ = std::move(lines_.back());
  lines_.pop_back();
  total_ -= row_.size();
  const int length = static_cast<int>(row_.size());
  cursor.col = static_cast<std::int16_t>(length + (lines_.empty() ? startCol_ : 1));
  cursor.row = static_cast<std::int16_t>(cursor.row - 1);
  output_.DisplayText("");  // both screens' cursors to the end of that row
}

}  // namespace zandor
