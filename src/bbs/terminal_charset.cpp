// Which characters the caller's terminal shows: code page 437, as BBS
// terminals do, or UTF-8, as the telnet and ssh of every Linux and macOS
// terminal do.
//
// The terminal is asked where its cursor is before and after one character
// sent in UTF-8. A UTF-8 terminal draws it in one column; a code page 437
// one draws a cell for each byte. A terminal that does not answer both is
// taken for what BBS terminals are, code page 437, and gets the bytes it
// always got.
#include <string>
#include <vector>

#include "bbs/door.hpp"

namespace zandor {

namespace {

// The no-break space: two bytes in UTF-8, one blank column on a terminal
// that reads them as one character, and nowhere a wide or combining one.
constexpr std::string_view kProbeCharacter = "\xc2\xa0";

struct CursorReport {
  int row;
  int col;
};

// Every ESC [ row ; col R in what was read, in order.
std::vector<CursorReport> CursorReports(std::string_view bytes) {
  std::vector<CursorReport> reports;
  for (auto at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    std::size_t i = at + 2;
    for (; i < bytes.size() && i < at + 16; ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        numbers[which] = numbers[which] * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (i < bytes.size() && bytes[i] == 'R' && which == 1 && digits) {
      reports.push_back({numbers[0], numbers[1]});
    }
  }
  return reports;
}

}  // namespace

std::optional<int> ProbeColumnsMoved(std::string_view answers) {
  const std::vector<CursorReport> reports = CursorReports(answers);
  if (reports.size() < 2 || reports[0].row != reports[1].row) return std::nullopt;
  return reports[1].col - reports[0].col;
}

void BbsLink::DetectUtf8() {
  const CallerInfo& c = caller_;
  if (c.localMode) return;
  Link& link = term_.platform().link;
  std::optional<bool> said = TailAsksUtf8(commandTail_);
  if (!said) said = CharsetAsksUtf8(environment_(kCharsetVariable));
  if (said) {
    link.SetCallerUtf8(*said);
    return;
  }
  // A terminal that gave no cursor report to the ANSI check gives none now.
  if (!c.ansi) return;

  const Clock& clock = term_.platform().clock;
  const CursorReportListening listening(link);
  link.PurgeInput();
  // Both requests leave in one write; the cursor is saved first, so that
  // the cells drawn can be blanked and the cursor put back.
  link.Send("\x1b" "7" "\x1b[6n" + std::string(kProbeCharacter) + "\x1b[6n");
  // As long as the ANSI check allows one try, and over once both answers are in.
  const std::int64_t end = clock.MonotonicMs() + Terminal::DelayMs(2);
  std::string answers;
  while (CursorReports(answers).size() < 2 && term_.WaitForCaller(end - clock.MonotonicMs())) {
    while (link.CharWaiting() != 0) answers += static_cast<char>(link.ReadChar());
  }
  const std::optional<int> moved = ProbeColumnsMoved(answers);
  // No terminal draws more cells than the character has bytes.
  const int drawn = moved && *moved >= 0 && *moved <= static_cast<int>(kProbeCharacter.size())
                        ? *moved
                        : static_cast<int>(kProbeCharacter.size());
  link.Send("\x1b" "8" + std::string(static_cast<std::size_t>(drawn), ' ') + "\x1b" "8");
  link.PurgeInput();
  link.SetCallerUtf8(moved == 1);
}

}  // namespace zandor
