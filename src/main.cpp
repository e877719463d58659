// Zandor Cards, a BBS door: builds the real machine and runs one call.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "admin/options.hpp"
#include "bbs/door.hpp"
#include "game/screens/game.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/shell.hpp"
#include "platform/stop_signals.hpp"
#include "platform/system_link.hpp"
#include "record/number_text.hpp"

int main(int argc, char** argv) {
  using namespace zandor;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (admin::AsksOwnOption(args)) return admin::RunOwnOption(args, std::cout, std::cerr);
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  SystemClock clock;
  StopSignals& stopSignals = StopSignals::Install();
  // The link goes last out: its destructor gives the BBS its connection back
  // as it was handed over, after everything else has said goodbye.
  SystemLink link(&stopSignals);
  // With "/FD" the caller is on standard input/output; a controlling terminal
  // that is that same connection belongs to the caller and is no local
  // console (nor a way to the sysop's keys).
  const std::string upperTail = UpperCase(tail.substr(std::min(tail.find_first_not_of(' '), tail.size())));
  const bool stdioIsCaller = !TailAsksLocal(upperTail) && TailAsksFossil(upperTail);
  if (stdioIsCaller) QuietStandardErrorIfSameAs(0);
  std::unique_ptr<Console> terminal = OpenTerminalConsole(clock, stdioIsCaller);
  // A drop file may name the caller's line itself (DOOR32.SYS); when that is
  // the terminal the door was started on, it is the caller's, not the sysop's.
  link.onAdopt = [&terminal](int fd) {
    if (terminal) terminal->LetGoIfSameTerminal(fd);
    QuietStandardErrorIfSameAs(fd);
  };
  HeadlessConsole headless;
  Console& console = terminal ? *terminal : static_cast<Console&>(headless);
  // F5 needs the sysop's own terminal; headless, the key does nothing.
  SystemShell shell({&stopSignals, link.HangupWatch()});
  SystemScriptRunner scripts;
  Platform platform{clock, console, link, &stopSignals, terminal ? &shell : nullptr, &scripts};
  // The game's files are in the directory the BBS starts the door in.
  Door door(platform, tail, ".");
  // Every failure ends inside the door with its log line; returning from here
  // lets the console put the sysop's terminal back.
  return door.Run();
}
