#include "platform/screen_cells.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zandor {

namespace {

constexpr unsigned char kEsc = 0x1B;

// Parameter values are capped so that a run of digits cannot overflow; every
// coordinate is clamped to the screen afterwards anyway.
constexpr int kMaxParameter = 9999;

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to the PC order (black, blue, green, cyan, red, magenta, brown, white).
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kTabWidth = 8;

int Index(int row, int col) { return (row - 1) * ScreenCells::kCols + (col - 1); }

// Missing and zero parameters both mean "the default" for every sequence handled.
int OrDefault(int value, int fallback) { return value == 0 ? fallback : value; }

// The sequences below, and nothing else: cursor position and moves, colours,
// erasures, save and restore, the scroll region, and the cursor shown or
// hidden. An empty exact body means any numbers (digits and semicolons,
// possibly none).
struct ScreenSequence {
  EscapeParser::Event kind;
  char marker;
  char final;
  std::string_view exact;
};
constexpr auto kEscape = EscapeParser::Event::kEscDispatch;
constexpr auto kCsi = EscapeParser::Event::kCsiDispatch;
constexpr ScreenSequence kScreenSequences[] = {
    {kEscape, 0, '7', ""}, {kEscape, 0, '8', ""},                    // save, restore
    {kCsi, 0, 'H', ""},    {kCsi, 0, 'f', ""},                       // position
    {kCsi, 0, 'A', ""},    {kCsi, 0, 'B', ""},    {kCsi, 0, 'C', ""}, {kCsi, 0, 'D', ""},
    {kCsi, 0, 'm', ""},                                               // colours
    {kCsi, 0, 'J', ""},    {kCsi, 0, 'K', ""},                       // erasures
    {kCsi, 0, 's', ""},    {kCsi, 0, 'u', ""},                       // save, restore
    {kCsi, 0, 'r', ""},                                               // scroll region
    {kCsi, '?', 'h', "25"}, {kCsi, '?', 'l', "25"},                  // cursor shown, hidden
};

bool Numbers(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

}  // namespace

bool ScreenUnderstands(EscapeParser::Event event, const EscapeParser& parser) {
  for (const ScreenSequence& s : kScreenSequences) {
    if (s.kind != event || s.final != static_cast<char>(parser.Final())) continue;
    std::string_view body = parser.Body();
    if (s.marker != 0) {
      if (body.empty() || body.front() != s.marker) continue;
      body.remove_prefix(1);
    }
    const bool fits = event == kEscape ? body.empty()
                      : s.exact.empty() ? Numbers(body)
                                        : body == s.exact;
    if (fits) return true;
  }
  return false;
}

std::uint8_t PcAttribute(int fg, int bg, bool blink) {
  if (fg >= 16 && fg <= 31) {
    fg -= 16;
    blink = true;
  }
  return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

ScreenCells::ScreenCells() = default;

std::uint8_t ScreenCells::CurrentAttribute() const {
  int fg = kPcOfAnsi[fg_ & 7];
  int bg = kPcOfAnsi[bg_ & 7];
  // Reverse swaps the two colours; bold still brightens whatever ends up in front.
  if (reverse_) std::swap(fg, bg);
  return PcAttribute(fg + (bold_ ? 8 : 0), bg, blink_);
}

const Cell& ScreenCells::At(int row, int col) const {
  return cells_[Index(std::clamp(row, 1, kRows), std::clamp(col, 1, kCols))];
}

Cell& ScreenCells::At(int row, int col) {
  return cells_[Index(std::clamp(row, 1, kRows), std::clamp(col, 1, kCols))];
}

std::string ScreenCells::RowText(int row) const { return Text(row, 1, kCols); }

std::string ScreenCells::Text(int row, int col, int length) const {
  row = std::clamp(row, 1, kRows);
  col = std::clamp(col, 1, kCols);
  length = std::clamp(length, 0, kCols - col + 1);
  std::string text;
  text.reserve(static_cast<std::size_t>(length));
  for (int c = col; c < col + length; ++c) text.push_back(static_cast<char>(At(row, c).ch));
  return text;
}

namespace {

// The attribute in full, from a reset, so that nothing the terminal had set
// before (reverse, blink, bold) survives into the run.
void AppendSgr(std::string& out, std::uint8_t attr) {
  out += "\x1b[0";
  if ((attr & 0x08) != 0) out += ";1";
  if ((attr & 0x80) != 0) out += ";5";
  out += ";3";
  out += static_cast<char>('0' + kPcOfAnsi[attr & 0x07]);
  out += ";4";
  out += static_cast<char>('0' + kPcOfAnsi[(attr >> 4) & 0x07]);
  out += 'm';
}

void AppendCursorTo(std::string& out, int row, int col) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

bool ShownAsGlyph(unsigned char c) {
  return c != 0x00 && c != 0x07 && c != 0x08 && c != 0x09 && c != 0x0A && c != 0x0D && c != kEsc;
}

}  // namespace

std::string ScreenCells::Repaint(int lastRow) const {
  lastRow = std::clamp(lastRow, 0, kRows);
  std::string out;
  out.reserve(static_cast<std::size_t>(lastRow) * (kCols + 16));
  int attr = -1;  // none sent yet
  const auto colour = [&](std::uint8_t wanted) {
    if (attr != wanted) AppendSgr(out, wanted);
    attr = wanted;
  };
  for (int row = 1; row <= lastRow; ++row) {
    AppendCursorTo(out, row, 1);
    // The blanks that end the row in the last cell's colour go as one erase.
    int end = kCols;
    const std::uint8_t tailAttr = At(row, kCols).attr;
    while (end >= 1 && At(row, end).ch == ' ' && At(row, end).attr == tailAttr) --end;
    for (int col = 1; col <= end; ++col) {
      const Cell& cell = At(row, col);
      colour(cell.attr);
      out += static_cast<char>(ShownAsGlyph(cell.ch) ? cell.ch : ' ');
    }
    if (end < kCols) {
      colour(tailAttr);
      out += "\x1b[K";
    }
  }
  AppendCursorTo(out, row_, col_);
  colour(CurrentAttribute());
  return out;
}

void ScreenCells::Feed(std::string_view bytes) {
  using Event = EscapeParser::Event;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    const Event event = parser_.Feed(c);
    switch (event) {
      case Event::kPrint: Print(c); break;
      case Event::kExecute:
        // Every other C0 byte is a glyph, and a glyph cannot be part of a
        // sequence: what was collected is dropped.
        if (!Control(c)) {
          parser_.Reset();
          Print(c);
        }
        break;
      case Event::kEscDispatch:
        if (ScreenUnderstands(event, parser_)) DispatchEscape(parser_.Final());
        break;
      case Event::kCsiDispatch:
        if (ScreenUnderstands(event, parser_)) DispatchCsi();
        break;
      default: break;
    }
  }
}

// The controls a terminal acts on even in the middle of an escape sequence.
bool ScreenCells::Control(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x07:
      return true;
    case 0x08:
      if (col_ > 1) --col_;
      pendingWrap_ = false;
      return true;
    case 0x09:
      // At the last column there is no further stop; the pending wrap stays.
      if (col_ < kCols) {
        col_ = std::min(kCols, (col_ - 1) / kTabWidth * kTabWidth + kTabWidth + 1);
        pendingWrap_ = false;
      }
      return true;
    case 0x0A:
      LineFeed();
      return true;
    case 0x0D:
      col_ = 1;
      pendingWrap_ = false;
      return true;
    default:
      return false;
  }
}

void ScreenCells::Print(unsigned char c) {
  if (pendingWrap_) {
    col_ = 1;
    LineFeed();
  }
  At(row_, col_) = Cell{c, CurrentAttribute()};
  if (col_ == kCols) {
    pendingWrap_ = true;
  } else {
    ++col_;
  }
}

// Only the region's bottom row scrolls; below the region the cursor stops at
// the last screen row, as on a VT100.
void ScreenCells::LineFeed() {
  pendingWrap_ = false;
  if (row_ == bottom_) {
    ScrollUp();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void ScreenCells::ScrollUp() {
  const auto first = cells_.begin() + Index(top_, 1);
  const auto end = cells_.begin() + Index(bottom_, 1) + kCols;
  std::copy(first + kCols, end, first);
  Fill(Index(bottom_, 1), Index(bottom_, kCols));
}

void ScreenCells::Fill(int first, int last) {
  const Cell blank{' ', CurrentAttribute()};
  std::fill(cells_.begin() + first, cells_.begin() + last + 1, blank);
}

void ScreenCells::MoveTo(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  pendingWrap_ = false;
}

void ScreenCells::DispatchEscape(unsigned char final) {
  if (final == '7') {
    savedRow_ = row_;
    savedCol_ = col_;
  } else if (final == '8') {
    MoveTo(savedRow_, savedCol_);
  }
}

void ScreenCells::DispatchCsi() {
  const auto final = parser_.Final();
  std::string_view body = parser_.Body();
  const bool marked = !body.empty() && body.front() == '?';
  if (marked) body.remove_prefix(1);
  // Only digits and semicolons are left: ScreenUnderstands saw to that.
  std::array<int, EscapeParser::kLongestBody + 1> values{};
  std::size_t count = 1;
  for (const char ch : body) {
    if (ch == ';') {
      ++count;
    } else {
      int& v = values[count - 1];
      v = std::min(kMaxParameter, v * 10 + (ch - '0'));
    }
  }
  const std::span<const int> params(values.data(), count);
  const int p0 = params[0];
  const int p1 = count > 1 ? params[1] : 0;

  if (marked) {  // ? 25 h or l
    cursorVisible_ = final == 'h';
    return;
  }

  // Vertical moves stop at the scroll margins when they start inside the region.
  const int upLimit = row_ >= top_ ? top_ : 1;
  const int downLimit = row_ <= bottom_ ? bottom_ : kRows;
  const int n = OrDefault(p0, 1);
  switch (final) {
    case 'H':
    case 'f': MoveTo(OrDefault(p0, 1), OrDefault(p1, 1)); break;
    case 'A': MoveTo(std::max(upLimit, row_ - n), col_); break;
    case 'B': MoveTo(std::min(downLimit, row_ + n), col_); break;
    case 'C': MoveTo(row_, col_ + n); break;
    case 'D': MoveTo(row_, col_ - n); break;
    case 'm': SelectGraphic(params); break;
    case 'J': EraseDisplay(p0); break;
    case 'K': EraseLine(p0); break;
    case 's':
      savedRow_ = row_;
      savedCol_ = col_;
      break;
    case 'u': MoveTo(savedRow_, savedCol_); break;
    case 'r': SetScrollRegion(OrDefault(p0, 1), OrDefault(p1, kRows)); break;
    default: break;
  }
}

void ScreenCells::SelectGraphic(std::span<const int> params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p >= 30 && p <= 37) {
      fg_ = p - 30;
    } else if (p >= 40 && p <= 47) {
      bg_ = p - 40;
    } else if (p == 38 || p == 48) {
      // Extended colours cannot be shown; skip their arguments so that they
      // are not taken for attributes of their own.
      const int kind = i + 1 < params.size() ? params[i + 1] : 0;
      const std::size_t arguments = kind == 5 ? 2 : kind == 2 ? 4 : params.size();
      i += arguments;
    } else {
      switch (p) {
        case 0:
          fg_ = 7;
          bg_ = 0;
          bold_ = blink_ = reverse_ = false;
          break;
        case 1: bold_ = true; break;
        case 5: blink_ = true; break;
        case 7: reverse_ = true; break;
        case 22: bold_ = false; break;
        case 25: blink_ = false; break;
        case 27: reverse_ = false; break;
        case 39: fg_ = 7; break;
        case 49: bg_ = 0; break;
        default: break;
      }
    }
  }
}

void ScreenCells::SetScrollRegion(int top, int bottom) {
  bottom = std::min(bottom, kRows);
  if (top >= bottom) return;  // a VT100 ignores a region of fewer than two rows
  top_ = top;
  bottom_ = bottom;
  MoveTo(1, 1);
}

void ScreenCells::EraseDisplay(int mode) {
  const int cursor = Index(row_, col_);
  switch (mode) {
    case 0: Fill(cursor, kRows * kCols - 1); break;
    case 1: Fill(0, cursor); break;
    case 2: Fill(0, kRows * kCols - 1); break;
    default: break;
  }
}

void ScreenCells::EraseLine(int mode) {
  const int cursor = Index(row_, col_);
  switch (mode) {
    case 0: Fill(cursor, Index(row_, kCols)); break;
    case 1: Fill(Index(row_, 1), cursor); break;
    case 2: Fill(Index(row_, 1), Index(row_, kCols)); break;
    default: break;
  }
}

}  // namespace zandor
