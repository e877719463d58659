// The input loop: the door's heartbeat while it waits for the caller.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/stop_signals.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

namespace {

// Rows that word wrap has finished; the row being typed is inputAnswer. The
// store grows as far as an answer does: a chat line or an unlimited answer
// may run over many rows, and kMaxAnswerLength bounds the whole of it.
struct ContinuationLines {
  std::vector<std::string> lines;
  std::size_t total = 0;  // characters in lines
  int startCol = 1;       // where the answer's first character went
};

// A caller who never presses Enter (or a line noise burst) must not grow an
// answer without end; the largest 16-bit length is far beyond any real one.
constexpr std::size_t kMaxAnswerLength = 32767;

// Callers type a number or a letter and Enter, as everywhere else, also where
// the answer is complete without it. An Enter that follows that closely is
// part of the answer, not the next one.
constexpr std::int64_t kLineEndGraceMs = 500;

bool IsBackspace(int key) { return key == 8; }
bool IsEnter(int key) { return key == 13; }
bool IsPrintable(int key) { return key > 31; }
// Ctrl-R: a caller whose screen was garbled (line noise, a resized window)
// gets it back. It types nothing.
bool IsRedraw(int key) { return key == 0x12; }

// The answer reached the right edge: the words after its last blank move to
// a new row, and the row before them becomes a finished line.
void WrapAtRightEdge(Terminal& t, ContinuationLines& store, int fg, int bg) {
  if (t.cursorCol < kScreenCols) return;
  const std::size_t blank = t.inputAnswer.rfind(' ');
  if (blank == std::string::npos) return;
  const std::string tail = t.inputAnswer.substr(blank + 1);
  store.lines.push_back(t.inputAnswer.substr(0, blank + 1));
  store.total += blank + 1;
  const int tailLength = static_cast<int>(tail.size());
  t.cursorCol = static_cast<std::int16_t>(std::max(1, t.cursorCol - tailLength));
  t.DisplayText(std::string(tail.size(), ' '), {.fg = fg, .bg = bg, .lineEnd = true});
  t.DisplayText(tail, {.fg = fg, .bg = bg});
  t.inputAnswer = tail;
}

// A backspace that emptied the row goes on at the end of the row above.
void RejoinLineAbove(Terminal& t, ContinuationLines& store) {
  if (!t.inputAnswer.empty() || store.lines.empty()) return;
  t.inputAnswer = std::move(store.lines.back());
  store.lines.pop_back();
  store.total -= t.inputAnswer.size();
  const int length = static_cast<int>(t.inputAnswer.size());
  t.cursorCol = static_cast<std::int16_t>(length + (store.lines.empty() ? store.startCol : 1));
  t.cursorRow = static_cast<std::int16_t>(t.cursorRow - 1);
  t.DisplayText("");  // both screens' cursors to the end of that row
}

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

void Terminal::WaitForKeys(std::int64_t ms) {
  platform_.clock.WaitForInput({&platform_.link, &platform_.console, platform_.stopSignals}, ms);
}

void Terminal::GetInput(const AnswerStyle& answer) {
  CallerInfo& c = caller_;
  Console& console = platform_.console;
  Link& link = platform_.link;
  const int maxLen = answer.maxLen;
  console.ShowCursor(true);
  inputAnswer.clear();
  std::int32_t start = TimeOfDaySeconds();
  // Every question restarts the idle count, except one asked again because
  // nobody answered it: otherwise a question shorter than the keyboard
  // time-out, asked in a loop, would keep an empty line busy for ever.
  if (!lastAnswerTimedOut_) c.idleSince = start;
  lastAnswerTimedOut_ = false;
  DisplayText(answer.prompt, {.fg = answer.promptFg,
                              .bg = answer.promptBg,
                              .row = answer.row,
                              .col = answer.col,
                              .codes = true});
  ContinuationLines store;
  // The answer starts after the prompt, so a backspace back into the first
  // row lands behind the last character typed there and not on the prompt.
  store.startCol = cursorCol;

  // Wide enough for the absolute value of the most negative 32-bit time.
  const std::int64_t limit = answer.timeout < 0 ? -std::int64_t{answer.timeout} : answer.timeout;
  const auto length = [&] { return store.total + inputAnswer.size(); };
  bool refreshed = false;
  for (;;) {
    CheckTime(c.idleSince);
    const std::int32_t now = TimeOfDaySeconds();
    if (now % 30 == 0) {
      if (!refreshed) StatusLine();
      refreshed = true;
    } else {
      refreshed = false;
    }

    // SIGHUP and SIGTERM are how a BBS or a hung-up line tells us the
    // caller has gone.
    if (platform_.stopSignals != nullptr && platform_.stopSignals->Pending() != 0) CarrierLost();

    int remote = 0;
    if (!c.localMode) {
      if (link.CarrierLost() != 0) CarrierLost();
      remote = link.ReadChar();
      // A FOSSIL driver's callers cannot type "*"; the sysop still can.
      if (c.useFossil && remote == '*') remote = 0;
      if (IsRedraw(remote)) {
        RepaintCaller(callerScreen_);
        c.idleSince = now;
        remote = 0;
      }
      if (remote != 0 && lineEndBelongsUntilMs_ >= 0) {
        // The keys layer has made every form of the line end one CR.
        if (remote == 13 && platform_.clock.MonotonicMs() < lineEndBelongsUntilMs_) remote = 0;
        lineEndBelongsUntilMs_ = -1;
      }
    }
    const std::string local = console.PollKey();
    // A key from each side in one pass: the sysop's wins, the caller's is lost.
    const int key = !local.empty() ? static_cast<unsigned char>(local[0]) : remote;
    const bool gotKey = !local.empty() || remote != 0;

    if (gotKey && IsBackspace(key)) {
      if (!inputAnswer.empty()) {
        EraseCell();
        inputAnswer.pop_back();
      }
      RejoinLineAbove(*this, store);
    } else if (gotKey && IsEnter(key)) {
      break;
    } else if (gotKey && IsPrintable(key) && key <= 127) {
      c.idleSince = now;
      const bool full = maxLen > 0 && length() >= static_cast<std::size_t>(maxLen);
      if ((full && answer.beepWhenFull) || length() >= kMaxAnswerLength) {
        DisplayText("", {.beep = true});
      } else {
        const std::string typed(1, static_cast<char>(key));
        inputAnswer += typed;
        // Keys that are not shown leave the cursor where it is, so they
        // never reach the right edge and never wrap.
        if (answer.echo) {
          DisplayText(typed, {.fg = answer.echoFg, .bg = answer.echoBg});
          WrapAtRightEdge(*this, store, answer.echoFg, answer.echoBg);
        }
        if (maxLen > 0 && !answer.beepWhenFull && length() >= static_cast<std::size_t>(maxLen)) {
          if (local.empty()) {
            lineEndBelongsUntilMs_ = platform_.clock.MonotonicMs() + kLineEndGraceMs;
          }
          break;
        }
      }
    }

    if (!local.empty()) {
      c.idleSince = now;
      keyCode = static_cast<std::int16_t>(KeyCode(local));
      if (sysopKeyHandler) sysopKeyHandler(keyCode);
      if (local[0] == kEsc && chatActive) {
        inputAnswer = std::string(1, kEsc);
        return;
      }
    }

    // A sysop key may have run a shell or a chat: look at the clock again.
    const std::int32_t later = TimeOfDaySeconds();
    std::int32_t elapsed = SecondsSince(start, later);
    if (elapsed < 0) {  // the clock was put back: the time allowed starts again
      start = later;
      elapsed = 0;
    }
    if (limit != 0 && elapsed > limit) {
      inputAnswer = "-1";
      lastAnswerTimedOut_ = true;
      return;
    }
    // Nothing typed: sleep until a byte arrives or the next whole second,
    // when the time watch and the status refresh are due again.
    if (!gotKey) WaitForKeys(1000 - platform_.clock.Now().millisecond);
  }

  if (skipLineEnd) {
    skipLineEnd = false;
  } else {
    NewLines(1);
  }
  if (!store.lines.empty()) {
    std::string whole;
    for (const std::string& line : store.lines) whole += line;
    inputAnswer = whole + inputAnswer;
  }
}

}  // namespace zandor
