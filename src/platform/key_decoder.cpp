#include "platform/key_decoder.hpp"

#include <algorithm>
#include <array>

namespace zandor {
namespace {

constexpr unsigned char kEsc = 0x1B;

// Unicode code points of the 256 glyphs of the PC character set.
constexpr std::array<char16_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The upper half only: a pasted smiley must not turn into Ctrl-A.
int Cp437FromCodePoint(char32_t cp) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (kCp437[b] == cp) return b;
  }
  return -1;
}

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

std::string Cp437ToUtf8(unsigned char byte) { return Utf8(kCp437[byte]); }

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') {
      return ContainsNoCase(value, "utf-8") || ContainsNoCase(value, "utf8");
    }
  }
  return true;  // nothing set: today's terminals are UTF-8
}

void TerminalTranslator::Text(unsigned char byte, std::string& out) {
  switch (byte) {
    case 0x00:
    case 0x07:
      return;
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D:
      out += static_cast<char>(byte);
      return;
    default:
      if (utf8_) {
        out += Cp437ToUtf8(byte);
      } else {
        out += static_cast<char>(byte);
      }
  }
}

std::string TerminalTranslator::Translate(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    const bool intermediate = b >= 0x20 && b <= 0x2F;
    switch (state_) {
      case State::kText:
        if (b == kEsc) {
          out += ch;
          state_ = State::kEscape;
        } else {
          Text(b, out);
        }
        continue;
      case State::kEscape:
      case State::kEscapeIntermediate:
        if (b == kEsc) {
          state_ = State::kEscape;
        } else if (state_ == State::kEscape && b == '[') {
          state_ = State::kControlSequence;
        } else if (intermediate) {
          state_ = State::kEscapeIntermediate;
        } else if (b >= 0x30 && b <= 0x7E) {
          state_ = State::kText;
        } else {
          break;  // not a sequence after all
        }
        out += ch;
        continue;
      case State::kControlSequence:
        if (b >= 0x40 && b <= 0x7E) {
          state_ = State::kText;
        } else if (b == kEsc) {
          state_ = State::kEscape;
        } else if (b < 0x20 || b > 0x3F) {
          break;
        }
        out += ch;
        continue;
    }
    state_ = State::kText;
    Text(b, out);
  }
  return out;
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
  if (bytes.size() == 1) {
    return stale ? Step{1, "\x1b"} : Unfinished(1, false);
  }
  const auto c = static_cast<unsigned char>(bytes[1]);
  if (c == '[') {
    // The Linux console's function keys: Esc [ [ letter.
    if (bytes.size() > 2 && bytes[2] == '[') {
      if (bytes.size() == 3) return Unfinished(3, stale);
      const int scan = LookUpSequence(bytes.substr(1, 3));
      return {4, scan ? Scan(scan) : ""};
    }
    // Parameters and intermediates up to a final byte; anything else means the
    // sequence was cut off, and what came of it is dropped.
    constexpr std::size_t kLongest = 32;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
      const auto p = static_cast<unsigned char>(bytes[i]);
      if (p >= 0x40 && p <= 0x7E) {
        int scan = LookUpSequence(bytes.substr(1, i));
        if (scan == 0) scan = ModifiedSequence(bytes.substr(2, i - 2), static_cast<char>(p));
        return {i + 1, scan ? Scan(scan) : ""};
      }
      if (p < 0x20 || p > 0x3F || i >= kLongest) return Drop(i);
    }
    return Unfinished(bytes.size(), stale);
  }
  if (c == 'O') {
    // Esc O alone, with nothing after it, was Alt-O.
    if (bytes.size() == 2) return stale ? Step{2, Scan(kAltO)} : Unfinished(2, false);
    const auto f = static_cast<unsigned char>(bytes[2]);
    if (f >= '1' && f <= '9') {  // Esc O 5 P: F1 with Ctrl
      if (bytes.size() == 3) return Unfinished(3, stale);
      const int scan = Modify(LookUpSequence(std::string("O") + bytes[3]), f - '0');
      return {4, scan ? Scan(scan) : ""};
    }
    if (f < 0x20 || f > 0x7E) return {2, Scan(kAltO)};
    const int scan = LookUpSequence(bytes.substr(1, 2));
    return {3, scan ? Scan(scan) : ""};
  }
  if (const int alt = AltScan(c); alt != 0) return {2, Scan(alt)};
  return {1, "\x1b"};  // Esc, and then some other key
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(std::string_view bytes, bool stale) const {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return Drop(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return Unfinished(i, stale);
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c & 0xC0) != 0x80) return Drop(1);
    cp = (cp << 6) | (c & 0x3F);
  }
  const int byte = Cp437FromCodePoint(cp);
  return {length, byte < 0 ? "" : std::string(1, static_cast<char>(byte))};
}

}  // namespace zandor
