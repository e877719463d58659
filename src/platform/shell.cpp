#include "platform/shell.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/unique_fd.hpp"

namespace zandor {
namespace {

constexpr char kFallbackShell[] = "/bin/sh";

// Dispositions that survive exec when ignored, and the ones a shell expects
// at their default: the door's own handling of them is not the shell's.
constexpr int kResetSignals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGPIPE,
                                 SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGALRM};

// Makes pgrp the terminal's foreground group. A process outside that group
// would be stopped by SIGTTOU for asking, so the signal is held meanwhile.
void GiveTerminalTo(int tty, pid_t pgrp) {
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(tty, pgrp);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

[[noreturn]] void BecomeShell(const UniqueFd& tty, int highestFd, bool foreground,
                              char* const shellArgv[], char* const fallbackArgv[]) {
  if (foreground) {
    setpgid(0, 0);
    GiveTerminalTo(tty.get(), getpid());
  }
  for (int sig : kResetSignals) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (!tty.DupOnto(0) || !tty.DupOnto(1) || !tty.DupOnto(2)) _exit(127);
  UniqueFd::CloseAllFrom(3, highestFd);
  execv(shellArgv[0], shellArgv);
  execv(fallbackArgv[0], fallbackArgv);
  _exit(127);
}

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The child's status once it has ended, -1 while it runs or on failure.
bool Reaped(pid_t pid, int& result) {
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) {
    result = StatusOf(status);
    return true;
  }
  if (r < 0 && errno != EINTR) {
    result = -1;
    return true;
  }
  return false;
}

constexpr int kHangupGraceMs = 1000;
constexpr int kSliceMs = 50;

// What a terminal hang-up does to a session: SIGHUP (and SIGCONT, for a
// stopped job) to the whole group; whatever outlives a second is killed.
int HangUp(pid_t pid, bool ownGroup) {
  const pid_t target = ownGroup ? -pid : pid;
  kill(target, SIGHUP);
  kill(target, SIGCONT);
  int result = -1;
  for (int waited = 0; waited < kHangupGraceMs; waited += kSliceMs) {
    if (Reaped(pid, result)) return result;
    poll(nullptr, 0, kSliceMs);
  }
  kill(target, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return StatusOf(status);
}

int WaitFor(pid_t pid, bool ownGroup, const std::vector<const WaitSource*>& watches) {
  // The child's end wakes the poll as a readable pidfd; without one (an old
  // kernel) the wait looks again every slice.
  const UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  int result = -1;
  for (;;) {
    if (Reaped(pid, result)) break;
    std::vector<pollfd> fds;
    if (pidfd) fds.push_back(pollfd{pidfd.get(), POLLIN, 0});
    bool fired = false;
    for (const WaitSource* w : watches) {
      if (w == nullptr) continue;
      fired = fired || w->InputPending();
      if (w->PollFd() >= 0) {
        fds.push_back(pollfd{w->PollFd(), static_cast<short>(w->HangupOnly() ? POLLRDHUP : POLLIN), 0});
      }
    }
    if (!fired) {
      poll(fds.data(), fds.size(), pidfd ? -1 : kSliceMs);
      for (std::size_t i = pidfd ? 1 : 0; i < fds.size(); ++i) fired = fired || fds[i].revents != 0;
    }
    if (fired) {
      result = HangUp(pid, ownGroup);
      break;
    }
  }
  return result;
}

}  // namespace

int SystemShell::RunInteractive() {
  const char* fromEnv = std::getenv("SHELL");
  std::string shell = (fromEnv != nullptr && *fromEnv != '\0') ? fromEnv : kFallbackShell;
  std::string fallback = kFallbackShell;
  char* const shellArgv[] = {shell.data(), nullptr};
  char* const fallbackArgv[] = {fallback.data(), nullptr};

  UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty) return -1;
  if (tty.get() <= 2) {
    // dup2 onto itself would keep close-on-exec and lose the terminal.
    tty = UniqueFd(fcntl(tty.get(), F_DUPFD_CLOEXEC, 3));
    if (!tty) return -1;
  }
  // Only a door that holds the terminal's foreground can hand it on.
  const bool foreground = tcgetpgrp(tty.get()) == getpgrp();
  // After the fork the child makes only async-signal-safe calls.
  const int highestFd = UniqueFd::HighestPossible();

  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) BecomeShell(tty, highestFd, foreground, shellArgv, fallbackArgv);

  if (foreground) {
    // Either side may get here first; the other's call then changes nothing.
    setpgid(pid, pid);
    GiveTerminalTo(tty.get(), pid);
  }
  const int status = WaitFor(pid, foreground, watches_);
  if (foreground) GiveTerminalTo(tty.get(), getpgrp());
  return status;
}

bool SystemScriptRunner::Run(std::string_view scriptPath) {
  std::string path = files::Resolve(scriptPath);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string folder = files::ParentOf(path);
  const std::string script = "./" + files::FileNameOf(path);
  if (path.front() != '/') path = "./" + path;

  // Everything the child needs is ready before the fork: after it, only
  // async-signal-safe calls.
  const int highestFd = UniqueFd::HighestPossible();
  sigset_t noSignals;
  sigemptyset(&noSignals);

  const pid_t child = fork();
  if (child < 0) ThrowErrno(errno, "fork for " + path);
  if (child == 0) {
    sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    for (int s : {SIGPIPE, SIGHUP, SIGTERM, SIGINT, SIGQUIT}) signal(s, SIG_DFL);
    // The child's own, until exec: it becomes the script's standard handles.
    const UniqueFd devNull(open("/dev/null", O_RDWR));
    if (devNull) {
      for (int fd = 0; fd <= 2; ++fd) devNull.DupOnto(fd);
    }
    // The lock file, the port and every other descriptor of the door stay
    // with the door.
    UniqueFd::CloseAllFrom(3, highestFd);
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) ThrowErrno(errno, "wait for " + path);
  }
  return true;
}

}  // namespace zandor
