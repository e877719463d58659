// Colour text output: every line on both screens, the clears and erases,
// and the copy of what the caller was sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.hpp"
#include "platform/link.hpp"
#include "platform/screen_cells.hpp"
#include "record/caller_info.hpp"
#include "terminal/screen_geometry.hpp"

namespace zandor {

class StatusRows;

inline constexpr char kEsc = '\x1b';
inline constexpr std::string_view kCrLf = "\r\n";

enum class LetterCase { kAsGiven, kUpper, kLower };

// How a piece of text looks and where it goes. Colours are the 16 text
// colours (0 black ... 15 bright white) on the 8 backgrounds.
struct TextStyle {
  int fg = 15;
  int bg = 0;
  bool blink = false;
  // A bell after the text, for the caller only.
  bool beep = false;
  // 0: the shared cursor's row or column.
  int row = 0;
  int col = 0;
  bool lineEnd = false;
  // Centred on the 80 columns, whatever col says (text too wide stays put).
  bool centre = false;
  LetterCase letterCase = LetterCase::kAsGiven;
  // Pairs of @ ^ | { } ~ ` colour the stretch between them; a * in front
  // makes it dark, a % makes it blink.
  bool codes = false;
};

// Where the next text goes on both screens: rows 1..23, columns 1..80.
struct Cursor {
  std::int16_t row = 1;
  std::int16_t col = 1;
};

class Output {
 public:
  // A clear repaints the status rows on the local screen.
  Output(Console& console, Link& link, CallerInfo& caller, Cursor& cursor, StatusRows& statusRows)
      : console_(console), link_(link), caller_(caller), cursor_(cursor), statusRows_(statusRows) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void DisplayText(std::string_view text, const TextStyle& style = {});
  // The two parts of the colour prefix; the mono parts when colour is off.
  void ColourSequence(int fg, int bg, std::string& fgPart, std::string& bgPart) const;
  // The same from the colour table alone, for the sysop's own screen.
  static void ColourParts(int fg, int bg, std::string& fgPart, std::string& bgPart);
  // ESC + both parts: the 10-character colour prefix.
  std::string ColourPrefix(int fg, int bg) const;
  void NewLines(int n);
  // Clears both screens in ClearBackground(bg) and homes the cursor.
  void ClearScreen(int bg);
  // The background a clear uses: the bright and blinking forms of a colour
  // fold onto its dark form, and anything past them is black.
  static int ClearBackground(int bg);
  void ClrEol(int row, int col, int bg = 0);
  // A backspace over the cell before the cursor, on both screens.
  void EraseCell();
  // The local cursor shows while the caller types.
  void ShowTypingCursor() { console_.ShowCursor(true); }

  // Bytes for the caller as they are, kept in the caller's screen.
  void SendToCaller(std::string_view bytes);
  // Bytes for the sysop's screen only.
  void LocalWrite(std::string_view bytes);
  // Every byte sent to the caller, as the caller's terminal shows it.
  const ScreenCells& CallerScreen() const { return callerScreen_; }

  Cursor& cursor() { return cursor_; }
  const Cursor& cursor() const { return cursor_; }

 private:
  std::string ComposeLine(std::string_view text, const TextStyle& style, std::string& visible);
  std::string LineEnds(int n);

  Console& console_;
  Link& link_;
  CallerInfo& caller_;
  Cursor& cursor_;
  StatusRows& statusRows_;
  ScreenCells callerScreen_;
};

}  // namespace zandor
