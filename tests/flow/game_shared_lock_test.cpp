// A door directory whose locks do not work (a network share without a lock
// service): the door says so and does not play.
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/screens/game.hpp"
#include "platform/files.hpp"
#include "support/failing_syscall.hpp"
#include "support/fake_platform.hpp"
#include "support/in_child.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

using support::FakePlatform;
using support::TempDir;

// The refusal is checked from both ends: what the caller was sent while the door ran, and what the
// directory holds afterwards.
TEST(SharedLock, DirectoryWithoutWorkingLocksIsRefusedPlainly) {
  TempDir dir;
  std::filesystem::copy(ZANDOR_ASSETS_DIR, ".", std::filesystem::copy_options::recursive);
  // The drop file describes a caller on COM1: rather than a local one, because the refusal is
  // looked for in the text sent over the link.
  TempDir::Write("DOOR.SYS", files::JoinLines({"COM1:", "38400", "8", "2", "38400", "Y", "N",
                                               "Y", "Y", "ANNA LEE", "TOWN", "1", "2", "PW",
                                               "100", "3", "03-11-94", "2700", "45", "GR",
                                               "23", "N", "1", "1", "12-31-99", "7", "Z", "0",
                                               "0", "0", "9999"}));
  TempDir::Write("door.cfg", files::JoinLines({"DOOR.SYS", "Test BBS", "Sam", "Sysop", "", "",
                                               "1", "100"}));
  // Read before the door runs, so that the comparison at the end shows the opening counter was
  // left alone.
  const std::string counter = TempDir::Read("open.fil");
  // A seccomp filter cannot be taken off again once installed, so flock is made to fail in a child
  // and the other tests keep working locks. The child's verdict comes back as text: empty for
  // success, SKIP where no filter can be set up, otherwise the reason for the failure.
  const std::string failure = support::InChild([] {
    if (!support::FailSyscall(SYS_flock, ENOLCK)) return std::string("SKIP");
    FakePlatform fake;
    fake.link.AnswerCursorRequests(true);
    Door door(fake.platform, "door.cfg");
    if (door.Run() != 0) return std::string("exit code");
    const std::string sent = fake.link.SentText();
    if (sent.find("its game files cannot be locked") == std::string::npos) {
      // Only the last 300 characters are quoted. The size test keeps the unsigned subtraction from
      // wrapping: 120 characters sent give a start of 0, 1000 give 700.
      return "the caller was not told: " + sent.substr(sent.size() > 300 ? sent.size() - 300 : 0);
    }
    if (sent.find("instructions") != std::string::npos) return std::string("the door played on");
    return std::string();
  });
  if (failure == "SKIP") GTEST_SKIP() << "seccomp filters are not allowed here";
  EXPECT_EQ(failure, "");
  // One error line that also says why; nothing shared was touched.
  const std::vector<std::string> log = files::ReadLines("TESSLY.ERR");
  // Must stop the test on failure, since the lines below index log[0].
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Tessaly: ERROR # ")) << log[0];
  EXPECT_NE(log[0].find(" in Line 15 "), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("no working file locks"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(std::strerror(ENOLCK)), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("NFSv4"), std::string::npos) << log[0];
  EXPECT_EQ(TempDir::Read("open.fil"), counter);
  EXPECT_FALSE(std::filesystem::exists("daily.fil"));
  EXPECT_FALSE(std::filesystem::exists("user.zdr"));
}

}  // namespace
}  // namespace zandor
