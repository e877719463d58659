// Runs a piece of a test in a forked child: for tests that replace standard
// input/output, raise signals or change terminal settings, none of which may
// leak into the test runner. The body returns "" on success or what went
// wrong; a child that hangs is killed by an alarm and reported.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace zandor::support {

inline std::string InChild(const std::function<std::string()>& body, unsigned alarmSeconds = 20) {
  int report[2];
  if (pipe(report) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    alarm(alarmSeconds);
    const std::string failure = body();
    if (write(report[1], failure.data(), failure.size()) < 0) _exit(98);
    _exit(failure.empty() ? 0 : 1);
  }
  close(report[1]);
  std::string failure;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
    failure.append(buffer, static_cast<std::size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) {
    return failure + " (child killed by signal " + std::to_string(WTERMSIG(status)) + ")";
  }
  return failure;
}

}  // namespace zandor::support
