// The league's deal: every board of a league that holds the month packet
// deals a day's decks from the league seed and the date alone, so the same
// day and deck number give the same cards on every machine.
#pragma once

#include <array>
#include <cstdint>

#include "league/packet.hpp"

namespace zandor::league {

inline constexpr int kDealCards = 52;

// Card codes 1..52 in deal order. A Fisher-Yates shuffle, from the last
// position down, draws each position j uniformly from 0..i with rejection
// sampling on 32-bit big-endian words of SHA-256 blocks:
//   block n = SHA-256(seed (32 bytes) || "yyyy-mm-dd" || ":" || deck in
//   decimal || ":" || n as 4 bytes big-endian), n = 0, 1, ...
std::array<std::int16_t, kDealCards> LeagueDeal(const Seed& seed, int year, int month, int day,
                                                int deck);

// 32 bytes from the kernel's random source (getrandom): a new month's seed.
Seed NewSeed();

}  // namespace zandor::league
