// A whole call from a terminal that shows UTF-8, beside the same call from a
// code page 437 one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/screens/game.hpp"
#include "platform/cp437.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::TempDir;

struct Call {
  std::string sent;
  bool utf8 = false;
  ScreenCells screen;
};

// One hand played and the day left, from a terminal that shows what it
// shows and answers cursor requests accordingly.
Call PlayOneHand(FakeLink::Shows shows, const std::string& switches) {
  TempDir dir;
  std::filesystem::copy(ZANDOR_ASSETS_DIR, ".", std::filesystem::copy_options::recursive);
  // The day's first deck as another caller dealt it: hand 1 pays 16 to 1.
  std::filesystem::copy_file(std::string(ZANDOR_FIXTURES_DIR) + "/game/call/deck12.1",
                             "deck12.1");
  TempDir::Write("DOOR.SYS",
                 files::JoinLines({"COM1:", "38400", "8", "2", "115200", "Y", "N", "N", "N",
                                   "JOHN Q PUBLIC", "SPRINGFIELD", "", "", "", "100", "42",
                                   "03-11-94", "2700", "45", "GR", "23", "N", "1", "1",
                                   "12-31-99", "7", "Z", "0", "0", "0", "9999"}));
  TempDir::Write("door.cfg", files::JoinLines({"DOOR.SYS", "BBS", "Sam", "Sysop", "", "", "1",
                                               "100"}));
  FakePlatform fake;  // the 12th
  fake.link.ReadAsTerminal();
  fake.link.AnswerCursorRequestsAs(shows);
  fake.link.TypeAfter(5000, "n");     // no instructions
  fake.link.TypeAfter(2000, "12");    // today
  fake.link.TypeAfter(500, "5\r");    // hand 1
  fake.link.TypeAfter(1000, "\r");    // the pause
  fake.link.TypeAfter(1000, "q\r");   // quit at hand 2
  fake.link.TypeAfter(1000, "n");     // no other day
  fake.link.TypeAfter(1000, "n");     // no top ten
  Door door(fake.platform, "door.cfg" + switches);
  EXPECT_EQ(door.Run(), 0);
  EXPECT_EQ(door.game.state.monthTotal, 180);
  return {fake.link.SentText(), fake.link.CallerUtf8(), fake.link.TerminalScreen()};
}

// The bytes without the character-set probe: from its saved cursor to the
// second restore.
std::string WithoutProbe(const std::string& sent) {
  const auto start = sent.find("\x1b" "7\x1b[6n");
  if (start == std::string::npos) return sent;
  const auto end = sent.find("\x1b" "8", sent.find("\x1b" "8", start) + 2);
  return sent.substr(0, start) + sent.substr(end + 2);
}

// What a UTF-8 terminal was sent, as the code page 437 bytes with the glyphs
// it shows; a byte of no character stays as it is.
std::string Cp437OfUtf8(std::string_view sent) {
  std::string bytes;
  while (!sent.empty()) {
    const Utf8Character ch = DecodeUtf8Character(sent);
    const std::size_t length = ch.length == 0 ? sent.size() : ch.length;
    if (ch.cp == Utf8Character::kNoCharacter || ch.length == 0) {
      bytes += sent.substr(0, length);
    } else if (ch.cp < 0x80) {
      bytes += static_cast<char>(ch.cp);
    } else {
      bytes += static_cast<char>(Cp437OfGlyph(ch.cp));
    }
    sent.remove_prefix(length);
  }
  return bytes;
}

TEST(Utf8Caller, SeesWhatACodePage437CallerSeesWhileThatOneGetsTheBytesOfOld) {
  const Call utf8 = PlayOneHand(FakeLink::Shows::kUtf8, "");
  const Call cp437 = PlayOneHand(FakeLink::Shows::kCp437, "");
  const Call forced = PlayOneHand(FakeLink::Shows::kCp437, " /CP437");
  EXPECT_TRUE(utf8.utf8);
  EXPECT_FALSE(cp437.utf8);
  EXPECT_FALSE(forced.utf8);

  // The code page 437 terminal was asked one more thing, and got every
  // other byte exactly as a door that never asks sends it.
  EXPECT_NE(cp437.sent, forced.sent);
  EXPECT_EQ(WithoutProbe(cp437.sent), forced.sent);
  EXPECT_EQ(forced.sent.find("\x1b" "7\x1b[6n"), std::string::npos);

  // The UTF-8 terminal got the same text, every glyph as UTF-8: read back,
  // it is those bytes, and no byte went out raw that such a terminal would
  // take for a control or for part of a character.
  const std::string afterProbe = WithoutProbe(utf8.sent);
  EXPECT_EQ(Cp437OfUtf8(afterProbe), forced.sent);
  const std::string controls("\r\n\b\a\t\f\x1b\0", 8);
  for (std::size_t i = 0; i < afterProbe.size(); ++i) {
    const auto b = static_cast<unsigned char>(afterProbe[i]);
    if (b < 0x20) {
      ASSERT_NE(controls.find(static_cast<char>(b)), std::string::npos) << "byte " << i;
    }
  }
  for (const char* glyph : {"\u2665", "\u2666", "\u2663", "\u2660", "\u2550"}) {
    const std::string cp437Byte = Cp437OfUtf8(glyph);
    if (forced.sent.find(cp437Byte) != std::string::npos) {
      EXPECT_NE(afterProbe.find(glyph), std::string::npos) << glyph;
    }
  }
  EXPECT_NE(afterProbe.find("\u2665"), std::string::npos);  // the hand has a heart

  // And both screens end the call alike, cell for cell.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(utf8.screen.RowText(row), cp437.screen.RowText(row)) << "row " << row;
  }
}

}  // namespace
}  // namespace zandor
