#include "platform/telnet.hpp"

namespace zandor {
namespace {

using namespace telnet;

std::string Command(unsigned char verb, unsigned char option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// What the door is willing to do itself, and to let the client do.
bool WeSupport(unsigned char option) {
  return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}
bool TheySupport(unsigned char option) { return option == kBinary || option == kSuppressGoAhead; }

}  // namespace

std::string TelnetCodec::Greeting() {
  std::string out;
  for (unsigned char option : {kEcho, kSuppressGoAhead, kBinary}) {
    ours_[option] = State::kAsked;
    out += Command(kWill, option);
  }
  for (unsigned char option : {kSuppressGoAhead, kBinary}) {
    theirs_[option] = State::kAsked;
    out += Command(kDo, option);
  }
  return out;
}

// Answers only what changes a state, and refuses an option once, so two
// sides can never loop on each other's acknowledgements or refusals.
void TelnetCodec::Negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  const bool enable = verb == kWill || verb == kDo;
  const bool aboutUs = verb == kDo || verb == kDont;
  State& state = aboutUs ? ours_[option] : theirs_[option];
  bool& refused = aboutUs ? refusedOurs_[option] : refusedTheirs_[option];
  const bool supported = aboutUs ? WeSupport(option) : TheySupport(option);
  const unsigned char yes = aboutUs ? kWill : kDo;
  const unsigned char no = aboutUs ? kWont : kDont;
  if (enable) {
    if (state == State::kYes) return;
    if (!supported) {
      if (!refused) replies += Command(no, option);
      refused = true;
      return;
    }
    if (state == State::kNo) replies += Command(yes, option);
    state = State::kYes;
  } else {
    if (state == State::kYes) replies += Command(no, option);
    state = State::kNo;
  }
}

std::string TelnetCodec::Decode(std::string_view bytes, std::int64_t nowMs,
                                std::string& replies) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) Byte(static_cast<unsigned char>(ch), nowMs, out, replies);
  return out;
}

void TelnetCodec::Byte(unsigned char c, std::int64_t nowMs, std::string& out,
                       std::string& replies) {
  switch (parse_) {
    case Parse::kData:
      if (c == kIac) {
        parse_ = Parse::kIac;
      } else {
        out += static_cast<char>(c);
      }
      return;
    case Parse::kIac:
      if (c == kIac) {  // a doubled 0xFF is one data byte
        out += static_cast<char>(c);
        parse_ = Parse::kData;
      } else if (c >= kWill && c <= kDont) {
        verb_ = c;
        parse_ = Parse::kOption;
      } else if (c == kSb) {
        parse_ = Parse::kSub;
        subStartMs_ = nowMs;
        subLength_ = 0;
      } else {
        // NOP, go-ahead, break and the rest carry nothing for the door; a
        // byte that is no command at all is dropped with its IAC.
        parse_ = Parse::kData;
      }
      return;
    case Parse::kOption:
      Negotiate(verb_, c, replies);
      parse_ = Parse::kData;
      return;
    case Parse::kSub:
    case Parse::kSubIac:
      break;
  }
  // Inside a subnegotiation. One that never ends is not one: what follows
  // its limits is the caller's again (an IAC already begun is let finish).
  if (parse_ == Parse::kSub) {
    if (nowMs - subStartMs_ >= kSubnegotiationMs || subLength_ >= kSubnegotiationLimit) {
      parse_ = Parse::kData;
      Byte(c, nowMs, out, replies);
      return;
    }
    ++subLength_;
    if (c == kIac) parse_ = Parse::kSubIac;
    return;
  }
  if (c == kSe) {
    parse_ = Parse::kData;
  } else if (c == kIac) {  // a doubled 0xFF inside it
    parse_ = Parse::kSub;
  } else {
    // Any other command cuts the subnegotiation short and counts as itself.
    parse_ = Parse::kIac;
    Byte(c, nowMs, out, replies);
  }
}

std::string TelnetCodec::Encode(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size() + 8);
  const bool binary = SendsBinary();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    out += static_cast<char>(c);
    if (c == kIac) out += static_cast<char>(kIac);
    if (c == '\r' && !binary && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) out += '\0';
  }
  return out;
}

}  // namespace zandor
