// Colour text output: the one routine every line on both screens goes through.
#include "terminal/output.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "record/number_text.hpp"
#include "terminal/status_rows.hpp"

namespace zandor {

namespace {

constexpr std::string_view kCodeChars = "@^|{}~`";
constexpr std::string_view kReset = "\x1b[0m";

int CodeColour(char code) {
  switch (code) {
    case '@': return 11;
    case '^': return 12;
    case '|': return 13;
    case '{': return 14;
    case '}': return 15;
    case '~': return 9;
    default: return 10;  // '`'
  }
}

bool IsCode(char c) { return kCodeChars.find(c) != std::string_view::npos; }

// A display string being rewritten: each byte remembers whether it came from
// the caller's text (and so is visible) or from an inserted sequence.
struct Coded {
  std::string bytes;
  std::vector<bool> fromText;

  void Append(std::string_view s, bool text) {
    bytes.append(s);
    fromText.insert(fromText.end(), s.size(), text);
  }
  Coded Slice(std::size_t from, std::size_t to) const {
    Coded out;
    if (to > bytes.size()) to = bytes.size();
    if (from >= to) return out;
    out.bytes = bytes.substr(from, to - from);
    out.fromText.assign(fromText.begin() + static_cast<long>(from),
                        fromText.begin() + static_cast<long>(to));
    return out;
  }
  void Append(const Coded& other) {
    bytes += other.bytes;
    fromText.insert(fromText.end(), other.fromText.begin(), other.fromText.end());
  }
  std::string Visible() const {
    std::string v;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (fromText[i]) v += bytes[i];
    }
    return v;
  }
};

}  // namespace

void Output::ColourParts(int fg, int bg, std::string& fgPart, std::string& bgPart) {
  static constexpr const char* kFg[16] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;",
                                          "[0;31;", "[0;35;", "[0;33;", "[0;37;",
                                          "[1;30;", "[1;34;", "[1;32;", "[1;36;",
                                          "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  static constexpr const char* kBg[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  fgPart = (fg >= 0 && fg <= 15) ? kFg[fg] : "[1;37;";
  bgPart = (bg >= 1 && bg <= 7) ? kBg[bg] : "40m";
}

void Output::ColourSequence(int fg, int bg, std::string& fgPart, std::string& bgPart) const {
  if (caller_.colour) {
    ColourParts(fg, bg, fgPart, bgPart);
  } else {
    fgPart = "[1;37;";
    bgPart = "40m";
  }
}

std::string Output::ColourPrefix(int fg, int bg) const {
  std::string fgPart;
  std::string bgPart;
  ColourSequence(fg, bg, fgPart, bgPart);
  return std::string(1, kEsc) + fgPart + bgPart;
}

namespace {

// A stretch that blinks: a bright colour gets a second prefix with attribute
// 5 (keeping the bold of the first); a dark one has its attribute 0 made 5.
void MarkBlink(Coded& c, std::string_view prefix, int colour) {
  if (colour > 7) {
    Coded marked;
    marked.Append(prefix, false);
    marked.Append(c);
    c = std::move(marked);
    if (c.bytes.size() > 12) c.bytes[12] = '5';
  } else if (c.bytes.size() > 2) {
    c.bytes[2] = '5';
  }
}

// The stretch between the code characters at k and e in its own colour, the
// modifiers in front of it dropped, and the base colour again after it.
Coded RewriteStretch(const Output& t, const Coded& coded, std::size_t k, std::size_t e, int fg,
                     int bg, bool blink) {
  int colourK = CodeColour(coded.bytes[k]);
  bool stretchBlinks = false;
  Coded before = coded.Slice(0, k);
  auto endsWith = [&](std::string_view tail) {
    return before.bytes.size() >= tail.size() &&
           before.bytes.compare(before.bytes.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith("%*") || endsWith("*%")) {
    before = before.Slice(0, before.bytes.size() - 2);
    colourK -= 8;
    stretchBlinks = true;
  } else if (endsWith("*")) {
    before = before.Slice(0, before.bytes.size() - 1);
    colourK -= 8;
  } else if (endsWith("%")) {
    before = before.Slice(0, before.bytes.size() - 1);
    stretchBlinks = true;
  }

  const std::string innerPrefix = t.ColourPrefix(colourK, bg);
  Coded inner;
  inner.Append(innerPrefix, false);
  inner.Append(coded.Slice(k + 1, e));
  if (stretchBlinks) MarkBlink(inner, innerPrefix, colourK);

  const std::string basePrefix = t.ColourPrefix(fg, bg);
  Coded after;
  after.Append(basePrefix, false);
  after.Append(coded.Slice(e + 1, coded.bytes.size()));
  if (blink) MarkBlink(after, basePrefix, fg);

  Coded rewritten = std::move(before);
  rewritten.Append(kReset, false);
  rewritten.Append(inner);
  rewritten.Append(kReset, false);
  rewritten.Append(after);
  return rewritten;
}

// Case, inline codes and modifiers: the bytes for a colour terminal, and in
// visible what is left of the caller's text once the rewrite is done.
std::string CodedText(const Output& t, std::string_view textIn, const TextStyle& style,
                      std::string& visible) {
  std::string text(textIn);
  if (style.letterCase == LetterCase::kUpper) text = UpperCase(text);
  if (style.letterCase == LetterCase::kLower) text = LowerCase(text);

  const std::string basePrefix = t.ColourPrefix(style.fg, style.bg);
  Coded coded;
  coded.Append(basePrefix, false);
  coded.Append(text, true);
  if (style.blink) MarkBlink(coded, basePrefix, style.fg);

  // Pairs of equal code characters colour the stretch between them. The
  // scan goes on just after the opening one, so a pair inside a stretch is
  // coloured too and the text after it is back in the base colour. The
  // visible text is what remains of the caller's bytes after the rewrite,
  // so a lone code character or modifier that starts no stretch stays
  // visible and counts, exactly as it is shown.
  std::size_t p = 0;
  while (style.codes) {
    std::size_t k = std::string::npos;
    std::size_t e = std::string::npos;
    for (std::size_t i = p + 1; i < coded.bytes.size(); ++i) {
      if (!IsCode(coded.bytes[i])) continue;
      const std::size_t partner = coded.bytes.find(coded.bytes[i], i + 1);
      if (partner != std::string::npos) {
        k = i;
        e = partner;
        break;
      }
    }
    if (k == std::string::npos) break;
    coded = RewriteStretch(t, coded, k, e, style.fg, style.bg, style.blink);
    p = k;
  }
  visible = coded.Visible();
  return std::move(coded.bytes);
}

// Clamping before narrowing: a row or column from a wider computation must not
// wrap round into the other end of the screen.
std::int16_t Clamped(int value, int low, int high) {
  return static_cast<std::int16_t>(std::clamp(value, low, high));
}

}  // namespace

// Everything DisplayText decides before anything is shown: the shared cursor
// is left at the line's start and visible holds what the caller will see.
std::string Output::ComposeLine(std::string_view text, const TextStyle& style,
                                std::string& visible) {
  const std::string coded = CodedText(*this, text, style, visible);
  cursor_.row = Clamped(style.row != 0 ? style.row : cursor_.row, 1, kOutputRows);
  cursor_.col = Clamped(style.col != 0 ? style.col : cursor_.col, 1, kScreenCols);
  if (style.centre && visible.size() <= kScreenCols) {
    const int pad = kScreenCols - static_cast<int>(visible.size());
    cursor_.col = static_cast<std::int16_t>(pad >= 2 ? pad / 2 : 1);
  }
  if (!caller_.ansi) return visible;
  return std::string(1, kEsc) + "[" + std::to_string(cursor_.row) + ";" +
         std::to_string(cursor_.col) + "f" + (caller_.colour ? coded : visible) +
         std::string(kReset);
}

// The line ends of NewLines for the caller, with the row bookkeeping and the
// sysop's copy done as they go, so that they can leave in the same write as
// the text they end.
std::string Output::LineEnds(int n) {
  if (n < 1) return {};
  std::string toCaller;
  for (int i = 0; i < n; ++i) {
    toCaller += kCrLf;
    if (caller_.localDisplay) console_.LineEnd();
    ++cursor_.row;
    if (cursor_.row > kOutputRows) {
      // The caller's screen may be a row taller than ours: one more line end
      // keeps the last line of text off its bottom edge.
      toCaller += kCrLf;
      cursor_.row = kOutputRows;
    }
  }
  cursor_.col = 1;
  return toCaller;
}

void Output::DisplayText(std::string_view text, const TextStyle& style) {
  std::string visible;
  std::string line = ComposeLine(text, style, visible);

  if (caller_.localDisplay) {
    console_.MoveCursor(cursor_.row, cursor_.col);
    LocalWrite(line);
  }
  const int advanced =
      cursor_.col + static_cast<int>(std::min<std::size_t>(visible.size(), kScreenCols));
  cursor_.col = static_cast<std::int16_t>(std::min(advanced, kScreenCols));

  // The bell is for the caller only; the line and its line end go out in one
  // write.
  if (style.beep) line += '\a';
  if (style.lineEnd) line += LineEnds(1);
  SendToCaller(line);
  if (caller_.localDisplay) console_.SetColour(15, 0);
}

void Output::NewLines(int n) {
  const std::string toCaller = LineEnds(n);
  if (!toCaller.empty()) SendToCaller(toCaller);
}

int Output::ClearBackground(int bg) {
  if (bg >= 8 && bg <= 31) return bg % 8;
  return bg > 31 ? 0 : bg;
}

void Output::ClearScreen(int given) {
  cursor_.row = 1;
  cursor_.col = 1;
  const int bg = ClearBackground(given);
  // ANSI.SYS homes the cursor with the clear; a VT-style terminal (any telnet
  // client today) leaves it where it was, so the home is said outright.
  const std::string seq = ColourPrefix(15, bg) + "\x1b[2J\x1b[H";
  SendToCaller(caller_.ansi ? seq : std::string("\f"));
  if (caller_.localDisplay) {
    console_.MoveCursor(1, 1);
    // The caller's cursor is home after the clear; the sysop's copy stays
    // with it rather than one line further down.
    if (caller_.ansi) {
      LocalWrite(seq);
    } else {
      console_.ClearWindow();
    }
    statusRows_.StatusLine();
  }
}

void Output::ClrEol(int row, int col, int bg) {
  if (row < 1 || row > kOutputRows || col < 1 || col > kScreenCols) return;
  const std::string seq = ColourPrefix(15, bg) + "\x1b[0K";
  // No line end after the erase: on row 23 it would scroll the sysop's copy
  // of the caller's screen, which the caller's own screen never does.
  if (caller_.localDisplay) {
    console_.MoveCursor(row, col);
    LocalWrite(seq);
  }
  // The caller's cursor goes to the erase and back to where the output
  // stood, all in one write; the shared cursor ends where it was, on both
  // screens alike. A terminal without ANSI would print the sequence as text.
  const int keepRow = cursor_.row;
  const int keepCol = cursor_.col;
  const bool toCaller = caller_.ansi;
  std::string visible;
  std::string bytes;
  if (toCaller) bytes = ComposeLine("", {.fg = 0, .row = row, .col = col}, visible) + seq;
  bytes += ComposeLine("", {.fg = 0, .row = keepRow, .col = keepCol}, visible);
  if (toCaller) SendToCaller(bytes);
  if (caller_.localDisplay) {
    console_.MoveCursor(cursor_.row, cursor_.col);
    console_.SetColour(15, 0);
  }
}

// Everything for the caller passes here, and the door keeps what it has sent
// as the caller's screen: that copy, not the local screen (which the sysop
// may switch off), is what a repaint rebuilds. It is kept in local mode too,
// where it is the screen the game drew. A form feed is how a screen without
// ANSI is cleared; every terminal a door meets clears on it.
void Output::SendToCaller(std::string_view bytes) {
  std::size_t from = 0;
  for (std::size_t at = bytes.find('\f'); at != std::string_view::npos;
       at = bytes.find('\f', from)) {
    callerScreen_.Feed(bytes.substr(from, at - from));
    callerScreen_.Feed("\x1b[2J\x1b[H");
    from = at + 1;
  }
  callerScreen_.Feed(bytes.substr(from));
  if (!caller_.localMode) link_.Send(bytes);
}

void Output::EraseCell() {
  SendToCaller("\b \b");
  if (cursor_.col > 1) {
    --cursor_.col;
  } else if (cursor_.row > 1) {
    --cursor_.row;
    cursor_.col = kScreenCols;
  }
  if (caller_.localDisplay) {
    console_.MoveCursor(cursor_.row, cursor_.col);
    console_.Write(" ");
    console_.MoveCursor(cursor_.row, cursor_.col);
  }
}

void Output::LocalWrite(std::string_view bytes) { console_.Write(bytes); }

}  // namespace zandor
