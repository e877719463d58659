// Zandor Cards, a BBS door: builds the real machine and runs one call.
#include <memory>
#include <string>

#include "game/game.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/errors.hpp"
#include "platform/link.hpp"
#include "platform/shell.hpp"
#include "platform/stop_signals.hpp"

namespace {

// No serial, stdio or telnet link is built yet. Local mode never opens the
// line; a start from a BBS does, and is told plainly that it cannot be served
// instead of playing to nobody.
class NoCallerLink final : public zandor::NullLink {
 public:
  void Open(int, std::int16_t&, int, int, std::int32_t, int, bool) override {
    throw zandor::DoorError{zandor::err::kDeviceUnavailable, 0,
                            "This build has no serial, stdio or telnet link: start it with LOCAL."};
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace zandor;
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  SystemClock clock;
  StopSignals& stopSignals = StopSignals::Install();
  NoCallerLink link;
  std::unique_ptr<Console> terminal = OpenTerminalConsole(clock, false);
  HeadlessConsole headless;
  Console& console = terminal ? *terminal : static_cast<Console&>(headless);
  // F5 needs the sysop's own terminal; headless, the key does nothing.
  SystemShell shell;
  Platform platform{clock, console, link, &stopSignals, terminal ? &shell : nullptr};
  Door door(platform, tail);
  // Every failure ends inside the door with its log line; returning from here
  // lets the console put the sysop's terminal back.
  return door.Run();
}
