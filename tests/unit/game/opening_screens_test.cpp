// The opening screens as shipped: every terminal must show them alike, and
// the "Press ENTER" row below them must stay free.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/screen_cells.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

TEST(OpeningScreens, EachFitsAboveThePromptRowAndIsItsOwnPicture) {
  std::set<std::string> pictures;
  for (int d = 0; d <= 9; ++d) {
    const std::string name = "open" + std::to_string(d) + ".ans";
    SCOPED_TRACE(name);
    const std::string bytes = support::TempDir::Read(std::string(ZANDOR_ASSETS_DIR) + "/" + name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find('\x1a'),
              std::string::npos);  // some terminals stop there
    EXPECT_EQ(bytes.find('\x07'), std::string::npos);
    EXPECT_TRUE(bytes.starts_with("\x1b[0m\x1b[2J"));
    EXPECT_TRUE(bytes.ends_with("\x1b[0m"));

    ScreenCells screen;
    screen.Feed(bytes);
    int inked = 0;
    std::string picture;
    for (int row = 1; row <= ScreenCells::kRows; ++row) {
      picture += screen.RowText(row);
      for (int col = 1; col <= ScreenCells::kCols; ++col) {
        const bool blank = screen.At(row, col) == Cell{};
        if (!blank) ++inked;
        // Column 80 makes some terminals wrap early; row 23 holds the prompt.
        if (col == ScreenCells::kCols || row >= 23) {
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
