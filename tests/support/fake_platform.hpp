// A complete door machine made of fakes: the clock moves only when the door
// waits, the caller is scripted, the sysop's screen is cells.
#pragma once

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/link.hpp"
#include "record/caller_info.hpp"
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
  c.baudRate = "38400";
  c.fullName = "JOHN Q PUBLIC";
  c.bbsName = "The Test BBS";
  c.doorTitle = "Zandor Cards";
  c.doorVersion = " 1.11";
}

struct TerminalRig : FakePlatform {
  TerminalRig() { MakeRemoteAnsiCaller(caller); }
  CallerInfo caller;
  Terminal term{platform, caller};
};

}  // namespace zandor::support
