// The opening screens as shipped: every terminal must show them alike, and
// the rows below them must stay free for the instructions question (row 22),
// the "Press ENTER" line (row 23) and the sysop's status rows.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/screen_cells.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

constexpr int kFirstFreeRow = 22;

TEST(OpeningScreens, EachFitsAboveThePromptRowsAndIsItsOwnPicture) {
  const std::string start = "\x1b[0m\x1b[2J";
  // Something already on the free rows, so that any write there shows, a
  // blank in the default colour or an erasure as much as a visible glyph.
  const Cell mark{'#', PcAttribute(14, 1)};
  std::set<std::string> pictures;
  for (int d = 0; d <= 9; ++d) {
    const std::string name = "open" + std::to_string(d) + ".ans";
    SCOPED_TRACE(name);
    const std::string bytes = support::TempDir::Read(std::string(ZANDOR_ASSETS_DIR) + "/" + name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find('\x1a'),
              std::string::npos);  // some terminals stop there
    EXPECT_EQ(bytes.find('\x07'), std::string::npos);
    ASSERT_TRUE(bytes.starts_with(start));
    EXPECT_TRUE(bytes.ends_with("\x1b[0m"));

    ScreenCells screen;
    screen.Feed(start);
    for (int row = kFirstFreeRow; row <= ScreenCells::kRows; ++row) {
      for (int col = 1; col <= ScreenCells::kCols; ++col) screen.At(row, col) = mark;
    }
    screen.Feed(std::string_view(bytes).substr(start.size()));

    for (int row = kFirstFreeRow; row <= ScreenCells::kRows; ++row) {
      int written = 0;
      for (int col = 1; col <= ScreenCells::kCols; ++col) written += screen.At(row, col) != mark;
      EXPECT_EQ(written, 0) << "cells written on row " << row;
    }

    int inked = 0;
    std::string picture;
    for (int row = 1; row < kFirstFreeRow; ++row) {
      picture += screen.RowText(row);
      for (int col = 1; col <= ScreenCells::kCols; ++col) {
        const bool blank = screen.At(row, col) == Cell{};
        if (!blank) ++inked;
        // Column 80 makes some terminals wrap early.
        if (col == ScreenCells::kCols) {
          EXPECT_TRUE(blank) << row << ";" << col;
        }
      }
    }
    EXPECT_GT(inked, 400);  // a picture, not a line of text
    EXPECT_TRUE(pictures.insert(picture).second) << "same picture as another screen";
  }
}

}  // namespace
}  // namespace zandor
