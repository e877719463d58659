// The line editor, and the question that feeds it the heartbeat's events.
#include <algorithm>
#include <string>
#include <vector>

#include "terminal/terminal.hpp"

namespace zandor {

namespace {

// A caller who never presses Enter (or a line noise burst) must not grow an
// answer without end; the largest 16-bit length is far beyond any real one.
constexpr std::size_t kMaxAnswerLength = 32767;

bool IsBackspace(int key) { return key == 8; }
bool IsEnter(int key) { return key == 13; }
bool IsPrintable(int key) { return key > 31 && key <= 127; }

}  // namespace

int Terminal::KeyCode(std::string_view key) {
  const int first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  const int second = key.size() < 2 ? 0 : static_cast<unsigned char>(key[1]);
  return static_cast<std::int16_t>(first + 256 * second);
}

void Terminal::EraseCell() {
  SendToCaller("\b \b");
  if (cursorCol > 1) {
    --cursorCol;
  } else if (cursorRow > 1) {
    --cursorRow;
    cursorCol = kScreenCols;
  }
  if (caller_.localDisplay) {
    Console& console = platform_.console;
    console.MoveCursor(cursorRow, cursorCol);
    console.Write(" ");
    console.MoveCursor(cursorRow, cursorCol);
  }
}

LineEditor::LineEditor(Terminal& term, const AnswerStyle& style) : term_(term), style_(style) {
  term_.platform_.console.ShowCursor(true);
  term_.heartbeat_.NewAnswer();
  term_.DisplayText(style.prompt, {.fg = style.promptFg,
                                   .bg = style.promptBg,
                                   .row = style.row,
                                   .col = style.col,
                                   .codes = true});
  // The answer starts after the prompt, so a backspace back into the first
  // row lands behind the last character typed there and not on the prompt.
  startCol_ = term_.cursorCol;
}

bool LineEditor::OnKey(const Event& key) {
  const int typed = key.Char();
  if (IsBackspace(typed)) {
    Erase();
    return false;
  }
  if (IsEnter(typed)) return true;
  if (!IsPrintable(typed)) return false;
  term_.caller_.idleSince = key.at;
  const std::size_t maxLen = style_.maxLen > 0 ? static_cast<std::size_t>(style_.maxLen) : 0;
  const bool full = maxLen > 0 && Length() >= maxLen;
  if ((full && style_.beepWhenFull) || Length() >= kMaxAnswerLength) {
    term_.DisplayText("", {.beep = true});
    return false;
  }
  Type(static_cast<char>(typed));
  if (maxLen == 0 || style_.beepWhenFull || Length() < maxLen) return false;
  // Complete by its length: the caller's Enter typed after it is part of it.
  if (!key.FromSysop()) term_.heartbeat_.KeepLineEnd();
  return true;
}

Answer LineEditor::Finish() {
  if (style_.lineEnd) term_.NewLines(1);
  std::string whole;
  for (const std::string& line : lines_) whole += line;
  return {whole + row_};
}

void LineEditor::Erase() {
  if (!row_.empty()) {
    term_.EraseCell();
    row_.pop_back();
  }
  RejoinLineAbove();
}

void LineEditor::Type(char typed) {
  row_ += typed;
  // Keys that are not shown leave the cursor where it is, so they never
  // reach the right edge and never wrap.
  if (!style_.echo) return;
  term_.DisplayText(std::string(1, typed), {.fg = style_.echoFg, .bg = style_.echoBg});
  WrapAtRightEdge();
}

// The answer reached the right edge: the words after its last blank move to
// a new row, and the row before them becomes a finished line.
void LineEditor::WrapAtRightEdge() {
  Terminal& t = term_;
  if (t.cursorCol < kScreenCols) return;
  const std::size_t blank = row_.rfind(' ');
  if (blank == std::string::npos) return;
  const std::string tail = row_.substr(blank + 1);
  lines_.push_back(row_.substr(0, blank + 1));
  total_ += blank + 1;
  const int tailLength = static_cast<int>(tail.size());
  t.cursorCol = static_cast<std::int16_t>(std::max(1, t.cursorCol - tailLength));
  const int fg = style_.echoFg;
  const int bg = style_.echoBg;
  t.DisplayText(std::string(tail.size(), ' '), {.fg = fg, .bg = bg, .lineEnd = true});
  t.DisplayText(tail, {.fg = fg, .bg = bg});
  row_ = tail;
}

// A backspace that emptied the row goes on at the end of the row above.
void LineEditor::RejoinLineAbove() {
  if (!row_.empty() || lines_.empty()) return;
  Terminal& t = term_;
  row_ = std::move(lines_.back());
  lines_.pop_back();
  total_ -= row_.size();
  const int length = static_cast<int>(row_.size());
  t.cursorCol = static_cast<std::int16_t>(length + (lines_.empty() ? startCol_ : 1));
  t.cursorRow = static_cast<std::int16_t>(t.cursorRow - 1);
  t.DisplayText("");  // both screens' cursors to the end of that row
}

Answer Terminal::GetInput(const AnswerStyle& answer) {
  CallerInfo& c = caller_;
  const std::int32_t start = TimeOfDaySeconds();
  // Every question restarts the idle count, except one asked again because
  // nobody answered it: otherwise a question shorter than the keyboard
  // time-out, asked in a loop, would keep an empty line busy for ever.
  if (!lastAnswerTimedOut_) c.idleSince = start;
  lastAnswerTimedOut_ = false;
  // Wide enough for the absolute value of the most negative 32-bit time.
  AnswerTime time{start, answer.timeout < 0 ? -std::int64_t{answer.timeout} : answer.timeout};
  LineEditor editor(*this, answer);
  // A door end thrown in the middle of a chat leaves none behind.
  struct Unwind {
    std::vector<std::unique_ptr<Interlude>>& interludes;
    ~Unwind() { interludes.clear(); }
  } unwind{interludes_};

  for (;;) {
    // While the sysop's chat or shell pause holds the keys, the question's
    // time waits; it is looked at again once they are over.
    const Event event = heartbeat_.Next(interludes_.empty() ? &time : nullptr);
    switch (event.kind) {
      case Event::Kind::kCarrierLost:
        CarrierLost();
      case Event::Kind::kTimeOut:
        lastAnswerTimedOut_ = true;
        return {{}, Outcome::kTimedOut};
      case Event::Kind::kCallerKey:
      case Event::Kind::kSysopKey:
        break;
    }
    if (!interludes_.empty()) {
      ToInterlude(event);
    } else if (editor.OnKey(event)) {
      return editor.Finish();
    } else if (event.FromSysop() && sysopKeyHandler) {
      sysopKeyHandler(KeyCode(event.key));
    }
  }
}

void Terminal::ToInterlude(const Event& key) {
  // The interlude's own typing comes first; a sysop's key then goes to the
  // dispatcher, which may start another interlude over this one.
  Interlude* top = interludes_.back().get();
  bool over = top->OnKey(key);
  if (!over && key.FromSysop()) {
    if (sysopKeyHandler) sysopKeyHandler(KeyCode(key.key));
    if (interludes_.empty()) return;
    if (interludes_.back().get() != top) return;
    over = top->AfterSysopKey(key);
  }
  if (over) interludes_.pop_back();
}

void Terminal::BeginInterlude(std::unique_ptr<Interlude> interlude) {
  interludes_.push_back(std::move(interlude));
}

bool Terminal::ChatActive() const {
  return std::any_of(interludes_.begin(), interludes_.end(),
                     [](const std::unique_ptr<Interlude>& i) { return i->Chatting(); });
}

}  // namespace zandor
