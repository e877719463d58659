// The end after a failure: a banner for the sysop and a line in TESSLY.ERR.
#include <algorithm>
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

namespace {

constexpr std::size_t kShownMax = 240;

}  // namespace

std::string Printable(std::string_view text, std::size_t width) {
  // The words name the path first and what is wrong with it last: a deep
  // path loses its middle, never the file's name or the cause.
  constexpr std::string_view kCut = "...";
  std::string out(text.substr(0, width));
  if (text.size() > width && width > kCut.size()) {
    const std::size_t head = width / 4;
    out = std::string(text.substr(0, head)) + std::string(kCut) +
          std::string(text.substr(text.size() - (width - head - kCut.size())));
  }
  for (char& ch : out) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) ch = '?';
  }
  return out;
}

std::string ErrorLogLine(int code, int place, const LocalTime& when, std::string_view shown) {
  std::string line = "Tessaly: ERROR # " + files::PrintNumber(code) + " in Line" +
                     files::PrintNumber(place) + " ON " + DateText(when) + " AT " + TimeText(when);
  if (!shown.empty()) line += "  " + Printable(shown, kShownMax);
  return line;
}

std::string WarningLogLine(std::string_view what, const LocalTime& when) {
  return "Tessaly: WARNING " + std::string(what) + " ON " + DateText(when) + " AT " +
         TimeText(when);
}

std::string WithoutPaths(std::string_view words) {
  std::string out;
  std::size_t at = 0;
  while (at < words.size()) {
    const std::size_t end = std::min(words.find(' ', at), words.size());
    std::string_view word = words.substr(at, end - at);
    const std::size_t slash = word.find_last_of("/\\");
    if (slash != std::string_view::npos) word.remove_prefix(slash + 1);
    out += word;
    if (end < words.size()) out += ' ';
    at = end + 1;
  }
  return out;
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
        if (screenRow < 1 || screenRow > kScreenRows || screenCol < 1 || screenCol > kScreenCols) {
          continue;
        }
        line += "\x1b[" + std::to_string(screenRow) + ";" + std::to_string(screenCol) + "H";
        line += mark;
      }
    }
    if (!line.empty()) console.Write(line);
  }
}

void BbsLink::ErrorBanner() {
  Console& console = term_.platform().console;
  console.SetWindow(1, kScreenRows);
  console.SetColour(7, 0);
  console.ClearWindow();
  console.Beep();
  DrawBigText("ERROR!", "#", 8, 20, 207);
  console.MoveCursor(20, 20);
}

void BbsLink::AppendErrorLog(int errorCode, int place, std::string_view shown) {
  try {
    files::AppendLine(kErrorLogName,
                      ErrorLogLine(errorCode, place, term_.platform().clock.Now(), shown));
  } catch (...) {
    // Nothing more can be done for the log; the door still ends.
  }
}

bool BbsLink::CallerLineOpen() {
  if (lineOpen_) return true;
  // With "/FD" the caller is on standard input/output from the first moment,
  // before any drop file has named a port: a failure that early is told
  // there too. A serial port is known only from a drop file read whole.
  if (LocalRequested() || !TailAsksFossil(commandTail_)) return false;
  try {
    lineOpen_ = term_.platform().link.Open({.port = caller_.comPort}) == kFossilSignature;
  } catch (const DoorError&) {
    return false;
  }
  return lineOpen_;
}

void BbsLink::TellCaller(std::initializer_list<std::string_view> lines) {
  if (!CallerLineOpen()) return;
  // A caller whose terminal has not answered the ANSI check yet may have
  // none: plain lines, which every terminal shows.
  const bool colour = caller_.ansi;
  std::string bytes(kCrLf);
  if (colour) bytes += term_.ColourPrefix(12, 0);
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    bytes += Printable(line, kShownMax);
    bytes += kCrLf;
  }
  if (colour) bytes += term_.ColourPrefix(7, 0);
  Link& link = term_.platform().link;
  // The failure ends the door whatever the line does: a hang-up now must not
  // start the exit, which would hand the BBS a drop file.
  link.SetCarrierHandler(nullptr);
  try {
    link.Send(bytes);
  } catch (const DoorError&) {
    // The caller has gone; the sysop's screen and the log still tell.
  }
}

void BbsLink::LogError(int errorCode, int place, std::string_view shown,
                       std::string_view forCaller) {
  // A failure while logging ends the door here instead of coming back.
  if (logging_) throw DoorEnd{};
  logging_ = true;
  Link& link = term_.platform().link;
  link.SetCarrierHandler(nullptr);
  try {
    Console& console = term_.platform().console;
    ErrorBanner();
    console.SetColour(28, 0);
    console.Write(ErrorText(errorCode));
    console.SetColour(15, 0);
    console.Write("  Aborting.......");
    console.LineEnd();
    if (!shown.empty()) {
      // Two rows of the sysop's screen: room for a long directory.
      console.SetColour(7, 0);
      console.MoveCursor(22, 1);
      console.Write(Printable(shown, 159));  // rows 22 and 23
    }
    const std::string message = "ERROR! " + std::string(ErrorText(errorCode)) + "  Aborting.......";
    TellCaller({message, forCaller.empty() ? WithoutPaths(shown) : std::string(forCaller)});
    WaitOrKey(2000);
  } catch (...) {
    // The screens could not be told; the log still can.
  }
  AppendErrorLog(errorCode, place, shown);
  EndAfterFailure();
}

void BbsLink::EndAfterFailure() {
  // The port is let go as the exit would, so that what was said leaves.
  if (lineOpen_) {
    try {
      term_.platform().link.Close();
    } catch (...) {
    }
  }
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
