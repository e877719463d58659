// Code page 437 to and from a caller whose terminal shows UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/caller_keys.hpp"
#include "platform/cp437.hpp"

namespace zandor {
namespace {

TEST(CallerUtf8, WhatTheDoorSendsShowsAsCodePage437Would) {
  struct Case {
    const char* what;
    std::string door;
    std::string caller;
  };
  const Case cases[] = {
      {"the suits inside text", "A\x03 K\x04 Q\x05 J\x06", "A\u2665 K\u2666 Q\u2663 J\u2660"},
      {"card frames", "\xc9\xcd\xbb\xba\xc8\xbc\xda\xc4\xbf\xb3\xc0\xd9",
       "\u2554\u2550\u2557\u2551\u255a\u255d\u250c\u2500\u2510\u2502\u2514\u2518"},
      {"shades, blocks and letters", "\xb0\xb1\xb2\xdb\x82\x9c\xe1\xfe\xff",
       "\u2591\u2592\u2593\u2588\u00e9\u00a3\u00df\u25a0\u00a0"},
      {"the other control-range glyphs", "\x01\x02\x0b\x0e\x0f\x10\x11\x1a\x1c\x1f\x7f",
       "\u263a\u263b\u2642\u266b\u263c\u25ba\u25c4\u2192\u221f\u25bc\u2302"},
      {"the controls the door means stay controls",
       std::string("\r\n\b \b\a\t\f\0", 9), std::string("\r\n\b \b\a\t\f\0", 9)},
      {"escape sequences pass whole, the glyphs around them change",
       "\x1b[1;37;41m\x03\x1b[10;20H\x1b[2J\x1b" "7\x04\x1b" "8\x1b[0K",
       "\x1b[1;37;41m\u2665\x1b[10;20H\x1b[2J\x1b" "7\u2666\x1b" "8\x1b[0K"},
      {"plain text is as it was", "Enter Wager (0-100):", "Enter Wager (0-100):"},
  };
  for (const Case& c : cases) {
    TerminalTranslator toCaller(true, TerminalTranslator::Viewer::kCaller);
    EXPECT_EQ(toCaller.Translate(c.door), c.caller) << c.what;
    // The door sends in pieces: a sequence cut between two sends stays one.
    for (std::size_t cut = 1; cut < c.door.size(); ++cut) {
      TerminalTranslator split(true, TerminalTranslator::Viewer::kCaller);
      EXPECT_EQ(split.Translate(c.door.substr(0, cut)) + split.Translate(c.door.substr(cut)),
                c.caller)
          << c.what << " cut at " << cut;
    }
  }
}

TEST(CallerUtf8, WhatTheCallerTypesIsTakenAsCodePage437) {
  struct Case {
    const char* what;
    std::string typed;
    std::string keys;
  };
  const Case cases[] = {
      {"ASCII as it is", "Yes 12\r", "Yes 12\r"},
      {"letters of the upper half", "\u00e9\u00fc\u00c7\u00f1\u00df", "\x82\x81\x80\xa4\xe1"},
      {"box and block glyphs of the upper half", "\u2550\u2588\u00a0", "\xcd\xdb\xff"},
      {"glyphs of the control range are no keys", "\u2665\u2195\u263a\u2302x", "x"},
      {"characters code page 437 lacks are no keys", "\u20ac\U0001F600\u0416y", "y"},
      {"a broken character is dropped, the byte that broke it counts", "\xc3" "a\xa9" "b",
       "ab"},
      {"invalid lead bytes", "\xc0\xc1\xf8\xff" "z", "z"},
      {"Enter after a letter", "\u00e9\r\n", "\x82\r"},
      {"an arrow after a letter", "\u00e9\x1b[Dq", "\x82q"},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.typed.size(); ++cut) {
      CallerKeys keys;
      keys.SetUtf8(true);
      std::string got = keys.Feed(c.typed.substr(0, cut), 0);
      got += keys.Feed(c.typed.substr(cut), 10);
      got += keys.Idle(1000);
      EXPECT_EQ(got, c.keys) << c.what << " cut at " << cut;
    }
  }
  // A code page 437 terminal's bytes are the keys, as they always were.
  CallerKeys cp437;
  EXPECT_EQ(cp437.Feed("\x82\xc3\xa9", 0), "\x82\xc3\xa9");
}

TEST(CallerUtf8, EveryGlyphSentComesBackAsItsByte) {
  // What a UTF-8 terminal puts in its cells is what a code page 437 one
  // shows for the same byte: the table holds no glyph twice.
  for (int b = 0x01; b <= 0xFF; ++b) {
    const std::string glyph = Cp437ToUtf8(static_cast<unsigned char>(b));
    const Utf8Character ch = DecodeUtf8Character(glyph);
    ASSERT_EQ(ch.length, glyph.size()) << b;
    EXPECT_EQ(Cp437OfGlyph(ch.cp), b) << b;
    // Typed, only the upper half counts.
    EXPECT_EQ(Cp437FromCodePoint(ch.cp), b >= 0x80 ? b : -1) << b;
  }
}

}  // namespace
}  // namespace zandor
