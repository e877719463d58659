// The game's pseudo-random generator: a 24-bit linear congruential state,
// reproduced to the bit so that a seed gives the same deck on every machine.
#pragma once

#include <cstdint>

namespace zandor {

struct RandomState {
  // Start-up value of the state (hex 050000).
  std::uint32_t s = 0x050000;
};

// Advances the state; the result is state / 2^24 in single precision, 0 <= r < 1.
float RandomNext(RandomState& random);

// Bits 8..23 of the state become the XOR of the two upper 16-bit words of the
// little-endian IEEE-754 bytes of t; bits 0..7 keep their value.
void RandomSeed(RandomState& random, double t);

}  // namespace zandor
