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

// Answers only what changes a state, so two sides can never loop on each
// other's acknowledgements.
void TelnetCodec::Negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  const bool enable = verb == kWill || verb == kDo;
  const bool aboutUs = verb == kDo || verb == kDont;
  State& state = aboutUs ? ours_[option] : theirs_[option];
  const bool supported = aboutUs ? WeSupport(option) : TheySupport(option);
  const unsigned char yes = aboutUs ? kWill : kDo;
  const unsigned char no = aboutUs ? kWont : kDont;
  if (enable) {
    if (state == State::kYes) return;
    if (!supported) {
      replies += Command(no, option);
      return;
    }
    if (state == State::kNo) replies += Command(yes, option);
    state = State::kYes;
  } else {
    if (state == State::kYes) replies += Command(no, option);
    state = State::kNo;
  }
}

std::string TelnetCodec::Decode(std::string_view bytes, std::string& replies) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (parse_) {
      case Parse::kData:
        if (c == kIac) {
          parse_ = Parse::kIac;
          continue;
        }
        break;
      case Parse::kIac:
        if (c == kIac) {  // a doubled 0xFF is one data byte
          parse_ = Parse::kData;
          break;
        }
        if (c >= kWill && c <= kDont) {
          verb_ = c;
          parse_ = Parse::kOption;
        } else {
          parse_ = c == kSb ? Parse::kSub : Parse::kData;
        }
        continue;
      case Parse::kOption:
        Negotiate(verb_, c, replies);
        parse_ = Parse::kData;
        continue;
      case Parse::kSub:
        if (c == kIac) parse_ = Parse::kSubIac;
        continue;
      case Parse::kSubIac:
        parse_ = c == kSe ? Parse::kData : Parse::kSub;
        continue;
    }
    out += static_cast<char>(c);
  }
  return out;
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
