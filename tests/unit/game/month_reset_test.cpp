/*
 * Checks that a change of month runs the reset script once, after the caller's pending text has
 * been written out and while the lock file is held.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "game/screens/game.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_shell.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::TempDir;

struct GameRig {
  explicit GameRig(LocalTime now) {
    fake.clock.Set(now);
    support::MakeRemoteAnsiCaller(door.caller);
  }
  FakePlatform fake;
  Door door{fake.platform, ""};
  Game& game = door.game;
};

TEST(ScoreFiles, TheResetRunsUnderTheLockOnceWhatTheDoorSaidHasLeft) {
  TempDir dir;
  // This date lies in June and the clock stands at 1 July, so a reset is due.
  TempDir::Write("daily.fil", "06-30-1994\r\n");
  GameRig rig(LocalTime{1994, 7, 1, 0, 0, 5, 0});
  FakeScriptRunner scripts;
  rig.fake.platform.scripts = &scripts;
  rig.fake.link.Send("Good morning");
  std::string leftBefore;
  int lockTry = 0;
  scripts.duringRun = [&] {
    for (const std::string& write : rig.fake.link.Writes()) leftBefore += write;
    // An flock lock belongs to the open file, so a second open in the same process is refused as
    // well; LOCK_NB turns the wait into EWOULDBLOCK.
    const int fd = open("zandor.lck", O_RDWR | O_CLOEXEC);
    lockTry = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    close(fd);
  };
  rig.game.PrepareScoreFiles();
  EXPECT_EQ(scripts.Runs(), std::vector<std::string>{"reset.bat"});
  EXPECT_EQ(leftBefore, "Good morning");
  EXPECT_EQ(lockTry, EWOULDBLOCK);
}

}  // namespace
}  // namespace zandor
