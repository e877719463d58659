// Zandor Cards, a BBS door: builds the real machine and runs one call.
#include <memory>
#include <string>

#include "game/game.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/errors.hpp"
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
  try {
    return door.Run();
  } catch (const DoorError&) {
    // Every failure is logged where it happens; one that escapes still must
    // not leave the BBS with a crashed door.
    return 0;
  }
}
