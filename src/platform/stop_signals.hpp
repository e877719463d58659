// SIGHUP, SIGTERM, SIGINT and SIGPIPE only set a flag (and wake any wait
// through a self-pipe); the door's next check ends the call in order.
#pragma once

#include <string_view>

#include "platform/wait_source.hpp"

struct termios;

namespace zandor {

class StopSignals final : public WaitSource {
 public:
  // Installs the handlers once per process; later calls return the same.
  static StopSignals& Install();
  // The signal caught first, or 0.
  int Pending() const;
  void Clear();
  int PollFd() const override;
  bool InputPending() const override { return Pending() != 0; }

  // The sysop's terminal while a terminal console has it in raw mode. A
  // second SIGTERM, SIGINT or SIGHUP before the first is cleared then writes
  // leaveBytes to fd, restores the saved settings and ends the process at once.
  static void ArmTerminalRestore(int fd, const termios& saved, std::string_view leaveBytes);
  static void DisarmTerminalRestore();
  // Restores the armed terminal now and disarms it (async-signal-safe).
  static void RestoreArmedTerminal();
};

}  // namespace zandor
