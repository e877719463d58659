#include "platform/stop_signals.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/errors.hpp"

namespace zandor {
namespace {

// Everything the handler touches: lock-free atomics and plain storage that is
// written before the handler can look at it.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> pendingSignal{0};
std::atomic<int> stopsSeen{0};  // SIGTERM, SIGINT, SIGHUP since the last Clear
int wakeRead = -1;
int wakeWrite = -1;

std::atomic<int> terminalArmed{0};
int terminalFd = -1;
termios terminalSaved{};
char terminalLeave[64];
std::size_t terminalLeaveLength = 0;

constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGPIPE};

extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  // The door did not get round to the first one: the sysop wants out now,
  // and the terminal must not stay raw behind it.
  if (signal != SIGPIPE && stopsSeen.fetch_add(1) > 0 && terminalArmed.load() != 0) {
    StopSignals::RestoreArmedTerminal();
    _exit(0);
  }
  int none = 0;
  pendingSignal.compare_exchange_strong(none, signal);
  if (wakeWrite >= 0 && write(wakeWrite, "!", 1) < 0) {
    // A full pipe already wakes the waiter.
  }
  errno = savedErrno;
}

}  // namespace

StopSignals& StopSignals::Install() {
  static StopSignals& instance = [] () -> StopSignals& {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) ThrowErrno(errno, "stop signal pipe");
    wakeRead = fds[0];
    wakeWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR
    for (int s : kStopSignals) sigaction(s, &action, nullptr);
    static StopSignals signals;
    return signals;
  }();
  return instance;
}

int StopSignals::Pending() const { return pendingSignal.load(); }

void StopSignals::Clear() {
  // Flags first: a signal that lands in between keeps its flag, and the flag
  // alone already makes a wait return.
  pendingSignal.store(0);
  stopsSeen.store(0);
  char buffer[64];
  while (read(wakeRead, buffer, sizeof buffer) > 0) {
  }
}

int StopSignals::PollFd() const { return wakeRead; }

void StopSignals::ArmTerminalRestore(int fd, const termios& saved, std::string_view leaveBytes) {
  terminalArmed.store(0);
  terminalFd = fd;
  terminalSaved = saved;
  terminalLeaveLength = std::min(leaveBytes.size(), sizeof terminalLeave);
  std::memcpy(terminalLeave, leaveBytes.data(), terminalLeaveLength);
  terminalArmed.store(1);
}

void StopSignals::DisarmTerminalRestore() { terminalArmed.store(0); }

void StopSignals::RestoreArmedTerminal() {
  if (terminalArmed.exchange(0) == 0) return;
  // The descriptor is non-blocking; a few tries are all a handler can afford.
  std::size_t done = 0;
  for (int tries = 0; done < terminalLeaveLength && tries < 8; ++tries) {
    const ssize_t n = write(terminalFd, terminalLeave + done, terminalLeaveLength - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    if (n < 0 && errno != EINTR && errno != EAGAIN) break;
  }
  tcsetattr(terminalFd, TCSANOW, &terminalSaved);
}

}  // namespace zandor
