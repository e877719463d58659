// A complete door machine made of fakes: the clock moves only when the door
// waits, the caller is scripted, the sysop's screen is cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/caller_info.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_console.hpp"
#include "support/fake_link.hpp"
#include "terminal/terminal.hpp"

namespace zandor::support {

struct FakePlatform {
  FakeClock clock;
  FakeLink link{clock};
  FakeConsole console{clock};
  Platform platform{clock, console, link, nullptr};
};

// A remote ANSI caller with the local screen on, as most calls are.
inline void MakeRemoteAnsiCaller(CallerInfo& c) {
  c.localMode = false;
  c.localDisplay = true;
  c.ansi = true;
  c.colour = true;
  c.timeLeft = 60;
  c.keyboardTimeout = 240;
  c.baudRate = LineRate::Speed("38400");
  c.fullName = "JOHN Q PUBLIC";
  c.bbsName = "The Test BBS";
  c.doorTitle = "Zandor Cards";
  c.doorVersion = " 1.11";
}

// A caller's keys: the first once the opening screen is through, then one
// each half second, as a quick caller types them.
inline void TypeAsACaller(FakeLink& link, const std::vector<std::string>& keys) {
  std::int64_t gap = 5000;
  for (const std::string& key : keys) {
    link.TypeAfter(gap, key);
    gap = 500;
  }
}

struct TerminalRig : FakePlatform {
  TerminalRig() { MakeRemoteAnsiCaller(caller); }
  CallerInfo caller;
  Terminal term{platform, caller};
};

// A terminal with an hour left, whose door end is recorded instead of performed.
struct EndingRig : TerminalRig {
  EndingRig() {
    caller.timeLeft = 60;
    const LocalTime now = clock.Now();
    caller.startMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    caller.logonMinute = caller.startMinute;
    term.exitHandler = [this](ExitMode mode) { exitMode = mode; };
    term.StatusLine();
  }
  std::optional<ExitMode> exitMode;
};

// A play screen in the door's colours: a frame and a card with its suit on
// magenta, the side panel, a blinking title.
inline void DrawBoard(Terminal& t) {
  t.ClearScreen(5);
  t.DisplayText("\xc9\xcd\xcd\xcd\xbb", {.bg = 1, .row = 2, .col = 3});
  t.DisplayText("\xba Q\x03\xba", {.fg = 12, .bg = 7, .row = 3, .col = 3});
  t.DisplayText("\xc8\xcd\xcd\xcd\xbc", {.bg = 1, .row = 4, .col = 3});
  t.DisplayText("Credits.....100", {.fg = 14, .bg = 5, .row = 5, .col = 50});
  t.DisplayText("Hand......3 of 14", {.fg = 11, .bg = 5, .row = 6, .col = 50});
  t.DisplayText("^Zandor^ Cards", {.bg = 5, .blink = true, .row = 1, .col = 30, .codes = true});
}

// The caller's terminal fed every byte the door sent, once as it is and once
// hit by line noise just before each repaint (a send that starts with the
// repaint's clear), with both as they stood right after the first repaint,
// and the screen as it was just before the first noise.
struct CallerViews {
  ScreenCells clean;
  ScreenCells noisy;
  ScreenCells cleanAtRepaint;
  ScreenCells noisyAtRepaint;
  ScreenCells beforeRepaint;
  int repaints = 0;
};

inline CallerViews ViewsOfTheCaller(const FakeLink& link) {
  constexpr std::string_view kRepaint = "\x1b[0m\x1b[2J";
  CallerViews v;
  for (const std::string& send : link.Sends()) {
    const bool repaint = send.starts_with(kRepaint);
    if (repaint && v.repaints == 0) v.beforeRepaint = v.clean;
    if (repaint) v.noisy.Feed("\x1b[1;5;7;31;42m\x1b[2J\x1b[9;9Hline noise\xb0\xb1\xb2\x1b[3;70H");
    v.clean.Feed(send);
    v.noisy.Feed(send);
    if (repaint && v.repaints++ == 0) {
      v.cleanAtRepaint = v.clean;
      v.noisyAtRepaint = v.noisy;
    }
  }
  return v;
}

}  // namespace zandor::support
