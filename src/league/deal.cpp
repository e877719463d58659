#include "league/deal.hpp"

#include <sodium.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zandor::league {

namespace {

class Words {
 public:
  Words(const Seed& seed, const std::string& label) : seed_(seed), label_(label) {}
  std::uint32_t Next() {
    if (at_ == block_.size()) Refill();
    const std::uint32_t word = (std::uint32_t{block_[at_]} << 24) |
                               (std::uint32_t{block_[at_ + 1]} << 16) |
                               (std::uint32_t{block_[at_ + 2]} << 8) | block_[at_ + 3];
    at_ += 4;
    return word;
  }

 private:
  void Refill() {
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, seed_.data(), seed_.size());
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(label_.data()),
                              label_.size());
    const unsigned char counter[4] = {
        static_cast<unsigned char>(counter_ >> 24), static_cast<unsigned char>(counter_ >> 16),
        static_cast<unsigned char>(counter_ >> 8), static_cast<unsigned char>(counter_)};
    crypto_hash_sha256_update(&state, counter, sizeof counter);
    crypto_hash_sha256_final(&state, block_.data());
    ++counter_;
    at_ = 0;
  }

  const Seed& seed_;
  std::string label_;
  std::array<unsigned char, crypto_hash_sha256_BYTES> block_{};
  std::size_t at_ = crypto_hash_sha256_BYTES;
  std::uint32_t counter_ = 0;
};

}  // namespace

std::array<std::int16_t, kDealCards> LeagueDeal(const Seed& seed, int year, int month, int day,
                                                int deck) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
  Words words(seed, std::string(date) + ":" + std::to_string(deck) + ":");
  std::array<std::int16_t, kDealCards> codes{};
  for (int i = 0; i < kDealCards; ++i) codes[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + 1);
  for (std::uint32_t i = kDealCards - 1; i > 0; --i) {
    const std::uint32_t range = i + 1;
    // The words at or above the last whole multiple of range would favour
    // the low positions: drawn again.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % range + 1) % range;
    std::uint32_t word = words.Next();
    while (word > limit) word = words.Next();
    std::swap(codes[i], codes[word % range]);
  }
  return codes;
}

Seed NewSeed() {
  Seed seed{};
  std::size_t got = 0;
  while (got < seed.size()) {
    const ssize_t n = getrandom(seed.data() + got, seed.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    got += static_cast<std::size_t>(n);
  }
  return seed;
}

}  // namespace zandor::league
