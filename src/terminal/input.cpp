// The input loop: the door's heartbeat while it waits for the caller.
#include <string>

#include "platform/stop_signals.hpp"
#include "terminal/terminal.hpp"

namespace zandor {

int Terminal::KeyCode(std::string_view key) {
  const int first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  const int second = key.size() < 2 ? 0 : static_cast<unsigned char>(key[1]);
  return static_cast<std::int16_t>(first + 256 * second);
}

void Terminal::EraseCell() {
  if (!caller_.localMode) SendToCaller("\b \b");
  if (cursorCol > 1) {
    --cursorCol;
  } else if (cursorRow > 1) {
    --cursorRow;
    cursorCol = 80;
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

void Terminal::GetInput(int maxLen, std::int32_t answerTime, int echoFg, int echoBg,
                        int fullMode, std::string_view prompt, int promptFg, int promptBg,
                        int row, int col, int echo) {
  CallerInfo& c = caller_;
  Console& console = platform_.console;
  Link& link = platform_.link;
  console.ShowCursor(true);
  inputAnswer.clear();
  const std::int32_t start = TimeOfDaySeconds();
  c.idleSince = start;
  DisplayText(prompt, promptFg, promptBg, 0, 0, row, col, 0, 0, 0, 1);

  const std::int32_t limit = answerTime < 0 ? -answerTime : answerTime;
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
      if (c.useFossil && remote == '*') remote = 0;
    }
    const std::string local = console.PollKey();
    const int key = !local.empty() ? static_cast<unsigned char>(local[0]) : remote;
    const bool gotKey = !local.empty() || remote != 0;

    if (gotKey && key == 8) {
      if (!inputAnswer.empty()) {
        EraseCell();
        inputAnswer.pop_back();
      }
    } else if (gotKey && key == 13) {
      break;
    } else if (gotKey && key > 31 && key <= 127) {
      c.idleSince = now;
      if (maxLen > 0 && fullMode == 0 && static_cast<int>(inputAnswer.size()) >= maxLen) {
        DisplayText("", 15, 0, 0, 1, 0, 0, 0, 0, 0, 0);
      } else {
        const std::string typed(1, static_cast<char>(key));
        if (echo == 1) DisplayText(typed, echoFg, echoBg, 0, 0, 0, 0, 0, 0, 0, 0);
        inputAnswer += typed;
        if (maxLen > 0 && fullMode == 1 && static_cast<int>(inputAnswer.size()) >= maxLen) break;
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

    std::int32_t elapsed = TimeOfDaySeconds() - start;
    if (elapsed < 0) elapsed += 86400;
    if (limit != 0 && elapsed > limit) {
      inputAnswer = "-1";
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
}

}  // namespace zandor
