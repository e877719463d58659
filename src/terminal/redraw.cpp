// A screen's cells as the bytes that paint them again: placed in runs of
// one colour where the screen knows ANSI, written from the top where not.
#include "terminal/redraw.hpp"

#include <algorithm>
#include <string>

#include "terminal/output.hpp"
#include "terminal/screen_geometry.hpp"

namespace zandor {

namespace {

// A terminal without ANSI can only be written from the top: a clear, then
// the rows down to the cursor, the cursor's own row up to the cursor.
std::string PlainRepaint(const ScreenCells& saved) {
  const int lastRow = std::clamp(saved.CursorRow(), 1, kOutputRows);
  std::string out = "\f";
  for (int row = 1; row < lastRow; ++row) {
    std::string text = saved.RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    out += text;
    // A full row has wrapped the cursor already.
    if (text.size() < kScreenCols) out += kCrLf;
  }
  out += saved.Text(lastRow, 1, saved.CursorCol() - 1);
  return out;
}

}  // namespace

void Redraw::RepaintCaller(const ScreenCells& saved) {
  // One write: the repaint leaves with the next wait like any other output.
  // saved may be the caller's copy itself, which the send then rebuilds.
  // The clear blanks the caller's whole screen in black, so every row is
  // painted again, the two below the door's rows too: they keep the colour
  // of the door's last clear, which a garbled line may have changed.
  if (caller_.ansi) {
    output_.SendToCaller("\x1b[0m\x1b[2J" + saved.Repaint(kScreenRows));
  } else {
    output_.SendToCaller(PlainRepaint(saved));
  }
}

void Redraw::RepaintCaller() { RepaintCaller(output_.CallerScreen()); }

void Redraw::RepaintLocal(const ScreenCells& saved) {
  if (!caller_.localDisplay) return;
  console_.Write(saved.Repaint(kOutputRows));
  console_.MoveCursor(output_.cursor().row, output_.cursor().col);
  console_.SetColour(15, 0);
}

}  // namespace zandor
