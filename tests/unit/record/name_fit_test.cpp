#include "record/name_fit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zandor {
namespace {

TEST(FitName, CutsToTheFieldAndBlanksControls) {
  struct Case {
    const char* what;
    std::string name;
    std::size_t width;
    std::string fitted;
  };
  const std::string twenty = "ANNA LEE-SMITHSONIAN";
  const Case cases[] = {
      {"short name as it is", "Ann O'Hara", kNameWidth, "Ann O'Hara"},
      {"exactly the field", twenty, kNameWidth, twenty},
      {"long name cut to the register's field", twenty + " OF THE GLEN", kNameWidth, twenty},
      {"200 bytes", std::string(200, 'X'), kNameWidth, std::string(20, 'X')},
      {"narrower field", twenty, 8, "ANNA LEE"},
      {"empty field", twenty, 0, ""},
      {"empty name", "", kNameWidth, ""},
      // UTF-8 bytes are code page 437 characters here, one column each:
      // "Zoë" is four bytes and four columns, and a cut may fall inside one.
      {"UTF-8 counts a column a byte", "Zo\xc3\xab", kNameWidth, "Zo\xc3\xab"},
      {"UTF-8 cut inside a character", "Zo\xc3\xab", 3, "Zo\xc3"},
      {"high bytes stay", "\x80\xff\xe9", kNameWidth, "\x80\xff\xe9"},
      // Control bytes never reach a terminal, and are blanked before the
      // cut counts, so a blank takes each one's column.
      {"escape sequence", "EVIL\x1b[2J\aNAME", kNameWidth, "EVIL [2J NAME"},
      {"line ends and delete", std::string("A\r\nB\x7f\0C", 7), kNameWidth, "A  B  C"},
      {"only controls", std::string(30, '\x1b'), kNameWidth, std::string(20, ' ')},
  };
  for (const Case& c : cases) {
    const std::string fitted = FitName(c.name, c.width);
    EXPECT_EQ(fitted, c.fitted) << c.what;
    EXPECT_LE(fitted.size(), c.width) << c.what;
  }
  EXPECT_EQ(WithoutControls("a\tb\x1b" "c" + std::string(100, 'd')), "a b c" + std::string(100, 'd'));
}

}  // namespace
}  // namespace zandor
