// A lock of one's own on one byte of a lock file, held by its descriptor.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/crash_states.hpp"
#include "support/temp_dir.hpp"

namespace zandor::files {
namespace {

using support::TempDir;

TEST(TryLockFile, OneHolderPerByteUntilItsDescriptorGoes) {
  TempDir dir;
  UniqueFd january = TryLockFile("player1.lck", 1);
  ASSERT_TRUE(january);
  EXPECT_FALSE(TryLockFile("PLAYER1.LCK", 1)) << "the same byte, from another descriptor";
  EXPECT_TRUE(TryLockFile("player1.lck", 2)) << "another byte is another lock";
  EXPECT_TRUE(TryLockFile("player2.lck", 1)) << "another file";
  january.reset();
  EXPECT_TRUE(TryLockFile("player1.lck", 1));
}

TEST(TryLockFile, AHolderKilledOutrightHoldsNothing) {
  TempDir dir;
  const pid_t holder = fork();
  if (holder == 0) {
    const UniqueFd fd = TryLockFile("player1.lck", 3);
    if (fd) raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the holder never took the lock";
  EXPECT_TRUE(TryLockFile("player1.lck", 3));
}

// A lock file is no data, but it is a name in the directory: the crash
// explorer must hear of its making to put it in the states a cut leaves.
TEST(TryLockFile, EveryLockFileMadeIsReportedOnceAsCreated) {
  struct NeverWaits final : LockWaiter {
    bool Wait(int, std::int64_t, const WaitSource*) override { return false; }
  } waiter;
  TempDir dir;
  support::ChangeRecorder recorder(nullptr);
  for (int call = 0; call < 2; ++call) {
    ASSERT_TRUE(TryLockFile("player1.lck", 1));
    { DirLock lock(waiter); }
    RemoveDeadTemporaries();
    EXPECT_EQ(DirLockProblem(), "");
  }
  std::vector<std::string> created;
  for (const support::FileChange& change : recorder.changes()) {
    EXPECT_EQ(change.kind, support::FileChange::kCreated) << change.Describe();
    created.push_back(change.path);
  }
  EXPECT_EQ(created, (std::vector<std::string>{"player1.lck", "./zandor.lck", "./zandor.swp"}));
}

TEST(TryLockFile, ALockFileThatCannotBeMadeIsADoorError) {
  TempDir dir;
  EXPECT_THROW(TryLockFile("no-such-folder/player1.lck"), zandor::DoorError);
}

}  // namespace
}  // namespace zandor::files
