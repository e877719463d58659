/*
 * Runs the door's installation check against throwaway directories and compares the printed report
 * and exit code with what a sysop should get. Most tests build an Installation, change something
 * in it, call Doctor(), then look for a report line by its leading word and a part of its text.
 * Exit code 0 goes with a report free of complaints, 1 with a warning or a failure, and 2 with a
 * call that names no configuration. The log and mount tests instead hand sample text straight to
 * the functions that interpret it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "admin/doctor.hpp"
#include "admin/doctor_checks.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"

namespace zandor::admin {
namespace {

namespace fs = std::filesystem;
using support::TempDir;

// A door directory made from the shipped game files, a node folder with a
// caller's DOOR.SYS in it, and node1.cfg beside the game naming it.
struct Installation {
  // Members are initialised in the order they are declared, so temp has to stay first: door and
  // node are built from its path, and config from door.
  TempDir temp;
  fs::path door = temp.path() / "door";
  fs::path node = temp.path() / "node1";
  fs::path config = door / "node1.cfg";

  // The recursive copy comes first because it makes the door folder that WriteConfig writes into.
  // The drop file is copied too, so a case can shorten or rename it without touching the fixture.
  Installation() {
    fs::copy(ZANDOR_ASSETS_DIR, door, fs::copy_options::recursive);
    fs::create_directory(node);
    fs::copy_file(fs::path(ZANDOR_FIXTURES_DIR) / "drop/door52/DOOR.SYS", node / "DOOR.SYS");
    // With a DOOR.SYS the door needs eight lines. The cases below replace three of them by number:
    // 1 is the drop file's path, 7 the decks a day (here 3) and 8 the credits a day (here 100).
    WriteConfig({(node / "DOOR.SYS").string(), "My BBS", "Sysop", "Name", "", "", "3", "100"});
  }
  void WriteConfig(const std::vector<std::string>& lines) const {
    TempDir::Write(config.string(), files::JoinLines(lines));
  }
  // Line n (from 1) of a CR LF file replaced.
  static void SetLine(const fs::path& file, std::size_t n, const std::string& text) {
    // Lines count from 1 and the vector from 0, so n = 7 changes index 6. at() throws
    // std::out_of_range when the file has fewer than n lines, and also for n = 0, where the
    // subtraction wraps round.
    std::vector<std::string> lines = files::ReadLines(file.string());
    lines.at(n - 1) = text;
    TempDir::Write(file.string(), files::JoinLines(lines));
  }

  struct Run {
    int exitCode;
    std::string output;
  };
  Run Doctor() const {
    std::ostringstream out;
    // The configuration file is the single argument, so the check has to find the door directory
    // and the drop file from it.
    const int code = RunDoctor({config.string()}, out);
    return {code, out.str()};
  }
};

// Both texts must be in one line, start at its beginning and part anywhere in it. A search of the
// whole output would accept the FAIL of one line together with the message of another.
bool HasLine(const std::string& output, const std::string& start, const std::string& part) {
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(start) && line.find(part) != std::string::npos) return true;
  }
  return false;
}

// For "a\nb\n" the final newline is dropped, rfind gives 1 and the result is "b". Without a
// newline rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned; empty output
// gives an empty string.
std::string LastLine(const std::string& output) {
  std::string text = output;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

// Every file under a directory with its bytes: what a check must leave alone.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory is walked
  // in. Folders get a marker as their value, which makes a folder added or removed show up as
  // well. Times are not recorded.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    files[entry.path().string()] =
        entry.is_regular_file() ? TempDir::Read(entry.path().string()) : std::string("(dir)");
  }
  return files;
}

TEST(Doctor, GoodInstallationIsOkAndTouchesNothing) {
  // A lock file that was absent must not be left behind, and one that was there must not be
  // removed, so the check runs once in each state.
  for (const bool lockFileThere : {false, true}) {
    Installation install;
    if (lockFileThere) TempDir::Write((install.door / "zandor.lck").string(), "");
    // Taken from the temporary root and not from the door, so that the node folder with the drop
    // file is compared too.
    const auto before = Snapshot(install.temp.path());
    const Installation::Run run = install.Doctor();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("FAIL"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("WARN"), std::string::npos) << run.output;
    EXPECT_TRUE(HasLine(run.output, "ok ", "caller \"JOHN Q PUBLIC\", 59 minutes left, line COM2"))
        << run.output;
    EXPECT_EQ(LastLine(run.output), "A caller would get in: every check is ok.");
    // No lock file, no counter step, no probe left, the drop file as it was.
    EXPECT_EQ(Snapshot(install.temp.path()), before);
  }
}

TEST(Doctor, EachBrokenInstallationGivesItsLine) {
  struct Case {
    const char* name;
    std::function<void(Installation&)> breakIt;
    const char* start;  // "FAIL" or "WARN"
    const char* line;   // a part of that line
  };
  using I = Installation;
  const Case cases[] = {
      {"no open.fil", [](I& i) { fs::remove(i.door / "open.fil"); }, "FAIL",
       "open.fil is missing"},
      {"empty open.fil", [](I& i) { TempDir::Write((i.door / "open.fil").string(), ""); }, "FAIL",
       "open.fil is empty"},
      {"an opening screen missing", [](I& i) { fs::remove(i.door / "open4.ans"); }, "WARN",
       "open4.ans missing"},
      {"no play.ans", [](I& i) { fs::remove(i.door / "play.ans"); }, "WARN", "play.ans missing"},
      {"no reset.bat", [](I& i) { fs::remove(i.door / "reset.bat"); }, "WARN",
       "reset.bat is missing"},
      {"no configuration file", [](I& i) { fs::remove(i.config); }, "FAIL",
       "cannot be read: error 53 (File not found)"},
      {"six configuration lines",
       [](I& i) { i.WriteConfig({(i.node / "DOOR.SYS").string(), "B", "S", "N", "", ""}); },
       "FAIL", "has 6 lines; the door needs 8"},
      {"GTUSER.BBS needs ten",
       [](I& i) { i.WriteConfig({"/x/GTUSER.BBS", "B", "S", "N", "1", "1", "", "", "3"}); },
       "FAIL", "has 9 lines; the door needs 10"},
      {"no drop-file name", [](I& i) { I::SetLine(i.config, 1, "/bbs/node1/USER.TXT"); }, "FAIL",
       "ends in no drop-file name the door reads"},
      {"drop folder missing", [](I& i) { I::SetLine(i.config, 1, "/no/such/bbs/DOOR.SYS"); },
       "FAIL", "folder /no/such/bbs does not exist"},
      {"node folder not made yet",
       [](I& i) { I::SetLine(i.config, 1, (i.node / "drop" / "node1" / "DOOR.SYS").string()); },
       "WARN", "/drop/node1 does not exist yet"},
      {"no decks", [](I& i) { I::SetLine(i.config, 7, "0"); }, "FAIL",
       "line 7 \"0\" is no number of decks a day from 1 to 4681"},
      {"decks overflow", [](I& i) { I::SetLine(i.config, 7, "99999"); }, "FAIL",
       "line 7 \"99999\" is no number of decks"},
      {"credits no number", [](I& i) { I::SetLine(i.config, 8, "lots"); }, "FAIL",
       "line 8 \"lots\" is no number of credits a day"},
      {"caller out of time", [](I& i) { I::SetLine(i.node / "DOOR.SYS", 19, "0"); }, "FAIL",
       "has no time left"},
      {"drop file too short",
       [](I& i) { TempDir::Write((i.node / "DOOR.SYS").string(), "COM1:\r\n38400\r\n"); }, "FAIL",
       "DOOR.SYS at " },
      {"USERINFO.DAT without its DOOR.SYS",
       [](I& i) {
         fs::rename(i.node / "DOOR.SYS", i.node / "USERINFO.DAT");
         I::SetLine(i.config, 1, (i.node / "USERINFO.DAT").string());
       },
       "FAIL", "reader cannot read"},
      {"lock file unusable", [](I& i) { fs::create_directory(i.door / "zandor.lck"); }, "FAIL",
       "the lock file cannot be used"},
      {"bulletins folder missing",
       [](I& i) {
         TempDir::Write((i.door / "ZDR.BUL").string(),
                        files::JoinLines({"/no/such/web/top.blt", " 10 ,Somebody"}));
       },
       "WARN", "the top-ten bulletins go to /no/such/web"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation install;
    c.breakIt(install);
    const Installation::Run run = install.Doctor();
    // A warning alone also gives exit code 1, so the code does not tell whether callers are shut
    // out.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(HasLine(run.output, c.start, c.line)) << run.output;
    // The last line makes that distinction: it says a caller would not get in for the FAIL rows
    // and must not say so for the WARN rows.
    const bool blocks = std::string(c.start) == "FAIL";
    EXPECT_EQ(LastLine(run.output).starts_with("A caller would not get in"), blocks) << run.output;
  }
}

TEST(Doctor, FilesTheBbsUserCannotUseAreNamed) {
  // Permission bits do not stop root from opening a file, so neither expected line could appear.
  if (geteuid() == 0) GTEST_SKIP() << "root may open every file";
  Installation install;
  TempDir::Write((install.door / "user.zdr").string(), "x");
  fs::permissions(install.door / "user.zdr", fs::perms::none);
  // Read and search rights still let DOOR.SYS be found and opened, but no file can be created in
  // the folder, which is what the warning is about.
  fs::permissions(install.node, fs::perms::owner_read | fs::perms::owner_exec);
  const Installation::Run run = install.Doctor();
  // Deleting an entry needs write permission on the folder that holds it, so the node folder gets
  // it back for the cleanup. user.zdr can stay as it is, because its own bits do not matter for
  // its removal.
  fs::permissions(install.node, fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(HasLine(run.output, "FAIL", "the door cannot use user.zdr")) << run.output;
  EXPECT_TRUE(HasLine(run.output, "WARN", "cannot be written by this user")) << run.output;
}

TEST(Doctor, ErrorLogLinesAreExplainedWithoutFailingTheCheck) {
  Installation install;
  // Three literals but two log lines: there is no comma after the second literal, so the third one
  // continues it.
  TempDir::Write((install.door / "TESSLY.ERR").string(),
                 files::JoinLines({
                     "Tessaly: ERROR #  57  in Line 15  ON 03-12-1994 AT 14:05:09",
                     "Tessaly: ERROR #  53  in Line 20  ON 03-12-1994 AT 14:06:00  "
                     "open.fil not found in /srv/bbs (the current directory)",
                 }));
  const Installation::Run run = install.Doctor();
  // Logged errors are past events, so they are explained and leave the exit code at 0.
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(HasLine(run.output, "ok ", "TESSLY.ERR: 2 lines")) << run.output;
  // The explanation is indented under the ok line and starts with neither ok, WARN nor FAIL.
  EXPECT_TRUE(HasLine(run.output, "     log: 03-12-1994 14:06:00", "started outside its directory"))
      << run.output;
}

TEST(Doctor, NoConfigurationNamedIsAUsageError) {
  std::ostringstream out;
  // Code 2 keeps a wrong call apart from code 1, which means that a checked installation has a
  // problem.
  EXPECT_EQ(RunDoctor({}, out), 2);
  EXPECT_NE(out.str().find("zandor --doctor /opt/zandor/node1.cfg"), std::string::npos);
}

TEST(DoctorLog, LinesInWords) {
  // The explanation depends on the error number and the place together: 53 at place 30 is a
  // missing drop file, while 53 at place 20 with open.fil in the text is a start from the wrong
  // directory. Pairs without wording of their own, such as 99 at place 30, get the general form of
  // error name and activity. A line in no known form is quoted back.
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"Tessaly: ERROR #  53  in Line 30  ON 03-12-1994 AT 14:05:09  not found: /BBS/DOOR.SYS",
       "03-12-1994 14:05:09: error 53 (File not found) at place 30: the drop file was "
       "missing: the BBS writes another format, or to another folder, than line 1 of the "
       "configuration names; the log says: not found: /BBS/DOOR.SYS"},
      {"Tessaly: ERROR #  53  in Line 20  ON 03-12-1994 AT 14:05:09  open.fil not found in /x",
       "started outside its directory"},
      {"Tessaly: ERROR #  6  in Line 40  ON 03-12-1994 AT 14:05:09",
       "a drop-file line holds a number too large"},
      {"Tessaly: ERROR #  70  in Line 50  ON 03-12-1994 AT 14:05:09",
       "the score files or the player register cannot be written"},
      {"Tessaly: ERROR #  57  in Line 15  ON 03-12-1994 AT 14:05:09", "could not be locked"},
      {"Tessaly: ERROR #  104  in Line 4  ON 03-12-1994 AT 14:05:09",
       "standard input/output was no connection"},
      {"Tessaly: ERROR #  61  in Line 203  ON 03-12-1994 AT 14:05:09",
       "error 61 (Disk Full) while writing the drop file back"},
      {"Tessaly: ERROR #  99  in Line 30  ON 03-12-1994 AT 14:05:09",
       "error 99 (Undefined error) while playing a day"},
      {"Tessaly: WARNING player3.dat damaged, day 7 counted as played out ON 03-12-1994 AT "
       "14:05:09",
       "03-12-1994 14:05:09: warning, player3.dat damaged, day 7 counted as played out"},
      {"garbage", "a line the door does not write: garbage"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ExplainLogLine(c.line).find(c.says), std::string::npos)
        << c.line << "\n" << ExplainLogLine(c.line);
  }
}

TEST(DoctorMounts, NetworkMountsThatLockOnlyLocally) {
  // The text has the layout of /proc/self/mountinfo: the mount point is the fifth field, and the
  // file system type, source and its options follow the dash. The kernel writes a blank in a path
  // as \040, which has to be decoded before it can match a real path.
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "40 22 0:40 / /srv/bbs rw,relatime - nfs server:/bbs rw,vers=3,nolock,local_lock=all\n"
      "41 22 0:41 / /srv/bbs\\040two rw - nfs4 server:/two rw,vers=4.2,local_lock=none\n"
      "42 22 0:42 / /srv/smb rw - cifs //server/bbs rw,nobrl\n";
  // The deepest mount point that holds the path wins, and it must match whole path components:
  // /srv/bbsx is not below /srv/bbs and so belongs to the root mount.
  const struct {
    const char* path;
    const char* mountPoint;
    const char* problem;  // "" when locks reach other machines
  } cases[] = {
      {"/opt/zandor", "/", ""},
      {"/srv/bbs/zandor", "/srv/bbs", "an NFS mount with local_lock=all"},
      {"/srv/bbs two/zandor", "/srv/bbs two", ""},
      {"/srv/bbsx", "/", ""},
      {"/srv/smb/door", "/srv/smb", "an SMB mount with nobrl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const MountOptions mount = MountHolding(mountinfo, c.path);
    EXPECT_EQ(mount.mountPoint, c.mountPoint);
    const std::string problem = MountLockProblem(mount.fsType, mount.options);
    // A row without a problem needs an exact comparison, since starts_with is true for an empty
    // prefix whatever the text says.
    if (std::string(c.problem).empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
    }
  }
  // The first NFS row has both options and is reported by local_lock=all, so nolock needs a call
  // where it stands alone.
  EXPECT_TRUE(MountLockProblem("nfs", "rw,nolock").starts_with("an NFS mount with nolock"));
}

}  // namespace
}  // namespace zandor::admin

namespace zandor::admin {
namespace {

TEST(DoctorLeague, LeagueCfgIsCheckedWithoutShowingItsKey) {
  Installation install;
  const fs::path cfg = install.door / "league.cfg";
  const std::string key = "never-shown-league-secret";
  // permissions() replaces the whole mode by default, so each rewrite also takes back the read
  // right for others that a later step adds. Without that, the warning about other users would
  // carry over into the following runs.
  const auto write = [&](const std::string& text) {
    TempDir::Write(cfg.string(), text);
    fs::permissions(cfg, fs::perms::owner_read | fs::perms::owner_write);
  };
  const std::string member = "league = L\nboard = anchor\nname = Anchor\nrole = member\nhub = central\n"
                             "inbound = in\noutbound = /no/such/out\nkey = " + key + "\n";
  write(member);
  // The inbound folder is made and the outbound one is not, so one report shows both outcomes;
  // that missing folder is enough for exit code 1.
  fs::create_directory(install.door / "in");
  Installation::Run run = install.Doctor();
  EXPECT_TRUE(HasLine(run.output, "ok ", "league.cfg: board anchor (Anchor) in the league L, member "
                                         "of hub central")) << run.output;
  EXPECT_TRUE(HasLine(run.output, "ok ", "league inbound folder " + (install.door / "in").string()));
  EXPECT_TRUE(HasLine(run.output, "WARN", "league outbound folder /no/such/out does not exist"));
  EXPECT_EQ(run.exitCode, 1);

  fs::permissions(cfg, fs::perms::others_read, fs::perm_options::add);
  run = install.Doctor();
  EXPECT_TRUE(HasLine(run.output, "WARN", "league.cfg can be read by other users")) << run.output;

  write("league = L\nrole = spoke\nkey = " + key + "\n");
  run = install.Doctor();
  EXPECT_TRUE(HasLine(run.output, "WARN", "league.cfg line 2: role is neither hub nor member"));
  EXPECT_TRUE(HasLine(run.output, "WARN", "the board plays outside the league"));
  // Searching for the beginning of the key also catches a report that prints it cut short.
  EXPECT_EQ(run.output.find("never-shown"), std::string::npos) << run.output;

  // Both folders name the one made earlier, so the hub has nothing to be warned about. The
  // relative name is taken from the door directory.
  write("league = L\nboard = central\nname = C\nrole = hub\nmember = anchor\ninbound = in\n"
        "outbound = in\nkey = " + key + "\n");
  run = install.Doctor();
  EXPECT_TRUE(HasLine(run.output, "ok ", "its hub, members anchor")) << run.output;
  EXPECT_TRUE(HasLine(run.output, "ok ", "box of anchor")) << run.output;
  EXPECT_EQ(run.output.find("WARN"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("never-shown"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace zandor::admin
