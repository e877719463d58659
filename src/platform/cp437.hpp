// Code page 437, the character set of everything the door shows, and UTF-8,
// what most terminals of today speak: one table of the 256 PC glyphs serves
// the local screen and the caller's line, both ways. Pure, so tests can feed
// byte strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/escape_parser.hpp"

namespace zandor {

// The glyph a PC screen shows for a CP437 byte, as UTF-8 (0x00 shows blank,
// 0x03 a heart, 0xFF a no-break space).
std::string Cp437ToUtf8(unsigned char byte);

// The byte of the upper half (0x80..0xFF) whose glyph is cp, or -1. What a
// person types maps only there: a pasted smiley must not turn into Ctrl-A.
int Cp437FromCodePoint(char32_t cp);

// Any byte whose glyph is cp, the control-range glyphs (0x01..0x1F, 0x7F)
// included, or -1: what a terminal that shows UTF-8 puts in a cell.
int Cp437OfGlyph(char32_t cp);

// One UTF-8 character at the start of bytes. length 0: bytes end before the
// character does (more may come); cp kNoCharacter: the first length bytes are
// no character (a stray or cut-off byte) and are to be skipped.
struct Utf8Character {
  static constexpr char32_t kNoCharacter = 0xFFFFFFFF;
  std::size_t length = 0;
  char32_t cp = kNoCharacter;
};
Utf8Character DecodeUtf8Character(std::string_view bytes);

// The door's CP437 output made fit for a terminal. Escape sequences pass
// untouched (also when one is split across two calls), BS, HT, LF and CR
// pass, and every other byte is a glyph: its UTF-8 form, or the byte itself
// for a terminal that is not UTF-8. How NUL, BEL and FF are taken depends on
// who looks:
// - the local console drops NUL and BEL (a bell rings there only from Beep)
//   and shows FF as its glyph;
// - a caller's terminal gets NUL, BEL and FF as the controls they are (the
//   door's bell, and its clear screen for a terminal without ANSI).
class TerminalTranslator {
 public:
  enum class Viewer { kLocalConsole, kCaller };
  explicit TerminalTranslator(bool utf8, Viewer viewer = Viewer::kLocalConsole)
      : utf8_(utf8), viewer_(viewer) {}
  std::string Translate(std::string_view bytes);

 private:
  void Text(unsigned char byte, std::string& out);

  bool utf8_;
  Viewer viewer_;
  EscapeParser parser_{EscapeParser::Dialect::kScreen};
};

}  // namespace zandor
