#include "record/number_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/errors.hpp"

namespace zandor {
namespace {

struct NumberCase {
  const char* text;
  long expected;
};

TEST(NumberOfText, ReadsTheLeadingNumberAndRoundsHalvesToEven) {
  const NumberCase cases[] = {
      {" 2400 BAUD", 2400}, {"BAUD 2400", 0},  {"", 0},        {"2.5", 2},     {"3.5", 4},
      {"-2.5", -2},         {"1 2", 12},       {"\t7\n", 7},   {"-15", -15},   {"+8", 8},
      {"0.5", 0},           {"1.5", 2},        {"2.49", 2},    {"1.2.3", 1},   {"12-3", 12},
      {"- 4", -4},          {"32767", 32767},  {"-32768", -32768}, {".", 0},    {"5E3", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Int16OfText(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(NumberOfText, ValueOutsideTheFieldIsOverflow) {
  for (const char* text : {"32768", "-32769", "32767.5", "99999999999999999999"}) {
    try {
      Int16OfText(text);
      ADD_FAILURE() << text << " should overflow";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code, err::kOverflow) << text;
    }
  }
  EXPECT_EQ(Int32OfText("32768"), 32768);
  EXPECT_EQ(Int32OfText("-2147483648"), INT32_MIN);
  EXPECT_THROW(Int32OfText("2147483648"), DoorError);
}

TEST(Saturate16, StopsAtTheEdgesOfTheField) {
  const std::pair<std::int64_t, std::int16_t> cases[] = {
      {0, 0},           {-5, -5},         {32767, 32767},        {32768, 32767},
      {-32768, -32768}, {-32769, -32768}, {std::int64_t{1} << 40, 32767}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Saturate16(value), expected) << value;
  }
}

TEST(TextOfNumber, PlainDigitsWithMinus) {
  EXPECT_EQ(TextOfNumber(0), "0");
  EXPECT_EQ(TextOfNumber(-45), "-45");
  EXPECT_EQ(TextOfNumber(2147483647), "2147483647");
}

TEST(TrimBlanks, RemovesBlanksButKeepsTabs) {
  EXPECT_EQ(TrimBlanks("  John Q  "), "John Q");
  EXPECT_EQ(TrimBlanks("\tx\t "), "\tx\t");
  EXPECT_EQ(TrimBlanks("   "), "");
}

}  // namespace
}  // namespace zandor
