// The door's screen: the caller's rows above the sysop's two status rows,
// all of them as wide as a PC text screen. The local console scrolls only
// the caller's rows.
#pragma once

#include "platform/screen_cells.hpp"

namespace zandor {

inline constexpr int kOutputRows = 23;  // rows 1 to 23: what the caller sees
inline constexpr int kStatusRow = 24;   // the status area's first row
inline constexpr int kKeysRow = 25;     // its second row, the screen's last
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

static_assert(kScreenRows == ScreenCells::kRows && kScreenCols == ScreenCells::kCols);
static_assert(kStatusRow == kOutputRows + 1 && kKeysRow == kScreenRows);

}  // namespace zandor
