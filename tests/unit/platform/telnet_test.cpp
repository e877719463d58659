#include "platform/telnet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor {
namespace {

using namespace telnet;

std::string Cmd(unsigned char verb, unsigned char option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

constexpr unsigned char kNaws = 31, kTerminalType = 24, kLinemode = 34;

TEST(TelnetCodec, GreetingAsksForCharacterModeAndBinary) {
  TelnetCodec codec;
  EXPECT_EQ(codec.Greeting(), Cmd(kWill, kEcho) + Cmd(kWill, kSuppressGoAhead) +
                                  Cmd(kWill, kBinary) + Cmd(kDo, kSuppressGoAhead) +
                                  Cmd(kDo, kBinary));
}

// What a client says after the greeting, and what the door must answer.
struct Exchange {
  const char* what;
  std::string fromClient;
  std::string expectedReplies;
};

TEST(TelnetCodec, AnswersOnlyWhatChangesAnOption) {
  const Exchange cases[] = {
      {"acknowledgements of our offers", Cmd(kDo, kEcho) + Cmd(kDo, kBinary) + Cmd(kWill, kBinary),
       ""},
      {"window size and terminal type are refused", Cmd(kWill, kNaws) + Cmd(kWill, kTerminalType),
       Cmd(kDont, kNaws) + Cmd(kDont, kTerminalType)},
      {"linemode asked of the door is refused", Cmd(kDo, kLinemode), Cmd(kWont, kLinemode)},
      {"echo agreed, turned off, then asked off again",
       Cmd(kDo, kEcho) + Cmd(kDont, kEcho) + Cmd(kDont, kEcho), Cmd(kWont, kEcho)},
      {"a refusal of a request is not answered", Cmd(kWont, kBinary), ""},
      {"an option refused is not refused again",
       Cmd(kWill, kNaws) + Cmd(kDo, kLinemode) + Cmd(kWill, kNaws) + Cmd(kDo, kLinemode),
       Cmd(kDont, kNaws) + Cmd(kWont, kLinemode)},
  };
  for (const Exchange& c : cases) {
    TelnetCodec codec;
    codec.Greeting();
    std::string replies;
    EXPECT_EQ(codec.Decode(c.fromClient, 0, replies), "") << c.what;
    EXPECT_EQ(replies, c.expectedReplies) << c.what;
  }
}

TEST(TelnetCodec, AClientThatAsksFirstIsAnswered) {
  TelnetCodec codec;  // no greeting yet
  std::string replies;
  codec.Decode(Cmd(kDo, kBinary) + Cmd(kWill, kBinary) + Cmd(kDo, kEcho), 0, replies);
  EXPECT_EQ(replies, Cmd(kWill, kBinary) + Cmd(kDo, kBinary) + Cmd(kWill, kEcho));
  EXPECT_TRUE(codec.SendsBinary());
  EXPECT_TRUE(codec.ReceivesBinary());
  EXPECT_TRUE(codec.Echoes());
}

TEST(TelnetCodec, CommandsAndSubnegotiationsLeaveOnlyTheCallersKeys) {
  TelnetCodec codec;
  codec.Greeting();
  // Window size 80 x 255: the 255 inside the subnegotiation is doubled.
  const std::string naws = std::string{static_cast<char>(kIac), static_cast<char>(kSb),
                                       static_cast<char>(kNaws), 0, 80, 0,
                                       static_cast<char>(kIac), static_cast<char>(kIac),
                                       static_cast<char>(kIac), static_cast<char>(kSe)};
  const std::string nop = {static_cast<char>(kIac), static_cast<char>(241)};
  const std::string stream = "a" + naws + "b" + nop + "c" + Cmd(kDo, kEcho) + "\xff\xff" + "d";
  std::string replies;
  EXPECT_EQ(codec.Decode(stream, 0, replies), "abc\xff" "d");
  // The same bytes cut anywhere give the same keys.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    TelnetCodec split;
    split.Greeting();
    std::string r;
    std::string keys = split.Decode(stream.substr(0, cut), 0, r);
    keys += split.Decode(stream.substr(cut), 0, r);
    EXPECT_EQ(keys, "abc\xff" "d") << "cut at " << cut;
  }
}

// A client's bytes as they arrive (milliseconds, bytes), and the keys that
// must come out of them.
TEST(TelnetCodec, NoSubnegotiationOrBadCommandKeepsTheCallersKeysAway) {
  const std::string sb = {static_cast<char>(kIac), static_cast<char>(kSb)};
  const std::string se = {static_cast<char>(kIac), static_cast<char>(kSe)};
  const std::string type = sb + static_cast<char>(kTerminalType);
  struct Piece {
    std::int64_t ms;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::string keys;
    std::string replies = "";
  };
  const Case cases[] = {
      {"one that ends, in pieces",
       {{0, type + std::string(1, '\0') + "AN"}, {900, "SI" + se + "k"}}, "k"},
      {"one never ended: keys a second later count", {{0, type}, {400, "x"}, {1000, "y"}}, "y"},
      {"one never ended: keys after its 512 bytes count, read at once",
       {{0, type + std::string(511, 'a') + "ok"}}, "ok"},
      {"another command cuts it short and counts as itself",
       {{0, type + "x" + Cmd(kWill, kEcho) + "k"}}, "k", Cmd(kDont, kEcho)},
      {"an IAC before a byte that is no command", {{0, "\xff" "a" "b"}}, "b"},
      {"an end with no beginning, go-ahead and break", {{0, se + "\xff\xf9\xff\xf3" "c"}}, "c"},
  };
  for (const Case& c : cases) {
    TelnetCodec codec;
    codec.Greeting();
    std::string keys;
    std::string replies;
    for (const Piece& p : c.pieces) keys += codec.Decode(p.bytes, p.ms, replies);
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(replies, c.replies) << c.what;
  }
}

TEST(TelnetCodec, EncodeDoublesIacAndPadsCrUntilBinaryIsAgreed) {
  TelnetCodec codec;
  codec.Greeting();
  EXPECT_EQ(codec.Encode("x\xffy\r\nz\r"), std::string("x\xff\xffy\r\nz\r\0", 9));
  std::string replies;
  codec.Decode(Cmd(kDo, kBinary), 0, replies);
  EXPECT_EQ(codec.Encode("x\xffy\r\nz\r"), "x\xff\xffy\r\nz\r");
}

}  // namespace
}  // namespace zandor
