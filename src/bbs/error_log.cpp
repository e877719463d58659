// The end after a failure: a banner for the sysop and a line in TESSLY.ERR.
#include <string>

#include "bbs/door.hpp"
#include "platform/errors.hpp"
#include "platform/font8x8.hpp"

namespace zandor {

std::string_view ErrorText(int code) {
  struct Entry {
    int code;
    std::string_view text;
  };
  static constexpr Entry kTexts[] = {
      {1, "NEXT without FOR"},       {2, "Syntax Error"},
      {3, "RETURN without GOSUB"},   {4, "Out of DATA"},
      {5, "Illegal Function Call"},  {6, "Overflow"},
      {7, "Out of Memory"},          {9, "Subscript out of range"},
      {10, "Duplicate Definition"},  {11, "Division by Zero"},
      {13, "Type Mismatch"},         {14, "Out of String Space"},
      {24, "Device Timeout"},        {26, "FOR without NEXT"},
      {29, "WHILE without WEND"},    {30, "WEND without WHILE"},
      {50, "FIELD overflow"},        {52, "Bad File Number"},
      {53, "File not found"},        {54, "Bad File Mode"},
      {55, "File already OPEN"},     {57, "Device I/O Error"},
      {58, "File Already Exists"},   {61, "Disk Full"},
      {62, "Input Past End"},        {63, "Bad record number"},
      {64, "Bad file name"},         {68, "Device unavailable"},
      {70, "Permission denied"},     {75, "Path/File access error"},
      {76, "Path not found"},
  };
  for (const Entry& e : kTexts) {
    if (e.code == code) return e.text;
  }
  return "Undefined error";
}

std::string ErrorLogLine(int code, int place, const LocalTime& when) {
  return "Tessaly: ERROR # " + files::PrintNumber(code) + " in Line" + files::PrintNumber(place) +
         " ON " + DateText(when) + " AT " + TimeText(when);
}

std::string WarningLogLine(std::string_view what, const LocalTime& when) {
  return "Tessaly: WARNING " + std::string(what) + " ON " + DateText(when) + " AT " +
         TimeText(when);
}

int AttributeOf(int fg, int bg) { return ((fg & 16) << 3) + ((bg & 15) << 4) + (fg & 15); }

void BbsLink::DrawBigText(std::string_view text, std::string_view dot, int row, int col,
                          int attribute) {
  const char mark = dot.empty() ? static_cast<char>(219) : dot[0];
  const int fg = (attribute & 15) + ((attribute & 128) != 0 ? 16 : 0);
  const int bg = (attribute >> 4) & 7;
  Console& console = term_.platform().console;
  console.SetColour(fg, bg);
  // One write per dot row keeps the banner a handful of writes.
  for (int r = 0; r < 8; ++r) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto& glyph = Glyph8x8(static_cast<unsigned char>(text[i]));
      for (int c = 0; c < 8; ++c) {
        if ((glyph[r] & (0x80 >> c)) == 0) continue;
        const int screenRow = row + r;
        const int screenCol = col + 8 * static_cast<int>(i) + c;
        if (screenRow < 1 || screenRow > 25 || screenCol < 1 || screenCol > 80) continue;
        line += "\x1b[" + std::to_string(screenRow) + ";" + std::to_string(screenCol) + "H";
        line += mark;
      }
    }
    if (!line.empty()) console.Write(line);
  }
}

void BbsLink::ErrorBanner() {
  Console& console = term_.platform().console;
  console.SetWindow(1, 25);
  console.SetColour(7, 0);
  console.ClearWindow();
  console.Beep();
  DrawBigText("ERROR!", "#", 8, 20, 207);
  console.MoveCursor(20, 20);
}

void BbsLink::LogError(int errorCode, int place) {
  // A failure while logging ends the door here instead of coming back.
  if (logging_) throw DoorEnd{};
  logging_ = true;
  try {
    Console& console = term_.platform().console;
    ErrorBanner();
    console.SetColour(28, 0);
    console.Write(ErrorText(errorCode));
    console.SetColour(15, 0);
    console.Write("  Aborting.......");
    console.LineEnd();
    WaitOrKey(2000);
    files::AppendLine(kErrorLogName, ErrorLogLine(errorCode, place, term_.platform().clock.Now()));
  } catch (...) {
    // Nothing more can be done for the log; the door still ends.
  }
  term_.platform().link.SetCarrierHandler(nullptr);
  throw DoorEnd{};
}

void BbsLink::LogWarning(std::string_view what) {
  try {
    files::AppendLine(kErrorLogName, WarningLogLine(what, term_.platform().clock.Now()));
  } catch (const DoorError&) {
    // The damage was worked around; a log that cannot be written must not
    // end the call as well.
  }
}

}  // namespace zandor
