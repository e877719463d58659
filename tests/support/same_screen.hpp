// Two screens compared cell by cell, character and colours, with the first
// cell that differs named in the failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/screen_cells.hpp"

namespace zandor::support {

inline ::testing::AssertionResult SameRows(const ScreenCells& want, const ScreenCells& got,
                                           int firstRow = 1, int lastRow = 23) {
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int col = 1; col <= ScreenCells::kCols; ++col) {
      const Cell& w = want.At(row, col);
      const Cell& g = got.At(row, col);
      if (w == g) continue;
      char where[96];
      std::snprintf(where, sizeof where, "row %d col %d: want '%c' attr %02x, got '%c' attr %02x",
                    row, col, w.ch, w.attr, g.ch, g.attr);
      return ::testing::AssertionFailure() << where << "\nwant row: " << want.RowText(row)
                                           << "\ngot row:  " << got.RowText(row);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zandor::support
