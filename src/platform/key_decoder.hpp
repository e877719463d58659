// Bytes between the door and the sysop's own terminal, without the terminal:
// the keys a terminal sends decoded into DOS key strings (the door's CP437
// output for it is TerminalTranslator's). Pure, so tests can feed byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zandor {

// Whether a terminal with these locale variables (any may be null) expects
// UTF-8: the first one set decides; none set means UTF-8.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

// Terminal key bytes in, DOS key strings out: one character, or character 0
// and the PC scan code. Function and cursor keys arrive as escape sequences
// that differ between terminals; Alt-letter as Esc and the letter. Esc alone
// is only known to be the Esc key when nothing follows it for kEscTimeoutMs.
class KeyDecoder {
 public:
  static constexpr int kEscTimeoutMs = 40;

  // utf8: the keyboard sends UTF-8, so é comes back as CP437 0x82.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Bytes read from the terminal at monotonic time nowMs.
  void Feed(std::string_view bytes, std::int64_t nowMs);
  // The next key, or "" while none is complete.
  std::string Next(std::int64_t nowMs);
  // Next(nowMs) would return a key.
  bool Ready(std::int64_t nowMs) const;
  // Milliseconds until an unfinished sequence must be decided (at least 1),
  // 0 when a key is ready, -1 when nothing waits.
  int RecheckAfterMs(std::int64_t nowMs) const;

 private:
  struct Step {
    std::size_t length = 0;  // bytes taken from the buffer
    std::string key;         // "" when the bytes give no key
    bool incomplete = false;  // more bytes may still belong to it
  };
  // length bytes that give no key.
  static Step Drop(std::size_t length) { return {length, "", false}; }
  // The start of something longer: wait for more unless it is stale.
  static Step Unfinished(std::size_t length, bool stale) { return {length, "", !stale}; }
  Step Decode(std::string_view bytes, bool stale) const;
  Step DecodeEscape(std::string_view bytes, bool stale) const;
  Step DecodeUtf8(std::string_view bytes, bool stale) const;
  bool Stale(std::int64_t nowMs) const { return nowMs - lastFeedMs_ >= kEscTimeoutMs; }

  bool utf8_;
  std::string buffer_;
  std::int64_t lastFeedMs_ = 0;
};

}  // namespace zandor
