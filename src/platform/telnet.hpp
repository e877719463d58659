// Telnet for a caller whose client talks to the door's own socket.
//
// The door wants character mode: it echoes the keys itself (WILL ECHO) and
// never sends go-ahead (WILL SUPPRESS-GO-AHEAD), and it asks for binary both
// ways so code page 437 passes untouched. Without this a telnet client stays
// in line mode and the caller's keys arrive only at Enter. The codec is pure:
// bytes in, bytes out, so every negotiation can be tested without a socket.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zandor {

namespace telnet {
inline constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                               kSb = 250, kSe = 240;
inline constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetCodec {
 public:
  // What the door sends first: its offers and requests.
  std::string Greeting();

  // The caller's bytes with commands and subnegotiations taken out. Answers
  // the negotiation needs are appended to replies, to be sent as they are.
  std::string Decode(std::string_view bytes, std::string& replies);

  // The door's bytes ready for the wire: 0xFF doubled, and CR made CR NUL
  // where the client has not agreed to binary.
  std::string Encode(std::string_view bytes) const;

  bool SendsBinary() const { return ours_[telnet::kBinary] == State::kYes; }
  bool ReceivesBinary() const { return theirs_[telnet::kBinary] == State::kYes; }
  bool Echoes() const { return ours_[telnet::kEcho] == State::kYes; }

 private:
  enum class State : std::uint8_t { kNo, kAsked, kYes };
  enum class Parse : std::uint8_t { kData, kIac, kOption, kSub, kSubIac };

  void Negotiate(unsigned char verb, unsigned char option, std::string& replies);

  // Options on the door's side (WILL/WONT) and on the client's (DO/DONT).
  std::array<State, 256> ours_{};
  std::array<State, 256> theirs_{};
  Parse parse_ = Parse::kData;
  unsigned char verb_ = 0;
};

}  // namespace zandor
