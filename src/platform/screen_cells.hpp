// An 80 x 25 text screen as cells (a CP437 character and a PC attribute),
// fed by an ANSI parser that understands every sequence the door sends.
//
// It is the local screen's memory (saved and repainted by the sysop console)
// and the thing tests look at to say what a screen shows. It is a value:
// copy it to save it, compare two of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/escape_parser.hpp"

namespace zandor {

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

// The escape and control sequences the screen understands: ScreenCells acts
// on them, and SequenceFilter passes only them. For kEscDispatch and
// kCsiDispatch from a kScreen parser.
bool ScreenUnderstands(EscapeParser::Event event, const EscapeParser& parser);

// PC attribute of a colour pair; fg above 15 (16..31) means blinking fg - 16.
std::uint8_t PcAttribute(int fg, int bg, bool blink = false);

class ScreenCells {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  ScreenCells();

  // Interpret bytes as a terminal would: printable CP437 characters (every
  // byte except NUL, BEL, BS, HT, LF, CR, ESC is a glyph, the card suits
  // 3..6 included), CR, LF, BS, HT, and the escape sequences
  //   ESC [ r ; c H / f        cursor position (missing numbers are 1)
  //   ESC [ n A / B / C / D    cursor moves, n missing or 0 meaning 1
  //   ESC [ ... m              0 reset, 1 bold, 5 blink, 7 reverse, 22, 25,
  //                            27, 30-37, 39, 40-47, 49
  //   ESC [ n J                0, 1, 2 erase display (2 keeps the cursor)
  //   ESC [ n K                0, 1, 2 erase line
  //   ESC [ s / u, ESC 7 / 8   save and restore the cursor
  //   ESC [ t ; b r            scroll region (rows t..b; no numbers: all)
  //   ESC [ ? 25 h / l         cursor shown / hidden
  // (the list is ScreenUnderstands').
  // Erasures fill with blanks in the current attribute. Text that reaches
  // column 80 waits there and wraps on the next printable character, as
  // VT100-style terminals do; a line feed on the bottom row of the scroll
  // region scrolls the region. Unknown sequences are consumed and ignored,
  // control strings up to their BEL or ST; a sequence split across two calls
  // is continued.
  void Feed(std::string_view bytes);

  // 1-based; out-of-range positions are clamped.
  const Cell& At(int row, int col) const;
  Cell& At(int row, int col);
  std::string RowText(int row) const;              // the 80 characters of a row
  std::string Text(int row, int col, int length) const;
  int Foreground(int row, int col) const { return At(row, col).attr & 0x0F; }
  int Background(int row, int col) const { return (At(row, col).attr >> 4) & 0x07; }
  bool Blinking(int row, int col) const { return (At(row, col).attr & 0x80) != 0; }

  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  bool CursorVisible() const { return cursorVisible_; }
  std::uint8_t CurrentAttribute() const;
  int ScrollTop() const { return top_; }
  int ScrollBottom() const { return bottom_; }

  // Bytes that make a terminal show rows 1..lastRow of this screen, whatever
  // those rows held before, with every cell's colours, and leave its cursor
  // and current colour where this screen has them. Rows are rewritten in
  // place, so rows below lastRow (a status area) stay as they are; a row's
  // trailing blanks of one colour are one erase. A cell holding a byte that a
  // terminal would act on instead of showing is sent as a blank.
  std::string Repaint(int lastRow) const;

  const std::array<Cell, kRows * kCols>& Cells() const { return cells_; }
  bool operator==(const ScreenCells& other) const { return cells_ == other.cells_; }

 private:
  // Parser and state are private; the helper that implements this class may
  // add what it needs here.
  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 1;
  int col_ = 1;
  bool pendingWrap_ = false;
  int savedRow_ = 1;
  int savedCol_ = 1;
  int top_ = 1;
  int bottom_ = kRows;
  bool cursorVisible_ = true;
  int fg_ = 7;  // ANSI colour index 0..7
  int bg_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  EscapeParser parser_{EscapeParser::Dialect::kScreen};

  bool Control(unsigned char c);
  void Print(unsigned char c);
  void LineFeed();
  void ScrollUp();
  void Fill(int first, int last);
  void MoveTo(int row, int col);
  void DispatchEscape(unsigned char final);
  void DispatchCsi();
  void SelectGraphic(std::span<const int> params);
  void SetScrollRegion(int top, int bottom);
  void EraseDisplay(int mode);
  void EraseLine(int mode);
};

}  // namespace zandor
