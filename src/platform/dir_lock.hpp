// The directory lock that every read-modify-write of a shared file runs
// under, and the lock files of one holder each (a player's own lock).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique_fd.hpp"
#include "platform/wait_source.hpp"

namespace zandor::files {

// What a node does while another node holds the directory lock: the
// waiter decides what a wait listens to (a hang-up, a stop signal). A wait
// that must end (the caller has gone) says so; the lock wait is then given
// up and its claim dropped before GaveUp runs, so whatever GaveUp does (a
// door ending, which may take the lock again to save) never meets it.
class LockWaiter {
 public:
  virtual ~LockWaiter() = default;
  // The lock is busy: wait up to ms, or until lockTaken has input (the lock
  // is this node's now). attempt counts the waits of this one lock from 0.
  // False gives the wait up.
  virtual bool Wait(int attempt, std::int64_t ms, const WaitSource* lockTaken) = 0;
  // After a wait given up, with no lock held or claimed; may throw. When it
  // returns, the DirLock fails with a DoorError.
  virtual void GaveUp() {}
  // The lock was taken after at least one Wait.
  virtual void Taken() {}
};

// One advisory lock on a lock file in the door directory, held for the short
// read-modify-write of a shared file (and across the month's reset script).
// The lock file is "zandor.lck" in directory; other nodes are other
// processes, so the lock is flock() on a descriptor of this object's own.
// A busy lock is waited for by a thread of its own, blocked in flock so the
// lock passes on the moment it is let go; meanwhile the door's thread waits
// through the waiter, in waits from a millisecond growing to
// kLockRetryMaxMs, each of which ends as soon as the lock is taken. Any other
// failure is a DoorError.
inline constexpr std::int64_t kLockRetryMaxMs = 50;
class DirLock {
 public:
  explicit DirLock(LockWaiter& waiter, std::string_view directory = ".");
  ~DirLock();
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

 private:
  UniqueFd fd_;
};

// An advisory lock on byte `byte` of a lock file of its own (made when
// missing), tried once and never waited for: the descriptor that holds it,
// or an empty one when another descriptor holds it, in this process or
// another. The kernel lets go of it with the descriptor, so with the process
// however that ends: a killed door leaves nothing locked. Any other failure
// is a DoorError.
UniqueFd TryLockFile(std::string_view path, std::int64_t byte = 0);

// Whether the directory lock can work here at all: "" when it can, else why
// not, for the sysop (a network share without a lock service refuses every
// lock with ENOLCK or EOPNOTSUPP). It never waits: a lock another node holds
// shows that locks work. A lock file that cannot be made or opened is no
// lock problem but a file error (a read-only or full disk): DoorError, with
// words naming the cause.
std::string DirLockProblem(std::string_view directory = ".");
// The same test on any file (made when missing, as zandor.lck is): a check
// of the directory that must leave no lock file behind tries one of its own.
std::string LockProblemOn(std::string_view lockFile);

}  // namespace zandor::files
