#include "game/rules/random.hpp"

#include <bit>

namespace zandor {

namespace {

constexpr std::uint64_t kMultiplier = 0xFD43FD;
constexpr std::uint64_t kIncrement = 0xC39EC3;
constexpr std::uint32_t kModulusMask = 0xFFFFFF;  // mod 2^24
constexpr float kModulus = 16777216.0f;

}  // namespace

float RandomNext(RandomState& random) {
  random.s = static_cast<std::uint32_t>((random.s * kMultiplier + kIncrement) & kModulusMask);
  // Below 2^24, so exact in a float.
  return static_cast<float>(random.s) / kModulus;
}

void RandomSeed(RandomState& random, double t) {
  const auto bits = std::bit_cast<std::uint64_t>(t);
  // The value's bits are the same whatever the byte order; bytes 4-5 and 6-7
  // of the little-endian layout are bits 32..47 and 48..63.
  const auto word2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  const auto word3 = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  random.s = ((word2 ^ word3) << 8) | (random.s & 0xFF);
}

}  // namespace zandor
