// Fuzz target: a league packet's body, signed with the league key as a
// board would sign it, then judged as each kind. Whatever is taken in must
// be written back byte for byte, so a packet cannot mean two things.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "league/packet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zandor::league;
  constexpr std::string_view kKey = "fuzzing the league's packets";
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string text = Signed(body, kKey);
  for (const Kind kind : {Kind::kMonth, Kind::kScores, Kind::kStandings}) {
    const Expect expect{kKey, "Zandor League", kind, {"anchor", "central"}, std::nullopt};
    const Judged judged = Judge(text, expect);
    if (judged.packet && Encode(*judged.packet, kKey) != text) std::abort();
    // The bytes as they came, unsigned: never taken in.
    if (Judge(body, expect).packet) std::abort();
  }
  return 0;
}
