// Numbers in the texts of drop files and configuration files, and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zandor {

// The value of a text: blanks, tabs and line feeds are skipped wherever they
// stand; then an optional sign and decimal digits with at most one decimal
// point, up to the first character that cannot continue the number. A text
// without a leading number is 0.
double ValueOfText(std::string_view text);

// Rounded to the nearest integer, halves to the even neighbour. A value
// outside the field's width throws DoorError 6 (Overflow).
std::int16_t Int16OfText(std::string_view text);
std::int32_t Int32OfText(std::string_view text);
std::int16_t RoundToInt16(double value);
std::int32_t RoundToInt32(double value);
// The nearest value a 16-bit field holds: sums of minutes that a sysop or a
// very long call pushes past it stop at its edge instead of wrapping.
std::int16_t Saturate16(std::int64_t value);

// Decimal digits, "-" first when negative, no blanks.
std::string TextOfNumber(long long value);

// Blanks (not tabs) removed from both ends.
std::string TrimBlanks(std::string_view text);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

}  // namespace zandor
