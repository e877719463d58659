// SIGHUP, SIGTERM, SIGINT and SIGPIPE only set a flag (and wake any wait
// through a self-pipe); the door's next check ends the call in order.
#pragma once

#include "platform/wait_source.hpp"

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
};

}  // namespace zandor
