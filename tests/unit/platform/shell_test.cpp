#include "platform/shell.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/clock.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_shell.hpp"
#include "support/in_child.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::TempDir;

// A pseudo-terminal that a child process makes its controlling terminal, as
// the sysop's terminal is the door's.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  int master = -1;
  int slave = -1;
};

// Runs body in a child process that owns the pty as its controlling
// terminal and has pipes, like a caller's connection, as standard input and
// output and on descriptor 9. Returns what went wrong, "" when nothing.
std::string InDoorProcess(const Pty& pty, const std::function<std::string()>& body) {
  // The alarm: a shell that never ends fails the test instead of hanging it.
  return support::InChild([&]() -> std::string {
    int callerIn[2];
    int callerOut[2];
    if (setsid() < 0 || ioctl(pty.slave, TIOCSCTTY, 0) != 0) return "no controlling terminal";
    if (pipe(callerIn) != 0 || pipe(callerOut) != 0 || dup2(callerIn[0], 0) < 0 ||
        dup2(callerOut[1], 1) < 0 || dup2(callerIn[1], 9) < 0) {
      return "no caller pipes";
    }
    return body();
  });
}

// What the shell found about itself.
constexpr char kReportingShell[] = R"(#!/bin/sh
tty=no; [ -t 0 ] && [ -t 1 ] && [ -t 2 ] && tty=yes
open=""
for fd in 3 4 5 6 7 8 9; do [ -e /proc/$$/fd/$fd ] && open="$open $fd"; done
read -r stat < /proc/$$/stat
set -- $stat
fg=no; [ "$5" = "$$" ] && [ "$8" = "$$" ] && fg=yes
echo "tty=$tty open=[$open] foreground=$fg" > "$ZANDOR_SHELL_REPORT"
exit 7
)";

std::string ReadAll(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "(no report)";
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// After the shell: the door has the terminal back and no child left over.
std::string DoorAfterShell(const Pty& pty) {
  if (tcgetpgrp(pty.slave) != getpgrp()) return "terminal not given back to the door";
  errno = 0;
  if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) return "shell not reaped";
  return "";
}

TEST(SystemShell, RunsOnTheTerminalWithoutTheCallersDescriptors) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  TempDir dir;
  const std::string script = (dir.path() / "sysop-shell").string();
  const std::string report = (dir.path() / "report").string();
  TempDir::Write("sysop-shell", kReportingShell);
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);

  const std::string failure = InDoorProcess(pty, [&]() -> std::string {
    setenv("SHELL", script.c_str(), 1);
    setenv("ZANDOR_SHELL_REPORT", report.c_str(), 1);
    SystemShell shell;
    const int status = shell.RunInteractive();
    if (status != 7) return "exit status " + std::to_string(status);
    return DoorAfterShell(pty);
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadAll(report), "tty=yes open=[] foreground=yes\n");
}

TEST(SystemShell, FallsBackToBinShWhenShellIsMissingOrUnset) {
  for (const char* shellVar : {"/nonexistent/shell", static_cast<const char*>(nullptr)}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    // The sysop's typing, waiting on the terminal for the shell to read.
    const std::string typed = "exit 3\n";
    ASSERT_EQ(write(pty.master, typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    const std::string failure = InDoorProcess(pty, [&]() -> std::string {
      if (shellVar != nullptr) {
        setenv("SHELL", shellVar, 1);
      } else {
        unsetenv("SHELL");
      }
      SystemShell shell;
      const int status = shell.RunInteractive();
      if (status != 3) return "exit status " + std::to_string(status);
      return DoorAfterShell(pty);
    });
    EXPECT_EQ(failure, "") << (shellVar ? shellVar : "SHELL unset");
  }
}

// A watch on a pipe: it fires once a byte is written to the pipe, as the
// stop-signal pipe does when SIGTERM arrives.
struct PipeWatch final : WaitSource {
  PipeWatch() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~PipeWatch() override {
    close(fds[0]);
    close(fds[1]);
  }
  int PollFd() const override { return fds[0]; }
  bool InputPending() const override { return false; }
  int fds[2];
};

TEST(SystemShell, AHangupEndsTheShellAndEveryProcessInItsGroup) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  TempDir dir;
  const std::string script = (dir.path() / "sysop-shell").string();
  const std::string pidFile = (dir.path() / "child").string();
  // A shell with a background job, neither of which would ever end alone.
  TempDir::Write("sysop-shell",
                 "#!/bin/sh\nsleep 300 & echo $! > \"$ZANDOR_CHILD\"\nexec sleep 300\n");
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);

  const std::string failure = InDoorProcess(pty, [&]() -> std::string {
    setenv("SHELL", script.c_str(), 1);
    setenv("ZANDOR_CHILD", pidFile.c_str(), 1);
    PipeWatch hangup;
    const pid_t writer = fork();
    if (writer == 0) {
      // The caller hangs up once the shell is well under way.
      poll(nullptr, 0, 300);
      if (write(hangup.fds[1], "!", 1) != 1) _exit(1);
      _exit(0);
    }
    SystemShell shell({&hangup});
    const int status = shell.RunInteractive();
    waitpid(writer, nullptr, 0);
    if (status != 128 + SIGHUP) return "exit status " + std::to_string(status);
    const std::string job = ReadAll(pidFile);
    if (job.empty() || job == "(no report)") return "no background job";
    const pid_t jobPid = static_cast<pid_t>(std::stol(job));
    // The job is the shell's child, reparented when the shell died: it must
    // be gone or a zombie about to be reaped by init, never still sleeping.
    for (int tries = 0; tries < 100 && kill(jobPid, 0) == 0; ++tries) {
      const std::string state = ReadAll("/proc/" + job.substr(0, job.size() - 1) + "/stat");
      if (state.find(") Z") != std::string::npos) break;
      poll(nullptr, 0, 10);
    }
    const std::string state = ReadAll("/proc/" + job.substr(0, job.size() - 1) + "/stat");
    if (state != "(no report)" && state.find(") Z") == std::string::npos) {
      return "background job still running: " + state;
    }
    return DoorAfterShell(pty);
  });
  EXPECT_EQ(failure, "");
}

TEST(SystemShell, WithoutATerminalNothingStarts) {
  const pid_t pid = fork();
  if (pid == 0) {
    // A process without a controlling terminal, as a door a BBS runs on a
    // pipe or socket.
    if (setsid() < 0) _exit(2);
    SystemShell shell;
    _exit(shell.RunInteractive() == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FakeShell, RecordsRunsAndTakesItsTimeOnTheFakeClock) {
  FakeClock clock;
  FakeShell shell(clock, 90'000);
  std::int64_t seenAt = -1;
  shell.duringRun = [&] { seenAt = clock.MonotonicMs(); };
  shell.exitStatus = 4;
  const std::int64_t start = clock.MonotonicMs();
  EXPECT_EQ(shell.RunInteractive(), 4);
  EXPECT_EQ(shell.RunInteractive(), 4);
  EXPECT_EQ(shell.Runs(), 2);
  EXPECT_EQ(clock.MonotonicMs() - start, 180'000);
  EXPECT_EQ(seenAt - start, 180'000);
}

TEST(SystemScriptRunner, RunsDetachedFromTheDoorsDescriptorsAndIsReaped) {
  TempDir dir;
  // A descriptor the door holds without close-on-exec, such as an inherited
  // port, must not reach the script.
  const int held = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 3);
  const std::string fd = std::to_string(held);
  TempDir::Write("RESET.BAT",
                 "set -- $(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                 "echo \"$@\" > standard.txt\n"
                 "if [ -e /proc/$$/fd/" +
                     fd +
                     " ]; then echo leaked; else echo closed; fi"
                     " > held.txt\n"
                     "pwd -P > where.txt\n"
                     "exit 7\n");
  EXPECT_TRUE(SystemScriptRunner().Run("reset.bat"));
  close(held);

  EXPECT_EQ(TempDir::Read("standard.txt"), "/dev/null /dev/null /dev/null\n");
  EXPECT_EQ(TempDir::Read("held.txt"), "closed\n");
  EXPECT_EQ(TempDir::Read("where.txt"), std::filesystem::canonical(dir.path()).string() + "\n");
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(SystemScriptRunner, MissingScriptOrDirectoryIsNotRun) {
  TempDir dir;
  EXPECT_FALSE(SystemScriptRunner().Run("reset.bat"));
  std::filesystem::create_directory("reset.bat");
  EXPECT_FALSE(SystemScriptRunner().Run("reset.bat"));
}

}  // namespace
}  // namespace zandor
