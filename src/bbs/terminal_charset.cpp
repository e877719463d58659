// Which characters the caller's terminal shows: code page 437, as BBS
// terminals do, or UTF-8, as the telnet and ssh of every Linux and macOS
// terminal do.
//
// The terminal is asked where its cursor is before and after one character
// sent in UTF-8. A UTF-8 terminal draws it in one column; a code page 437
// one draws a cell for each byte. A terminal that does not answer both is
// taken for what BBS terminals are, code page 437, and gets the bytes it
// always got.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "bbs/door.hpp"
#include "platform/escape_parser.hpp"

namespace zandor {

namespace {

// The no-break space: two bytes in UTF-8, one blank column on a terminal
// that reads them as one character, and nowhere a wide or combining one.
constexpr std::string_view kProbeCharacter = "\xc2\xa0";

// Columns moved between the first two reports, when they are on one row.
std::optional<int> ColumnsMoved(const std::vector<CursorPosition>& reports) {
  if (reports.size() < 2 || reports[0].row != reports[1].row) return std::nullopt;
  const std::int64_t moved = reports[1].col - reports[0].col;
  return static_cast<int>(std::clamp<std::int64_t>(moved, INT_MIN, INT_MAX));
}

}  // namespace

std::optional<int> ProbeColumnsMoved(std::string_view answers) {
  CursorReportReader reader;
  for (const char c : answers) reader.Feed(static_cast<unsigned char>(c));
  return ColumnsMoved(reader.Reports());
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
  CursorReportReader answers;
  while (answers.Reports().size() < 2 && term_.WaitForCaller(end - clock.MonotonicMs())) {
    while (link.CharWaiting()) answers.Feed(static_cast<unsigned char>(link.ReadChar()));
  }
  const std::optional<int> moved = ColumnsMoved(answers.Reports());
  // No terminal draws more cells than the character has bytes.
  const int drawn = moved && *moved >= 0 && *moved <= static_cast<int>(kProbeCharacter.size())
                        ? *moved
                        : static_cast<int>(kProbeCharacter.size());
  link.Send("\x1b" "8" + std::string(static_cast<std::size_t>(drawn), ' ') + "\x1b" "8");
  link.PurgeInput();
  link.SetCallerUtf8(moved == 1);
}

}  // namespace zandor
