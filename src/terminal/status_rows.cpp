// The sysop's rows 24 and 25: the status area with the time bookkeeping
// behind it, and the key help area.
#include "terminal/status_rows.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "record/name_fit.hpp"
#include "record/number_text.hpp"
#include "terminal/output.hpp"
#include "terminal/screen_geometry.hpp"

namespace zandor {

namespace {

std::string At(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// Text placed at a column and cut at column 80: names, dates and speeds come
// from the BBS, and a long one must not wrap into the other status row or
// scroll the caller's screen away. For the same reason a control byte among
// them (a line feed, or an Esc that would start a sequence) shows as a blank.
std::string Put(int row, int col, std::string_view text) {
  if (col > kScreenCols) return {};
  std::string shown(text.substr(0, static_cast<std::size_t>(kScreenCols + 1 - col)));
  // The bytes the local screen acts on rather than shows.
  static constexpr std::string_view kControls("\0\a\b\t\n\r\x1b", 7);
  for (char& ch : shown) {
    if (kControls.find(ch) != std::string_view::npos) ch = ' ';
  }
  return At(row, col) + shown;
}

std::string Colour(int fg, int bg, bool blink = false) {
  std::string fgPart;
  std::string bgPart;
  Output::ColourParts(fg, bg, fgPart, bgPart);
  if (blink) fgPart[1] = '5';
  return "\x1b" + fgPart + bgPart;
}

std::string BlankStatusRows() {
  const std::string blanks(kScreenCols, ' ');
  return Colour(0, 7) + At(kStatusRow, 1) + blanks + At(kKeysRow, 1) + blanks;
}

std::string RightAligned(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*d", width, value);
  return buf;
}

std::string Grouped(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
  return digits;
}

std::string TimesOnText(int timesOn) {
  if (timesOn >= 10 && timesOn <= 999) return std::to_string(timesOn);
  if (timesOn >= 1000) return Grouped(timesOn);
  return " " + std::to_string(timesOn) + " ";
}

std::string NodeText(int nodeNumber) {
  std::string node = std::to_string(nodeNumber);
  if (nodeNumber < 10) node += ' ';
  return node;
}

const char* Mark(bool on) { return on ? "Y" : "N"; }

std::string HelpRows(const CallerInfo& c) {
  // The PC's triangles, all four alike. Its left arrow would be character
  // 27, which is Esc to any terminal, so the arrows cannot be a set.
  constexpr char kUpArrow = 30;
  constexpr char kDownArrow = 31;
  constexpr char kRightArrow = 16;
  constexpr char kLeftArrow = 17;
  std::string keys;
  if (c.dropFileType == 1 || c.dropFileType == 2) {
    keys = std::string("ALT-N = NEXT   ALT-X = DOS    ") + kUpArrow + " = Time+   " + kDownArrow +
           " = Time-   " + kRightArrow + " = Level+   " + kLeftArrow + " = Level-";
  } else {
    keys = std::string(" ") + kUpArrow + " = Add Time     " + kDownArrow + " = Subtract Time     " +
           kRightArrow + " = Add Level     " + kLeftArrow + " = Subtract Level ";
  }
  const std::string node = NodeText(c.nodeNumber);
  std::string s;
  s += BlankStatusRows();
  s += Colour(14, 4) + Put(kStatusRow, 1, node) + Colour(0, 7) +
       Put(kStatusRow, 1 + static_cast<int>(node.size()), keys);
  // Every function key the sysop has must fit in one row of 80: the local
  // display key's label is the short one.
  static constexpr std::string_view kFunctionKeys =
      " F3=Print[ ] F4=Page[ ] F5=Shell F6=Redraw F7=Alarm[ ] F8=Dump F9=Local F10=Chat";
  static_assert(kFunctionKeys.size() <= kScreenCols);
  s += Put(kKeysRow, 1, std::string(kFunctionKeys));
  // The marks go inside the brackets, in the order of the keys.
  const bool marks[] = {c.printerOn, c.pageBell, c.callerAlarm};
  std::size_t bracket = 0;
  for (bool mark : marks) {
    bracket = kFunctionKeys.find("[ ]", bracket) + 1;
    s += Put(kKeysRow, static_cast<int>(bracket) + 1, Mark(mark));
  }
  return s;
}

}  // namespace

std::string StatusRows::DrawStatusRows(const LocalTime& now) const {
  const CallerInfo& c = caller_;
  std::string s;
  s += BlankStatusRows();

  const std::string node = NodeText(c.nodeNumber);
  const std::string speed =
      "(" + c.baudRate.Text() + (!c.localMode && c.errorCorrected ? "E" : "") + ") ";
  const std::string title = c.doorTitle + c.doorVersion;
  int titleCol = (kScreenCols - 1 - static_cast<int>(title.size())) / 2;
  // The name's field ends a blank before the title, and is never wider than
  // the register's.
  const int nameCol = 1 + static_cast<int>(node.size() + speed.size());
  const auto nameRoom = static_cast<std::size_t>(std::max(0, titleCol - 1 - nameCol));
  const std::string who = speed + FitName(c.fullName, std::min(kNameWidth, nameRoom));
  s += Colour(14, 4) + Put(kStatusRow, 1, node) + Colour(0, 7) +
       Put(kStatusRow, 1 + static_cast<int>(node.size()), who);
  const int afterWho = 1 + static_cast<int>(node.size() + who.size());
  if (afterWho > titleCol) titleCol = afterWho + 2;
  s += Put(kStatusRow, titleCol, title);

  if (c.minutesUsed > 999) {
    s += Put(kStatusRow, 70, RightAligned(c.minutesUsed, 4));
  } else {
    s += Put(kStatusRow, 71, RightAligned(c.minutesUsed, 3));
  }
  if (c.dropFileType == 1 || c.dropFileType == 2) {
    const std::string flag = c.sysopFlag.empty() ? " " : c.sysopFlag.substr(0, 1);
    s += Colour(0, 7, true) + Put(kStatusRow, 74, flag) + Colour(0, 7);
  }
  s += Put(kStatusRow, 75, c.logonTime);

  s += Put(kKeysRow, 1, c.ansi ? "G" : "A");
  s += Put(kKeysRow, 3, "(" + c.lastCallDate + ")  ");
  s += Put(kKeysRow, 15, "Sec(0)=" + std::to_string(c.securityLevel));
  s += Put(kKeysRow, 27, "Times On=" + TimesOnText(c.timesOn) + "  Up:Dn=" +
                       std::to_string(c.uploads) + ":" + std::to_string(c.downloads));
  s += Put(kKeysRow, 60, "HOME=Help");
  if (c.minutesLeft > 999) {
    s += Put(kKeysRow, 70, RightAligned(c.minutesLeft, 4));
  } else {
    s += Put(kKeysRow, 71, RightAligned(c.minutesLeft, 3));
  }
  s += Put(kKeysRow, 75, HoursMinutesText(now));
  return s;
}

void StatusRows::StatusLine() {
  CallerInfo& c = caller_;
  const LocalTime now = clock_.Now();
  int inDoor = now.hour * 60 + now.minute - c.startMinute;
  // Far below zero is the day turning over; a little below is the clock put
  // back (a time correction), which must not look like a whole day gone.
  if (inDoor < -720) {
    inDoor += 1440;
  } else if (inDoor < 0) {
    inDoor = 0;
  }
  c.nowMinute = Saturate16(c.startMinute + inDoor);
  c.minutesInDoor = Saturate16(c.nowMinute - c.startMinute);
  int used = c.nowMinute - c.logonMinute;
  if (used < 0) used += 1440;
  c.minutesUsed = Saturate16(used);
  const int left = c.timeLeft - c.timeAdjust - c.minutesInDoor;
  c.minutesLeft = Saturate16(left < 1 ? 0 : left);

  if (!c.localDisplay) return;
  console_.ShowCursor(false);
  console_.SetWindow(1, kScreenRows);
  helpLineShown_ = false;
  console_.Write(DrawStatusRows(now));
  console_.SetWindow(1, kOutputRows);
  console_.SetColour(15, 0);
  console_.MoveCursor(cursor_.row, cursor_.col);
  console_.ShowCursor(true);
}

void StatusRows::HelpLine() {
  if (!helpLineShown_) {
    ShowHelpLine();
    return;
  }
  helpLineShown_ = false;
  if (caller_.localDisplay) StatusLine();
}

void StatusRows::ShowHelpLine() {
  helpLineShown_ = true;
  if (!caller_.localDisplay) return;
  console_.SetWindow(1, kScreenRows);
  console_.ShowCursor(false);
  console_.Write(HelpRows(caller_));
  console_.SetWindow(1, kOutputRows);
  console_.SetColour(15, 0);
  console_.MoveCursor(cursor_.row, cursor_.col);
  console_.ShowCursor(true);
}

}  // namespace zandor
