// What the caller's program sends, as the keys the door reads.
//
// Terminals and clients disagree on a few keys, and send some the door has no
// use for:
// - Enter arrives as CR, CR LF, CR NUL or a lone LF: one CR each;
// - Backspace arrives as BS or as DEL: BS each;
// - a NUL is no key;
// - cursor, function and editing keys, and the terminal's own reports
//   (cursor position, focus, mouse, bracketed-paste markers, window titles
//   and other control strings) arrive as escape sequences: they are dropped
//   whole, or their letters would be typed into the caller's answers. Only
//   while the door listens for it does a cursor-position report (ESC [ row ;
//   col R) pass, which tells the door the terminal speaks ANSI.
//
// A caller whose terminal speaks UTF-8 types UTF-8: each character becomes
// the code page 437 byte of the upper half that shows it (é is 0x82), and a
// character with none, or one of the control-range glyphs, is no key.
//
// A terminal sends a sequence in one go; a person does not. So a sequence is
// a sequence only while its bytes keep coming: when the line has been looked
// at and found quiet for kBurstGapMs after an unfinished one, it is over. An
// Esc left alone that way is the Esc key, and whatever the caller types after
// it counts as keys; the rest of an unfinished sequence is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/escape_parser.hpp"

namespace zandor {

class CallerKeys {
 public:
  static constexpr int kBurstGapMs = 50;

  // The keys in bytes read at monotonic time nowMs; a sequence cut between
  // two reads is finished by the next.
  std::string Feed(std::string_view bytes, std::int64_t nowMs);
  // A look at the line at nowMs that found nothing more: an unfinished
  // sequence whose bytes stopped kBurstGapMs ago ends, and its keys (an Esc
  // alone gives the Esc key) come back.
  std::string Idle(std::int64_t nowMs);
  // Milliseconds until an unfinished sequence is over unless more comes (at
  // least 1); -1 when none is pending.
  int RecheckAfterMs(std::int64_t nowMs) const;
  // While on, cursor-position reports pass as their bytes.
  void PassCursorReports(bool on) { passReports_ = on; }
  // Whether the caller types UTF-8.
  void SetUtf8(bool on) {
    utf8_ = on;
    utf8Pending_.clear();
  }

 private:
  void Byte(char c, std::string& out);
  void Key(char c, std::string& out);
  void EndCsi(std::string& out);
  bool Pending() const { return parser_.InSequence() || mouseBytes_ > 0; }
  // A byte of a UTF-8 character: true when it was taken as one.
  bool Utf8Byte(char c, std::string& out);

  EscapeParser parser_{EscapeParser::Dialect::kCaller};
  int mouseBytes_ = 0;  // still to come of an old-style mouse report
  std::int64_t lastByteMs_ = 0;
  bool afterCr_ = false;
  bool passReports_ = false;
  bool utf8_ = false;
  std::string utf8Pending_;  // the start of a character cut between two reads
};

}  // namespace zandor
