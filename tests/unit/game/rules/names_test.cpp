#include "game/rules/names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zandor {
namespace {

TEST(NameCase, CapitalisesEachRunOfLetters) {
  const std::pair<const char*, const char*> cases[] = {
      {"ANNA O'HARA-LEE", "Anna O'Hara-Lee"}, {"MCDONALD", "Mcdonald"},
      {"FRED JONES III", "Fred Jones III"},   {"fred jones ii", "Fred Jones II"},
      {"ANN B SMITH IV", "Ann B Smith IV"},   {"JONES III", "Jones Iii"},  // one blank only
      {"R2D2 x\x82Y", "R2D2 X\x82Y"},         {"", ""},
  };
  for (const auto& [in, out] : cases) {
    std::string name = in;
    NameCase(name);
    EXPECT_EQ(name, out) << in;
  }
}

TEST(ShownName, TheTopTensCaseWithTheFieldsFillingKept) {
  const std::pair<const char*, const char*> cases[] = {
      {"SysOp", "Sysop"},
      {"ANNA LEE            ", "Anna Lee            "},
      {"FRED JONES III      ", "Fred Jones III      "},  // the numeral before the filling
      {"    ", "    "},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ShownName(in), out) << in;
}

TEST(PlayerName, ControlBytesBecomeBlanks) {
  EXPECT_EQ(PlayerName("EVIL\x1b[2J\aNAME"), "EVIL [2J NAME");
  EXPECT_EQ(PlayerName(std::string("A\0B\x7f\x80\xff", 6)), "A B \x80\xff");
  EXPECT_EQ(PlayerName("Ann O'Hara"), "Ann O'Hara");
}

}  // namespace
}  // namespace zandor
