// 8 x 8 character shapes for block letters on the local screen.
#pragma once

#include <array>
#include <cstdint>

namespace zandor {

// Row 0 first; bit 7 of a row is its leftmost dot. Codes 0..127; anything
// else, and codes without a shape, are blank.
const std::array<std::uint8_t, 8>& Glyph8x8(unsigned char code);

}  // namespace zandor
