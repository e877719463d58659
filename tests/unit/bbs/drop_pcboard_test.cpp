// The PCBoard writers beyond a plain round trip: what the sysop changed
// during the call lands in the right bytes, and a caller the users file does
// not hold never adds a record to the BBS's user base.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.hpp"
#include "unit/bbs/drop_rig.hpp"

namespace zandor {
namespace {

using testing_drop::DropRig;
using testing_drop::Word;

constexpr std::size_t kCallerRecord = 2 * 400;  // the fixtures' caller is record 3

TEST(PcboardWrite, ChangedFieldsGoBackIntoTheirOwnBytes) {
  for (const char* fixture : {"pcboard", "users-sys-1500"}) {
    const bool usersSys = std::string(fixture) != "pcboard";
    DropRig rig;
    rig.CopyFixture(fixture);
    const std::string sysBefore = rig.Bytes("PCBOARD.SYS");
    rig.Read(usersSys ? "USERS.SYS" : "PCBOARD.SYS");
    // The sysop flipped every switch and raised the level; the flag byte was
    // blank and PCBOARD.DAT did not make it "X".
    rig.caller.localDisplay = !rig.caller.localDisplay;
    rig.caller.printerOn = !rig.caller.printerOn;
    rig.caller.pageBell = !rig.caller.pageBell;
    rig.caller.callerAlarm = !rig.caller.callerAlarm;
    rig.caller.sysopFlag = "";
    rig.caller.securityLevel = 120;
    rig.caller.downloadBytesAllowed = 7 * 1024 + 1023;
    rig.caller.languageExt = " FR ";
    rig.caller.lastCallDate = "03-12-94";
    rig.Write();

    const std::string sys = rig.Bytes("PCBOARD.SYS");
    EXPECT_EQ(sys.substr(0, 9), " 0-1 0-1 ") << fixture;
    EXPECT_EQ(sys.substr(63, 2), Word(7)) << fixture;  // kilobytes, fraction dropped
    // The language extension belongs to the PCBOARD.SYS writer only.
    EXPECT_EQ(sys.substr(80, 4), usersSys ? sysBefore.substr(80, 4) : "FR  ") << fixture;

    const std::string users = rig.Bytes("main/users");
    EXPECT_EQ(static_cast<unsigned char>(users[kCallerRecord + 107]), 120u) << fixture;
    EXPECT_EQ(users.substr(kCallerRecord + 87, 6), "940312") << fixture;
    if (usersSys) {
      EXPECT_EQ(rig.Bytes("USERS.SYS").substr(145, 2), Word(120));
    }
  }
}

TEST(PcboardWrite, CallerMissingFromTheUsersFileLeavesItAlone) {
  struct Case {
    const char* fixture;
    const char* drop;
    bool removeUsersFile;  // otherwise the record number is past its end
  };
  const Case cases[] = {{"pcboard", "PCBOARD.SYS", false},
                        {"pcboard", "PCBOARD.SYS", true},
                        {"users-sys-1400", "USERS.SYS", false},
                        {"users-sys-1500", "USERS.SYS", true}};
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.fixture) + (t.removeUsersFile ? " without users file" : ""));
    DropRig rig;
    rig.CopyFixture(t.fixture);
    std::string sys = rig.Bytes("PCBOARD.SYS");
    sys.replace(23, 2, Word(9));
    rig.Put("PCBOARD.SYS", sys);
    if (t.removeUsersFile) files::Remove(rig.UpperPath("MAIN/USERS"));
    const std::string usersBefore = t.removeUsersFile ? "" : rig.Bytes("main/users");

    rig.Read(t.drop);
    EXPECT_EQ(rig.caller.userRecord, 9);
    rig.caller.minutesLeft = 45;
    rig.Write();

    if (t.removeUsersFile) {
      EXPECT_FALSE(std::filesystem::exists(rig.dir.path() / "main" / "users"));
    } else {
      EXPECT_EQ(rig.Bytes("main/users"), usersBefore);
    }
    // The drop files still carry the caller's time back.
    EXPECT_EQ(rig.Bytes("PCBOARD.SYS").substr(109, 2), Word(45));
    if (std::string(t.drop) == "USERS.SYS") {
      EXPECT_EQ(rig.Bytes("USERS.SYS")[39], '\x01');
    }
  }
}

// The users file was there when the door started and is gone at exit: an
// error for the log, not a new user base holding one record.
TEST(PcboardWrite, UsersFileGoneAtExitIsAnError) {
  DropRig rig;
  rig.CopyFixture("pcboard");
  const std::string sys = rig.Bytes("PCBOARD.SYS");
  rig.Read("PCBOARD.SYS");
  files::Remove(rig.UpperPath("MAIN/USERS"));
  try {
    rig.Write();
    ADD_FAILURE() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, 53);
    EXPECT_EQ(e.place, kPlaceWriteBase + kDropPcboardSys);
  }
  EXPECT_FALSE(std::filesystem::exists(rig.dir.path() / "main" / "users"));
  EXPECT_EQ(rig.Bytes("PCBOARD.SYS"), sys);
}

}  // namespace
}  // namespace zandor
