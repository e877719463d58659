/*
 * Starts a door on the first day of a new month and looks, from inside the reset script it runs,
 * at what has reached the caller and whether the lock is held. The fake runner's callback gathers
 * both, and they are checked after PrepareScoreFiles returns.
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
using support::ScratchDir;

struct GameRig {
  GameRig(const std::string& directory, LocalTime now) : door(fake.platform, "", directory) {
    fake.clock.Set(now);
    support::MakeRemoteAnsiCaller(door.caller);
  }
  FakePlatform fake;
  Door door;
  Game& game = door.game;
};

TEST(ScoreFiles, TheResetRunsUnderTheLockOnceWhatTheDoorSaidHasLeft) {
  ScratchDir dir;
  dir.Write("daily.fil", "06-30-1994\r\n");
  GameRig rig(dir.path(), LocalTime{1994, 7, 1, 0, 0, 5, 0});
  FakeScriptRunner scripts;
  rig.fake.platform.scripts = &scripts;
  rig.fake.link.Send("Good morning");
  std::string leftBefore;
  int lockTry = 0;
  scripts.duringRun = [&] {
    for (const std::string& write : rig.fake.link.Writes()) leftBefore += write;
    const int fd = open(dir.Path("zandor.lck").c_str(), O_RDWR | O_CLOEXEC);
    // flock belongs to the open file, so this second open conflicts with the door's lock even
    // within one process. LOCK_NB makes it fail instead of waiting forever.
    lockTry = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    close(fd);
  };
  rig.game.PrepareScoreFiles();
  EXPECT_EQ(scripts.Runs(), std::vector<std::string>{dir.Path("reset.bat")});
  EXPECT_EQ(leftBefore, "Good morning");
  EXPECT_EQ(lockTry, EWOULDBLOCK);
}

}  // namespace
}  // namespace zandor
