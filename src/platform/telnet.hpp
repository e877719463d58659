// Telnet for a caller whose client talks to the door's own socket.
//
// The door wants character mode: it echoes the keys itself (WILL ECHO) and
// never sends go-ahead (WILL SUPPRESS-GO-AHEAD), and it asks for binary both
// ways so code page 437 passes untouched. Without this a telnet client stays
// in line mode and the caller's keys arrive only at Enter. The codec is pure:
// bytes and the time they were read in, bytes out, so every negotiation can
// be tested without a socket or a clock.
//
// Nothing a client sends may leave the door deaf: a subnegotiation whose
// IAC SE never comes ends after kSubnegotiationLimit bytes or
// kSubnegotiationMs, and the caller's bytes count again from there; an
// option is answered once for each change of its state, so no client can
// keep the door answering; a command the protocol does not know is dropped,
// never typed.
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

  static constexpr std::size_t kSubnegotiationLimit = 512;
  static constexpr std::int64_t kSubnegotiationMs = 1000;

  // The caller's bytes, read at monotonic time nowMs, with commands and
  // subnegotiations taken out. Answers the negotiation needs are appended to
  // replies, to be sent as they are.
  std::string Decode(std::string_view bytes, std::int64_t nowMs, std::string& replies);

  // The door's bytes ready for the wire: 0xFF doubled, and CR made CR NUL
  // where the client has not agreed to binary.
  std::string Encode(std::string_view bytes) const;

  bool SendsBinary() const { return ours_[telnet::kBinary] == State::kYes; }
  bool ReceivesBinary() const { return theirs_[telnet::kBinary] == State::kYes; }
  bool Echoes() const { return ours_[telnet::kEcho] == State::kYes; }

 private:
  enum class State : std::uint8_t { kNo, kAsked, kYes };
  enum class Parse : std::uint8_t { kData, kIac, kOption, kSub, kSubIac };

  void Byte(unsigned char c, std::int64_t nowMs, std::string& out, std::string& replies);
  void Negotiate(unsigned char verb, unsigned char option, std::string& replies);

  // Options on the door's side (WILL/WONT) and on the client's (DO/DONT),
  // and those already refused: a refusal is not repeated.
  std::array<State, 256> ours_{};
  std::array<State, 256> theirs_{};
  std::array<bool, 256> refusedOurs_{};
  std::array<bool, 256> refusedTheirs_{};
  Parse parse_ = Parse::kData;
  unsigned char verb_ = 0;
  std::int64_t subStartMs_ = 0;
  std::size_t subLength_ = 0;
};

}  // namespace zandor
