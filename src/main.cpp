// Zandor Cards, a BBS door: builds the real machine and runs one call.
#include <memory>
#include <string>

#include "game/game.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/link.hpp"
#include "platform/stop_signals.hpp"

int main(int argc, char** argv) {
  using namespace zandor;
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  SystemClock clock;
  StopSignals& stopSignals = StopSignals::Install();
  NullLink link;
  std::unique_ptr<Console> terminal = OpenTerminalConsole(clock, false);
  HeadlessConsole headless;
  Console& console = terminal ? *terminal : static_cast<Console&>(headless);
  Platform platform{clock, console, link, &stopSignals};
  Door door(platform, tail);
  // Every failure ends inside the door with its log line; returning from here
  // lets the console put the sysop's terminal back.
  return door.Run();
}
