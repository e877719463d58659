#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/cp437.hpp"

namespace zandor {
namespace {

std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

// Every key the bytes give without waiting, then whatever a late look adds.
std::vector<std::string> KeysOf(KeyDecoder& decoder, std::int64_t nowMs) {
  std::vector<std::string> keys;
  for (std::string key = decoder.Next(nowMs); !key.empty(); key = decoder.Next(nowMs)) {
    keys.push_back(key);
  }
  return keys;
}

std::vector<std::string> KeysOf(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  decoder.Feed(bytes, 0);
  std::vector<std::string> keys = KeysOf(decoder, 0);
  for (const std::string& late : KeysOf(decoder, 1000)) keys.push_back("late:" + late);
  return keys;
}

struct KeyCase {
  const char* terminal;
  std::string bytes;
  std::string key;
};

const std::vector<KeyCase>& TerminalKeys() {
  static const std::vector<KeyCase> cases = {
      {"xterm F1", "\x1bOP", Scan(59)},         {"xterm F2", "\x1bOQ", Scan(60)},
      {"xterm F3", "\x1bOR", Scan(61)},         {"xterm F4", "\x1bOS", Scan(62)},
      {"linux F1", "\x1b[[A", Scan(59)},        {"linux F2", "\x1b[[B", Scan(60)},
      {"linux F3", "\x1b[[C", Scan(61)},        {"linux F4", "\x1b[[D", Scan(62)},
      {"linux F5", "\x1b[[E", Scan(63)},        {"vt220 F1", "\x1b[11~", Scan(59)},
      {"vt220 F2", "\x1b[12~", Scan(60)},       {"vt220 F3", "\x1b[13~", Scan(61)},
      {"vt220 F4", "\x1b[14~", Scan(62)},       {"F5", "\x1b[15~", Scan(63)},
      {"minicom F5", "\x1b[16~", Scan(63)},     {"F6", "\x1b[17~", Scan(64)},
      {"F7", "\x1b[18~", Scan(65)},             {"F8", "\x1b[19~", Scan(66)},
      {"F9", "\x1b[20~", Scan(67)},             {"F10", "\x1b[21~", Scan(68)},
      {"Home 1~", "\x1b[1~", Scan(71)},         {"Home CSI H", "\x1b[H", Scan(71)},
      {"Home SS3 H", "\x1bOH", Scan(71)},       {"Home 7~", "\x1b[7~", Scan(71)},
      {"End 4~", "\x1b[4~", Scan(79)},          {"End CSI F", "\x1b[F", Scan(79)},
      {"End SS3 F", "\x1bOF", Scan(79)},        {"End 8~", "\x1b[8~", Scan(79)},
      {"Up", "\x1b[A", Scan(72)},               {"Down", "\x1b[B", Scan(80)},
      {"Right", "\x1b[C", Scan(77)},            {"Left", "\x1b[D", Scan(75)},
      {"app Up", "\x1bOA", Scan(72)},           {"app Down", "\x1bOB", Scan(80)},
      {"app Right", "\x1bOC", Scan(77)},        {"app Left", "\x1bOD", Scan(75)},
      {"PgUp", "\x1b[5~", Scan(73)},            {"PgDn", "\x1b[6~", Scan(81)},
      {"Ins", "\x1b[2~", Scan(82)},             {"Del", "\x1b[3~", Scan(83)},
      {"xterm Ctrl-Right", "\x1b[1;5C", Scan(116)},
      {"old Ctrl-Right", "\x1b[5C", Scan(116)},  {"rxvt Ctrl-Right", "\x1bOc", Scan(116)},
      {"xterm Ctrl-Left", "\x1b[1;5D", Scan(115)},
      {"old Ctrl-Left", "\x1b[5D", Scan(115)},   {"rxvt Ctrl-Left", "\x1bOd", Scan(115)},
      {"Ctrl-Up", "\x1b[1;5A", Scan(141)},       {"Ctrl-Down", "\x1b[1;5B", Scan(145)},
      {"Shift-Up is Up", "\x1b[1;2A", Scan(72)}, {"Alt-Home", "\x1b[1;3H", Scan(151)},
      {"Ctrl-Shift-Right", "\x1b[1;6C", Scan(116)},
      {"Shift-F1", "\x1b[1;2P", Scan(84)},       {"Ctrl-F5", "\x1b[15;5~", Scan(98)},
      {"Alt-F10", "\x1b[21;3~", Scan(113)},      {"Ctrl-F1 SS3", "\x1bO5P", Scan(94)},
      {"Shift-Tab", "\x1b[Z", Scan(15)},
      {"Alt-x", "\x1bx", Scan(45)},              {"Alt-X", "\x1bX", Scan(45)},
      {"Alt-n", "\x1bn", Scan(49)},              {"Alt-o lowercase", "\x1bo", Scan(24)},
      {"Alt-1", "\x1b" "1", Scan(120)},          {"Alt-9", "\x1b" "9", Scan(128)},
      {"Alt-0", "\x1b" "0", Scan(129)},
      {"Backspace DEL", "\x7f", "\x08"},         {"Backspace BS", "\x08", "\x08"},
      {"Enter CR", "\r", "\r"},                  {"Enter LF", "\n", "\r"},
      {"Enter CR LF", "\r\n", "\r"},             {"Enter CR NUL", std::string("\r\0", 2), "\r"},
      {"Ctrl-C", "\x03", "\x03"},                {"Tab", "\t", "\t"},
      {"letter", "q", "q"},
  };
  return cases;
}

TEST(KeyDecoderTest, EveryTerminalVariantGivesItsDosKeyAtOnce) {
  for (const KeyCase& c : TerminalKeys()) {
    EXPECT_EQ(KeysOf(c.bytes), std::vector<std::string>{c.key}) << c.terminal;
  }
}

TEST(KeyDecoderTest, SequenceSplitAnywhereAcrossTwoReads) {
  for (const KeyCase& c : TerminalKeys()) {
    if (c.bytes[0] != '\x1b') continue;
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.Feed(c.bytes.substr(0, cut), 0);
      EXPECT_EQ(decoder.Next(10), "") << c.terminal << " cut " << cut;
      decoder.Feed(c.bytes.substr(cut), 30);
      EXPECT_EQ(decoder.Next(30), c.key) << c.terminal << " cut " << cut;
      EXPECT_EQ(decoder.Next(1000), "") << c.terminal << " cut " << cut;
    }
  }
}

TEST(KeyDecoderTest, AltLettersFollowTheKeyboardRows) {
  const struct {
    std::string_view row;
    int firstScan;
  } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  for (const auto& r : rows) {
    for (std::size_t i = 0; i < r.row.size(); ++i) {
      const int scan = r.firstScan + static_cast<int>(i);
      for (char letter : {r.row[i], static_cast<char>(r.row[i] - 'a' + 'A')}) {
        // Esc O starts the SS3 keys, so Alt-Shift-O is only known by the pause.
        const std::string key = letter == 'O' ? "late:" + Scan(scan) : Scan(scan);
        EXPECT_EQ(KeysOf(std::string("\x1b") + letter), std::vector<std::string>{key})
            << "Alt-" << letter;
      }
    }
  }
}

TEST(KeyDecoderTest, LoneEscIsEscOnlyAfterTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 100);
  EXPECT_EQ(decoder.Next(100), "");
  EXPECT_FALSE(decoder.Ready(139));
  EXPECT_EQ(decoder.RecheckAfterMs(110), 30);
  EXPECT_EQ(decoder.Next(139), "");
  EXPECT_TRUE(decoder.Ready(140));
  EXPECT_EQ(decoder.RecheckAfterMs(140), 0);
  EXPECT_EQ(decoder.Next(140), "\x1b");
  EXPECT_EQ(decoder.RecheckAfterMs(140), -1);
}

TEST(KeyDecoderTest, EscFollowedInTimeIsTheSequence) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  EXPECT_EQ(decoder.Next(20), "");
  decoder.Feed("[A", 39);
  EXPECT_EQ(decoder.Next(60), Scan(72));  // the wait counts from the last bytes
  EXPECT_EQ(decoder.Next(1000), "");
}

TEST(KeyDecoderTest, EscBeforeAnotherKeyIsEscAndThatKey) {
  EXPECT_EQ(KeysOf("\x1b\x1b[B"), (std::vector<std::string>{"\x1b", Scan(80)}));
  EXPECT_EQ(KeysOf("\x1b\r"), (std::vector<std::string>{"\x1b", "\r"}));
  EXPECT_EQ(KeysOf("\x1b\x1b"), (std::vector<std::string>{"\x1b", "late:\x1b"}));
}

TEST(KeyDecoderTest, UnfinishedPrefixesResolveWhenStale) {
  // Esc O with nothing after it can only have been Alt-O; a cut-off CSI is
  // dropped so that it does not swallow the next key.
  EXPECT_EQ(KeysOf("\x1bO"), std::vector<std::string>{"late:" + Scan(24)});
  KeyDecoder decoder;
  decoder.Feed("\x1b[1;", 0);
  EXPECT_EQ(decoder.Next(40), "");
  decoder.Feed("x", 50);
  EXPECT_EQ(decoder.Next(50), "x");
}

TEST(KeyDecoderTest, UnknownSequencesAreSwallowedWhole) {
  const std::string unknown[] = {
      "\x1b[99~",      // no such key
      "\x1b[?1;2c",    // a device attributes answer
      "\x1b[12;40R",   // a cursor position report
      "\x1b[1;5X",     // unknown final byte
      "\x1b[200;9~",   // unknown key with a modifier
      "\x1b[1;9A",     // Meta alone
      "\x1bOz",        // unknown SS3
      "\x1b[[Z",       // unknown Linux console key
  };
  for (const std::string& bytes : unknown) {
    EXPECT_EQ(KeysOf(bytes + "a"), std::vector<std::string>{"a"}) << bytes.substr(1);
  }
  // A sequence cut off by another one.
  EXPECT_EQ(KeysOf("\x1b[12\x1b[A"), std::vector<std::string>{Scan(72)});
}

TEST(KeyDecoderTest, BurstOfKeysInOneRead) {
  EXPECT_EQ(KeysOf("ab\x1b[15~\x1bx\x7f\r"),
            (std::vector<std::string>{"a", "b", Scan(63), Scan(45), "\x08", "\r"}));
}

TEST(KeyDecoderTest, Utf8KeysBecomeCp437) {
  EXPECT_EQ(KeysOf("\xc3\xa9"), std::vector<std::string>{"\x82"});           // é
  EXPECT_EQ(KeysOf("\xc3\x87"), std::vector<std::string>{"\x80"});           // Ç
  EXPECT_EQ(KeysOf("\xc2\xa0"), std::vector<std::string>{"\xff"});           // no-break space
  EXPECT_EQ(KeysOf("\xe2\x94\x82"), std::vector<std::string>{"\xb3"});       // │
  EXPECT_EQ(KeysOf("\xe2\x82\xac" "a"), std::vector<std::string>{"a"});      // € has none
  EXPECT_EQ(KeysOf("\xe2\x98\xba" "a"), std::vector<std::string>{"a"});      // ☺ is not Ctrl-A
  EXPECT_EQ(KeysOf("\xa9\xff" "a"), std::vector<std::string>{"a"});          // not UTF-8
  EXPECT_EQ(KeysOf("\xc3" "a"), std::vector<std::string>{"a"});              // cut short
  EXPECT_EQ(KeysOf("\xf0\x9f\x82\xa1" "a"), std::vector<std::string>{"a"});  // four bytes

  KeyDecoder decoder;
  decoder.Feed("\xc3", 0);
  EXPECT_EQ(decoder.Next(0), "");
  decoder.Feed("\xa9", 5);
  EXPECT_EQ(decoder.Next(5), "\x82");
}

TEST(KeyDecoderTest, EightBitKeyboardKeepsItsBytes) {
  EXPECT_EQ(KeysOf("\x82\xc3", false), (std::vector<std::string>{"\x82", "\xc3"}));
}

// ---- output ----------------------------------------------------------------

TEST(Cp437Test, GlyphsOfTheControlAndHighBytes) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } glyphs[] = {
      {0x01, "\u263A"}, {0x03, "\u2665"}, {0x04, "\u2666"}, {0x05, "\u2663"}, {0x06, "\u2660"},
      {0x07, "\u2022"}, {0x0D, "\u266A"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {0x41, "A"},
      {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x82, "\u00E9"}, {0xB3, "\u2502"}, {0xBA, "\u2551"},
      {0xBF, "\u2510"}, {0xC4, "\u2500"}, {0xC5, "\u253C"}, {0xC9, "\u2554"}, {0xCD, "\u2550"},
      {0xD9, "\u2518"}, {0xDA, "\u250C"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"},
      {0xFF, "\u00A0"},
  };
  for (const auto& g : glyphs) {
    EXPECT_EQ(Cp437ToUtf8(g.byte), g.utf8) << std::hex << int{g.byte};
  }
}

TEST(Cp437Test, EveryByteHasItsOwnGlyph) {
  // A slipped row in the table shows up as a duplicate.
  std::set<std::string> seen;
  for (int b = 1; b < 256; ++b) {
    const std::string glyph = Cp437ToUtf8(static_cast<unsigned char>(b));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats " << glyph;
    EXPECT_GE(glyph.size(), b < 0x80 && b >= 0x20 && b != 0x7F ? 1u : 2u) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUtf8(0x00), " ");
}

TEST(TerminalTranslatorTest, GlyphsBecomeUtf8AndControlsKeepTheirMeaning) {
  TerminalTranslator t(true);
  EXPECT_EQ(t.Translate("A\x03\x04\x05\x06 \xc4\xb3\xff"),
            "A\u2665\u2666\u2663\u2660 \u2500\u2502\u00A0");
  EXPECT_EQ(t.Translate(std::string("x\0y\az\b\t\r\n", 10)), "xyz\b\t\r\n");
}

TEST(TerminalTranslatorTest, EscapeSequencesPassEvenWhenSplit) {
  const std::string door =
      "\x1b[0;1;5;37;41m\x03\x1b[10;20H\xc9\x1b[?25l\x1b" "7\x1b(B\x04\x1b[2J\x1b[1;23r";
  const std::string expected =
      "\x1b[0;1;5;37;41m\u2665\x1b[10;20H\u2554\x1b[?25l\x1b" "7\x1b(B\u2666\x1b[2J\x1b[1;23r";
  for (std::size_t cut = 0; cut <= door.size(); ++cut) {
    TerminalTranslator t(true);
    const std::string out = t.Translate(door.substr(0, cut)) + t.Translate(door.substr(cut));
    EXPECT_EQ(out, expected) << "cut " << cut;
  }
}

TEST(TerminalTranslatorTest, CutOffSequenceGivesWayToText) {
  TerminalTranslator t(true);
  EXPECT_EQ(t.Translate("\x1b[3\xc4\x05"), "\x1b[3\u2500\u2663");
}

TEST(TerminalTranslatorTest, EightBitTerminalGetsTheBytes) {
  TerminalTranslator t(false);
  EXPECT_EQ(t.Translate("\x1b[31m\x03\xc4\a\xff"), "\x1b[31m\x03\xc4\xff");
}

TEST(LocaleTest, FirstSetVariableDecides) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, nullptr, true},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "C", false},
      {"", "", "POSIX", false},
      {"C", nullptr, "en_US.UTF-8", false},
      {nullptr, "de_DE.ISO-8859-1", "de_DE.UTF-8", false},
      {"", "en_GB.Utf-8", nullptr, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace zandor
