#include "platform/key_decoder.hpp"

#include <algorithm>

#include "platform/cp437.hpp"
#include "platform/escape_parser.hpp"

namespace zandor {
namespace {

constexpr unsigned char kEsc = 0x1B;

// ASCII only: the locale names are what is being looked at, not used.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsNoCase(std::string_view text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                        [](char a, char b) { return Lower(a) == Lower(b); });
  return it != text.end();
}

// ---- keys -----------------------------------------------------------------

std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

// Escape sequences (without the leading Esc) that terminals send for keys,
// and the PC scan code each one stands for.
struct SequenceKey {
  std::string_view bytes;
  int scan;
};
constexpr SequenceKey kSequences[] = {
    // F1-F4: xterm and tmux, the Linux console, old xterm / rxvt.
    {"OP", 59}, {"OQ", 60}, {"OR", 61}, {"OS", 62},
    {"[[A", 59}, {"[[B", 60}, {"[[C", 61}, {"[[D", 62}, {"[[E", 63},
    {"[11~", 59}, {"[12~", 60}, {"[13~", 61}, {"[14~", 62},
    // F5 (minicom sends 16~), F6-F12.
    {"[15~", 63}, {"[16~", 63}, {"[17~", 64}, {"[18~", 65}, {"[19~", 66},
    {"[20~", 67}, {"[21~", 68}, {"[23~", 133}, {"[24~", 134},
    // Editing keys in their vt220, xterm and rxvt spellings.
    {"[1~", 71}, {"[H", 71}, {"OH", 71}, {"[7~", 71},
    {"[4~", 79}, {"[F", 79}, {"OF", 79}, {"[8~", 79},
    {"[5~", 73}, {"[6~", 81}, {"[2~", 82}, {"[3~", 83},
    // Arrows, normal and application cursor mode.
    {"[A", 72}, {"[B", 80}, {"[C", 77}, {"[D", 75},
    {"OA", 72}, {"OB", 80}, {"OC", 77}, {"OD", 75},
    // rxvt's Ctrl-arrows.
    {"Oa", 141}, {"Ob", 145}, {"Oc", 116}, {"Od", 115},
    // Shift-Tab.
    {"[Z", 15},
};

int LookUpSequence(std::string_view bytes) {
  for (const SequenceKey& s : kSequences) {
    if (s.bytes == bytes) return s.scan;
  }
  return 0;
}

// What Shift, Alt and Ctrl make of a key on a PC keyboard; 0: no such key.
struct ModifiedKey {
  int scan, shift, alt, ctrl;
};
constexpr ModifiedKey kModified[] = {
    {59, 84, 104, 94},    {60, 85, 105, 95},    {61, 86, 106, 96},    {62, 87, 107, 97},
    {63, 88, 108, 98},    {64, 89, 109, 99},    {65, 90, 110, 100},   {66, 91, 111, 101},
    {67, 92, 112, 102},   {68, 93, 113, 103},   {133, 135, 139, 137}, {134, 136, 140, 138},
    {71, 71, 151, 119},   {72, 72, 152, 141},   {73, 73, 153, 132},   {75, 75, 155, 115},
    {77, 77, 157, 116},   {79, 79, 159, 117},   {80, 80, 160, 145},   {81, 81, 161, 118},
    {82, 82, 162, 146},   {83, 83, 163, 147},
};

// modifier is the xterm number: 1 + (1 Shift, 2 Alt, 4 Ctrl).
int Modify(int scan, int modifier) {
  if (scan == 0 || modifier <= 1) return scan;
  for (const ModifiedKey& m : kModified) {
    if (m.scan != scan) continue;
    const int bits = modifier - 1;
    if (bits & 4) return m.ctrl;
    if (bits & 2) return m.alt;
    if (bits & 1) return m.shift;
    return 0;  // Meta alone: not a PC key
  }
  return 0;
}

constexpr std::string_view kAltLetters =  // scan codes of Alt-A .. Alt-Z
    "\x1e\x30\x2e\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32"
    "\x31\x18\x19\x10\x13\x1f\x14\x16\x2f\x11\x2d\x15\x2c";
constexpr int kAltO = 24;

int AltScan(unsigned char c) {
  const char lower = Lower(static_cast<char>(c));
  if (lower >= 'a' && lower <= 'z') return static_cast<unsigned char>(kAltLetters[lower - 'a']);
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A control sequence the table does not list verbatim, read as a modified key:
// "[1;5C" or "[5C" is C with Ctrl, "[15;2~" is 15~ with Shift.
int ModifiedSequence(std::string_view params, char final) {
  const std::size_t semi = params.find(';');
  std::string_view first = params.substr(0, semi);
  std::string_view second = semi == std::string_view::npos ? "" : params.substr(semi + 1);
  if (final == '~') {
    if (!AllDigits(first) || !AllDigits(second) || second.size() > 2) return 0;
    const std::string base = "[" + std::string(first) + "~";
    return Modify(LookUpSequence(base), std::stoi(std::string(second)));
  }
  std::string_view mod = semi == std::string_view::npos ? first : second;
  if (semi != std::string_view::npos && first != "1") return 0;
  if (!AllDigits(mod) || mod.size() > 2) return 0;
  int scan = LookUpSequence(std::string("[") + final);
  if (scan == 0) scan = LookUpSequence(std::string("O") + final);
  return Modify(scan, std::stoi(std::string(mod)));
}

}  // namespace

// ---- output -----------------------------------------------------------------

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') {
      return ContainsNoCase(value, "utf-8") || ContainsNoCase(value, "utf8");
    }
  }
  return true;  // nothing set: today's terminals are UTF-8
}

// ---- keys -------------------------------------------------------------------

void KeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return;
  buffer_.append(bytes);
  lastFeedMs_ = nowMs;
}

std::string KeyDecoder::Next(std::int64_t nowMs) {
  const bool stale = Stale(nowMs);
  while (!buffer_.empty()) {
    Step step = Decode(buffer_, stale);
    if (step.incomplete) break;
    buffer_.erase(0, step.length);
    if (!step.key.empty()) return step.key;
  }
  return {};
}

bool KeyDecoder::Ready(std::int64_t nowMs) const { return RecheckAfterMs(nowMs) == 0; }

int KeyDecoder::RecheckAfterMs(std::int64_t nowMs) const {
  const bool stale = Stale(nowMs);
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    Step step = Decode(rest, stale);
    if (step.incomplete) {
      return static_cast<int>(std::max<std::int64_t>(1, lastFeedMs_ + kEscTimeoutMs - nowMs));
    }
    if (!step.key.empty()) return 0;
    rest.remove_prefix(step.length);
  }
  return -1;
}

KeyDecoder::Step KeyDecoder::Decode(std::string_view bytes, bool stale) const {
  const auto b = static_cast<unsigned char>(bytes[0]);
  switch (b) {
    case kEsc:
      return DecodeEscape(bytes, stale);
    case 0x7F:
    case 0x08:
      return {1, "\x08"};
    case '\r':  // CR LF and CR NUL are one Enter
      return {bytes.size() > 1 && (bytes[1] == '\n' || bytes[1] == '\0') ? 2u : 1u, "\r"};
    case '\n':
      return {1, "\r"};
    case 0x00:  // would read as the start of an extended key
      return {1, ""};
    default:
      if (b >= 0x80 && utf8_) return DecodeUtf8(bytes, stale);
      return {1, std::string(1, static_cast<char>(b))};
  }
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes, bool stale) const {
  using Event = EscapeParser::Event;
  using State = EscapeParser::State;
  // Parameters past this mean the sequence was cut off, and what came of it
  // is dropped; the byte that overran starts over.
  constexpr std::size_t kLongest = 32;
  EscapeParser parser(EscapeParser::Dialect::kKeyboard);
  parser.Feed(kEsc);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const State before = parser.state();
    const bool final = c >= 0x40 && c <= 0x7E;
    if (before != State::kEscape && before != State::kSs3 && i >= kLongest && !final) {
      return Drop(i);
    }
    const Event event = parser.Feed(c);
    switch (event) {
      case Event::kEscDispatch: {
        const int alt = AltScan(c);
        return alt != 0 ? Step{2, Scan(alt)} : Step{1, "\x1b"};
      }
      case Event::kCsiDispatch: {
        // The Linux console's function keys: Esc [ [ letter.
        if (c == '[' && parser.Body().empty()) {
          if (i + 1 == bytes.size()) return Unfinished(i + 1, stale);
          const int scan = LookUpSequence(bytes.substr(1, 3));
          return {4, scan ? Scan(scan) : ""};
        }
        int scan = LookUpSequence(bytes.substr(1, i));
        if (scan == 0) scan = ModifiedSequence(parser.Body(), static_cast<char>(c));
        return {i + 1, scan ? Scan(scan) : ""};
      }
      case Event::kSs3Dispatch: {
        if (c >= '1' && c <= '9') {  // Esc O 5 P: F1 with Ctrl
          if (i + 1 == bytes.size()) return Unfinished(i + 1, stale);
          const int scan = Modify(LookUpSequence(std::string("O") + bytes[i + 1]), c - '0');
          return {4, scan ? Scan(scan) : ""};
        }
        const int scan = LookUpSequence(bytes.substr(1, 2));
        return {3, scan ? Scan(scan) : ""};
      }
      case Event::kIgnored:
        return {i + 1, ""};
      case Event::kNone:
        if (c != kEsc) continue;
        [[fallthrough]];
      case Event::kPrint:
      case Event::kExecute:
      case Event::kStringEnd:
        // Something that cannot belong to the sequence: Esc and then some
        // other key, Esc O alone (Alt-O), or a sequence cut off and dropped.
        if (before == State::kEscape) return {1, "\x1b"};
        if (before == State::kSs3) return {2, Scan(kAltO)};
        return Drop(i);
    }
  }
  switch (parser.state()) {
    case State::kEscape: return stale ? Step{1, "\x1b"} : Unfinished(1, false);
    // Esc O alone, with nothing after it, was Alt-O.
    case State::kSs3: return stale ? Step{2, Scan(kAltO)} : Unfinished(2, false);
    default: return Unfinished(bytes.size(), stale);
  }
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(std::string_view bytes, bool stale) const {
  const Utf8Character c = DecodeUtf8Character(bytes);
  if (c.length == 0) return Unfinished(bytes.size(), stale);
  if (c.cp == Utf8Character::kNoCharacter) return Drop(c.length);
  const int byte = Cp437FromCodePoint(c.cp);
  return {c.length, byte < 0 ? "" : std::string(1, static_cast<char>(byte))};
}

}  // namespace zandor
