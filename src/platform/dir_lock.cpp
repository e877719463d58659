#include "platform/dir_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/errors.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_paths.hpp"

namespace zandor::files {

using namespace internal;

namespace {

// Takes the lock with a blocking flock on a thread of its own: the kernel
// hands the lock over the moment it is let go, while the door's own thread
// goes on listening to the line. The thread says when it is done through a
// pipe, which is what a wait polls. A wait given up leaves the thread to
// drop the lock and the descriptor whenever its flock returns.
class LockTaker final : public WaitSource {
 public:
  enum Phase { kWaiting, kTaken, kFailed, kAbandoned };

  explicit LockTaker(int fd) : state_(std::make_shared<State>()) {
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) ThrowErrno(errno, "lock wait");
    state_->wakeRead.reset(wake[0]);
    state_->wakeWrite.reset(wake[1]);
    state_->fd = fd;
    try {
      std::thread([state = state_] { Take(*state); }).detach();
    } catch (const std::system_error& e) {
      ThrowErrno(e.code().value(), "lock wait");
    }
  }
  int PollFd() const override { return state_->wakeRead.get(); }
  bool InputPending() const override { return state_->phase.load() != kWaiting; }
  Phase Now() const { return static_cast<Phase>(state_->phase.load()); }
  int Error() const { return state_->error; }
  // Gives the wait up. While the thread still waits, it takes fd over and
  // closes it once its flock returns; when it has already finished, fd
  // stays the caller's.
  void Abandon(UniqueFd& fd) {
    int waiting = kWaiting;
    if (state_->phase.compare_exchange_strong(waiting, kAbandoned)) (void)fd.release();
  }

 private:
  struct State {
    int fd = -1;  // the lock's, until the wait is given up
    UniqueFd wakeRead;
    UniqueFd wakeWrite;
    int error = 0;
    std::atomic<int> phase{kWaiting};
  };

  static void Take(State& state) {
    // Stop signals are for the door's own thread, whose wait they end.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    const int result = RetryEintr([&] { return flock(state.fd, LOCK_EX); });
    state.error = result == 0 ? 0 : errno;
    int waiting = kWaiting;
    if (state.phase.compare_exchange_strong(waiting, result == 0 ? kTaken : kFailed)) {
      if (write(state.wakeWrite.get(), "!", 1) < 0) {
        // The phase alone already ends the wait.
      }
    } else {
      // The wait was given up and the descriptor is this thread's
      // (Abandon): the lock goes with it.
      UniqueFd(state.fd).reset();
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace

DirLock::DirLock(LockWaiter& waiter, std::string_view directory) {
  const std::string path = Resolve(std::string(directory) + "/zandor.lck");
  fd_ = OpenLockOrThrow(path);
  if (RetryEintr([&] { return flock(fd_.get(), LOCK_EX | LOCK_NB); }) == 0) return;
  if (errno != EWOULDBLOCK) {
    const int e = errno;
    fd_.reset();
    ThrowErrno(e, "lock " + path);
  }
  std::optional<LockTaker> taker;
  // Drops the claim: the thread keeps the descriptor when it is still
  // waiting, and otherwise the lock it took goes with the descriptor.
  const auto letGo = [&] {
    if (taker) taker->Abandon(fd_);
    fd_.reset();
  };
  bool givenUp = false;
  try {
    taker.emplace(fd_.get());
    std::int64_t nextWaitMs = 1;
    int attempt = 0;
    while (!givenUp && taker->Now() == LockTaker::kWaiting) {
      givenUp = !waiter.Wait(attempt++, nextWaitMs, &*taker);
      nextWaitMs = std::min(nextWaitMs * 2, kLockRetryMaxMs);
    }
    if (!givenUp && taker->Now() == LockTaker::kFailed) {
      ThrowErrno(taker->Error(), "lock " + path);
    }
  } catch (...) {
    letGo();
    throw;
  }
  if (givenUp) {
    letGo();
    waiter.GaveUp();
    throw DoorError{err::kDeviceUnavailable, 0, "lock wait given up: " + path};
  }
  try {
    waiter.Taken();
  } catch (...) {
    letGo();
    throw;
  }
}

DirLock::~DirLock() {
  if (fd_) flock(fd_.get(), LOCK_UN);
}

UniqueFd TryLockFile(std::string_view path, std::int64_t byte) {
  const std::string resolved = Resolve(path);
  UniqueFd fd = OpenLockOrThrow(resolved);
  // An open file description's lock (not the process's), so that it goes
  // only with its own descriptor, and a byte of the file rather than all.
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  if (RetryEintr([&] { return fcntl(fd.get(), F_OFD_SETLK, &range); }) == 0) return fd;
  const int e = errno;
  if (e != EAGAIN && e != EACCES) ThrowErrno(e, "lock " + resolved);
  return {};
}

std::string DirLockProblem(std::string_view directory) {
  return LockProblemOn(Resolve(std::string(directory) + "/zandor.lck"));
}

std::string LockProblemOn(std::string_view lockFile) {
  const std::string path(lockFile);
  const char* kind = nullptr;
  const UniqueFd fd = OpenLockFile(path, kind);
  if (kind != nullptr) throw NotPlainError(path, kind, "lock");
  if (!fd) {
    // A read-only or full disk, or a folder the door may not write in: that
    // is what the sysop must hear, not a word on locks.
    const int e = errno;
    const std::string cause = std::string(": ") + std::strerror(e);
    const std::string words = "cannot make " + path + cause;
    throw DoorError{ErrorCodeFromErrno(e), 0, "lock " + words, words,
                    "cannot make " + FileNameOf(path) + cause};
  }
  std::string problem;
  if (RetryEintr([&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) {
    flock(fd.get(), LOCK_UN);
  } else if (errno != EWOULDBLOCK) {
    problem = "cannot lock " + path + ": " + std::strerror(errno);
  }
  return problem;
}

}  // namespace zandor::files
