#include "platform/unique_fd.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace zandor {

void UniqueFd::reset(int fd) noexcept {
  const int old = std::exchange(fd_, fd);
  if (old >= 0) close(old);
}

int UniqueFd::CloseReporting() noexcept {
  const int old = release();
  if (old < 0 || close(old) == 0 || errno == EINTR) return 0;
  return errno;
}

bool UniqueFd::DupOnto(int target) const noexcept {
  int result = -1;
  do {
    result = dup2(fd_, target);
  } while (result < 0 && errno == EINTR);
  return result >= 0;
}

void UniqueFd::CloseAllFrom(int first, int highest) noexcept {
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
  for (int fd = first; fd <= highest; ++fd) close(fd);
}

int UniqueFd::HighestPossible() noexcept {
  const long openMax = sysconf(_SC_OPEN_MAX);
  return openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) - 1 : 65535;
}

}  // namespace zandor
