#include "platform/files.hpp"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <csignal>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "support/failing_syscall.hpp"
#include "support/lock_holder.hpp"

// While set, an allocation of more than this many bytes fails, as it does on
// a machine that has run out of memory; every other one goes to malloc.
static std::size_t failAllocationsAbove = 0;

static void* Allocate(std::size_t size) {
  if (failAllocationsAbove != 0 && size > failAllocationsAbove) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zandor::files {
namespace {

using Lines = std::vector<std::string>;

// The error number a call fails with, 0 when it does not fail.
std::int16_t CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const DoorError& e) {
    return e.code;
  }
  return 0;
}

// The exit status of a child process running body; body's return value is
// the child's exit code, and any exception is 99.
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Each test runs in a fresh directory under /tmp, which is also the working
// directory so relative names land there.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zandor-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(dir_);
  }

  static void Make(const std::string& path, const std::string& bytes = "") {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static void MakeDir(const std::string& path) { std::filesystem::create_directories(path); }
  static std::string Raw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static Lines List(const std::string& path = ".") {
    Lines names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The test directory as a DOS package would write it: "C:\TMP\ZANDOR-...".
  std::string DosDir() const {
    std::string dos = "C:" + dir_;
    for (char& c : dos) {
      if (c == '/') c = '\\';
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return dos;
  }

  std::string dir_;
  std::filesystem::path oldCwd_;
};

TEST_F(FilesTest, ResolveMatchesExistingComponentsWithoutCase) {
  MakeDir("bbs/node1");
  Make("bbs/node1/door.sys");
  MakeDir("Mixed");
  Make("Mixed/File.Txt");
  MakeDir("dup");
  Make("dup/A.TXT");
  Make("dup/a.txt");
  Make("plain.txt");

  const struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"BBS\\NODE1\\DOOR.SYS", "bbs/node1/door.sys"},
      {"bbs/NODE1\\door.SYS", "bbs/node1/door.sys"},
      {"mixed\\file.txt", "Mixed/File.Txt"},
      {"DUP\\a.txt", "dup/a.txt"},  // an exact match wins
      {"DUP\\A.TXT", "dup/A.TXT"},
      {"DUP\\a.TXT", "dup/A.TXT"},  // otherwise the first in byte order
      {"BBS\\NODE1\\SCORE.FIL", "bbs/node1/SCORE.FIL"},
      {"NEW\\..\\BBS\\NODE1", "NEW/../BBS/NODE1"},  // after a missing one, as given
      {"BBS\\.\\NODE1\\..\\NODE1\\DOOR.SYS", "bbs/./node1/../node1/door.sys"},
      {"BBS\\\\NODE1\\", "bbs/node1"},
      {"PLAIN.TXT\\X", "plain.txt/X"},
  };
  for (const auto& c : cases) {
    const std::string path = c.path;
    const std::string want = c.want;
    EXPECT_EQ(Resolve(path), want) << path;
    EXPECT_EQ(Resolve("C:" + path), want) << "C:" + path;
    EXPECT_EQ(Resolve(DosDir() + "\\" + path), dir_ + "/" + want) << DosDir() + "\\" + path;
    EXPECT_EQ(Resolve(dir_ + "/" + path), dir_ + "/" + want) << dir_ + "/" + path;
  }
  EXPECT_EQ(Resolve("C:\\"), "/");
  EXPECT_EQ(Resolve("C:"), ".");
}

TEST(InDirectoryTest, RelativeNamesGoUnderTheDirectoryAbsoluteOnesStay) {
  const struct {
    const char* directory;
    const char* path;
    const char* want;
  } cases[] = {
      {".", "user.zdr", "user.zdr"},  // the door in its own directory: as written
      {"", "PCB\\GEN\\BLT5", "PCB\\GEN\\BLT5"},
      {"/door", "user.zdr", "/door/user.zdr"},
      {"/door/", "user.zdr", "/door/user.zdr"},
      {"door", "PCB\\GEN\\BLT5", "door/PCB\\GEN\\BLT5"},
      {"/door", "C:ZDR.BLT", "/door/ZDR.BLT"},  // a drive alone says nothing of the folder
      {"/door", "/sbbs/data/zdr.blt", "/sbbs/data/zdr.blt"},
      {"/door", "\\BBS\\GEN\\ZDR.BLT", "\\BBS\\GEN\\ZDR.BLT"},
      {"/door", "C:\\BBS\\GEN\\ZDR.BLT", "\\BBS\\GEN\\ZDR.BLT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InDirectory(c.directory, c.path), c.want) << c.directory << " " << c.path;
  }
}

TEST_F(FilesTest, FileWrittenUnderOneCaseIsTheSameFileUnderAnother) {
  WriteFileAtomic("score.fil", "1");
  EXPECT_TRUE(Exists("SCORE.FIL"));
  EXPECT_EQ(ReadAll("SCORE.FIL"), "1");
  WriteFileAtomic("Score.Fil", "2");
  AppendLine("SCORE.FIL", "x");
  EXPECT_EQ(List(), Lines{"score.fil"});
  EXPECT_EQ(Raw("score.fil"), "2x\r\n");
  EXPECT_EQ(FileSize("SCORE.FIL"), 4);
  EXPECT_EQ(RecordFile("SCORE.FIL", 1, false).Count(), 4);

  Remove("SCORE.FIL");
  EXPECT_EQ(List(), Lines{});
  EXPECT_FALSE(Exists("score.fil"));
  EXPECT_FALSE(RemoveIfExists("score.fil"));
  WriteFileAtomic("x.dat", "");
  EXPECT_TRUE(RemoveIfExists("X.DAT"));
  EXPECT_EQ(List(), Lines{});
}

TEST_F(FilesTest, MissingFileIs53AndMissingDirectoryIs76) {
  Make("plain.txt");
  const struct {
    const char* name;
    bool creates;
    std::function<void(const std::string&)> run;
  } ops[] = {
      {"ReadAll", false, [](const std::string& p) { ReadAll(p); }},
      {"ReadLines", false, [](const std::string& p) { ReadLines(p); }},
      {"TextReader", false, [](const std::string& p) { TextReader r(p); }},
      {"FileSize", false, [](const std::string& p) { FileSize(p); }},
      {"Remove", false, [](const std::string& p) { Remove(p); }},
      {"RecordFile", false, [](const std::string& p) { RecordFile f(p, 4, false); }},
      {"RecordFile create", true, [](const std::string& p) { RecordFile f(p, 4, true); }},
      {"WriteFileAtomic", true, [](const std::string& p) { WriteFileAtomic(p, "x"); }},
      {"AppendLine", true, [](const std::string& p) { AppendLine(p, "x"); }},
  };
  for (const auto& op : ops) {
    if (!op.creates) {
      EXPECT_EQ(CodeOf([&] { op.run("NOPE.DAT"); }), err::kFileNotFound) << op.name;
    }
    for (const char* path : {"NODIR\\NOPE.DAT", "PLAIN.TXT\\NOPE.DAT"}) {
      EXPECT_EQ(CodeOf([&] { op.run(path); }), err::kPathNotFound) << op.name << " " << path;
    }
  }
  EXPECT_EQ(List(), Lines{"plain.txt"});
}

// The start of a file of any length, and the one look before a read that
// must not wait.
TEST_F(FilesTest, ReadUpToTakesOnlyTheStartAndOnlyPlainFilesAreReadable) {
  Make("door.sys", "COM1:\r\n38400\r\n");
  EXPECT_EQ(ReadUpTo("DOOR.SYS", 5), "COM1:");
  EXPECT_EQ(ReadUpTo("DOOR.SYS", 1000), "COM1:\r\n38400\r\n");
  EXPECT_EQ(ReadUpTo("DOOR.SYS", 0), "");
  // A missing file is 53 wherever it was looked for.
  EXPECT_EQ(CodeOf([] { ReadUpTo("NOPE.DAT", 10); }), err::kFileNotFound);
  EXPECT_EQ(CodeOf([] { ReadUpTo("NODIR\\NOPE.DAT", 10); }), err::kFileNotFound);

  MakeDir("folder");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  EXPECT_TRUE(IsReadableFile("DOOR.SYS"));
  EXPECT_FALSE(ReadProblem("DOOR.SYS"));
  const struct {
    const char* path;
    std::int16_t code;
    std::string words;
  } problems[] = {
      {"FOLDER", err::kPathFileAccessError, "folder is a directory, not a file"},
      {"PIPE", err::kPathFileAccessError, "pipe is a FIFO (named pipe), not a file"},
      {"NOPE.DAT", err::kFileNotFound, "NOPE.DAT not found"},
      {"NODIR/NOPE.DAT", err::kFileNotFound, "NODIR/NOPE.DAT not found"},
  };
  for (const auto& p : problems) {
    EXPECT_FALSE(IsReadableFile(p.path)) << p.path;
    const auto problem = ReadProblem(p.path);
    ASSERT_TRUE(problem) << p.path;
    EXPECT_EQ(problem->code, p.code) << p.path;
    EXPECT_EQ(problem->shown, p.words) << p.path;
  }
  // A file that may not be read says so, whoever runs the test.
  const int status = InChild([] {
    if (!support::FailSyscall(SYS_openat, EACCES)) return 98;
    const auto problem = ReadProblem("DOOR.SYS");
    if (!problem || problem->code != err::kPermissionDenied) return 1;
    return problem->shown.ends_with(".SYS not readable (permission denied)") ? 0 : 2;
  });
  if (status == 98) GTEST_SKIP() << "seccomp filters are not allowed here";
  EXPECT_EQ(status, 0);
}

// A terminal named where a file should be is refused without becoming the
// door's controlling terminal: a door started without one (by a BBS's
// daemon) would otherwise take that tty, and its hang-ups with it.
TEST_F(FilesTest, ATerminalWhereAFileShouldBeIsNotTakenAsTheControllingOne) {
  const int status = InChild([] {
    if (setsid() < 0) return 97;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 98;
    const std::string terminal = ptsname(master);
    try {
      ReadAll(terminal);
      return 1;
    } catch (const DoorError&) {
    }
    return open("/dev/tty", O_RDWR | O_NOCTTY) < 0 ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

// What stands where a file should, and is no plain file, is refused at once
// by every way in, with its kind in the words: nothing waits for a FIFO's
// other end, a device or a socket.
TEST_F(FilesTest, NoPlainFileIsRefusedWithoutWaiting) {
  MakeDir("folder");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  const struct {
    const char* name;
    std::function<void(const std::string&)> run;
  } ops[] = {
      {"ReadAll", [](const std::string& p) { ReadAll(p); }},
      {"ReadUpTo", [](const std::string& p) { ReadUpTo(p, 10); }},
      {"TextReader", [](const std::string& p) { TextReader r(p); }},
      {"RecordFile", [](const std::string& p) { RecordFile f(p, 4, false); }},
      {"RecordFile create", [](const std::string& p) { RecordFile f(p, 4, true); }},
      {"AppendLine", [](const std::string& p) { AppendLine(p, "x"); }},
      {"RewriteInPlaceUnsynced", [](const std::string& p) { RewriteInPlaceUnsynced(p, "x"); }},
  };
  const struct {
    const char* path;
    const char* kind;
  } places[] = {{"PIPE", "is a FIFO (named pipe)"}, {"/dev/null", "is a device"},
                {"FOLDER", "is a directory"}};
  for (const auto& op : ops) {
    for (const auto& place : places) {
      const std::string name = std::string(op.name) + " " + place.path;
      const int status = InChild([&] {
        alarm(5);  // a wait on the FIFO would be killed here, and fail
        try {
          op.run(place.path);
        } catch (const DoorError& e) {
          if (e.code != err::kPathFileAccessError) return 1;
          return e.shown.find(place.kind) != std::string::npos ? 0 : 2;
        }
        return 3;
      });
      EXPECT_EQ(status, 0) << name;
    }
  }
  EXPECT_FALSE(LastByte("PIPE"));
  struct GivesUp final : LockWaiter {
    bool Wait(int, std::int64_t, const WaitSource*) override { return false; }
  } waiter;
  const int lockStatus = InChild([&] {
    alarm(5);
    if (mkfifo("zandor.lck", 0600) != 0) return 4;
    return CodeOf([&] { DirLockProblem(); }) == err::kPathFileAccessError &&
                   CodeOf([&] { DirLock lock(waiter); }) == err::kPathFileAccessError
               ? 0
               : 1;
  });
  EXPECT_EQ(lockStatus, 0);
}

// A full disk is 61, a read-only one 70, and the lock file that cannot be
// made says which, in words, rather than passing for a lock problem.
TEST_F(FilesTest, FullAndReadOnlyDisksAreNamed) {
  Make("data.rec", std::string(8, 'x'));
  for (const auto& [e, code] : {std::pair{ENOSPC, err::kDiskFull}, std::pair{EROFS, err::kPermissionDenied}}) {
    const int status = InChild([e = e, code = code] {
      if (!support::FailSyscall(SYS_write, e)) return 98;
      if (CodeOf([] { AppendLine("LOG.TXT", "x"); }) != code) return 1;
      return 0;
    });
    if (status == 98) GTEST_SKIP() << "seccomp filters are not allowed here";
    EXPECT_EQ(status, 0) << std::strerror(e);
    EXPECT_EQ(InChild([e = e, code = code] {
                if (!support::FailSyscall(SYS_pwrite64, e)) return 98;
                return CodeOf([] { RecordFile("data.rec", 4, false).Write(1, Record(4)); }) == code
                           ? 0
                           : 1;
              }),
              0)
        << std::strerror(e);
    EXPECT_EQ(InChild([e = e, code = code] {
                if (!support::FailSyscall(SYS_openat, e)) return 98;
                try {
                  DirLockProblem();
                } catch (const DoorError& error) {
                  if (error.code != code) return 1;
                  return error.shown.find(std::strerror(e)) != std::string::npos &&
                                 error.shown.find("zandor.lck") != std::string::npos
                             ? 0
                             : 2;
                }
                return 3;
              }),
              0)
        << std::strerror(e);
    // A whole-file rewrite names its file, with the folder for the sysop
    // only, whether the temporary cannot be made or cannot be filled.
    std::filesystem::create_directory("Door Dir");
    for (const long call : {long{SYS_openat}, long{SYS_write}}) {
      EXPECT_EQ(InChild([e = e, code = code, call] {
                  if (!support::FailSyscall(call, e)) return 98;
                  try {
                    WriteFileAtomic("Door Dir/score.fil", "1");
                  } catch (const DoorError& error) {
                    const std::string cause = std::string(": ") + std::strerror(e);
                    if (error.code != code) return 1;
                    if (error.shown.find("Door Dir/score.fil" + cause) == std::string::npos) return 2;
                    return error.forCaller == "cannot write score.fil" + cause ? 0 : 3;
                  }
                  return 4;
                }),
                0)
          << std::strerror(e) << " in syscall " << call;
    }
    EXPECT_FALSE(std::filesystem::exists("Door Dir/score.fil"));
  }
}

const struct LineCase {
  std::string text;
  Lines lines;
} kLineCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a\r\nb\nc", {"a", "b", "c"}},
    {"a\r\n\r\n", {"a", ""}},
    {"\n", {""}},
    {"a\rb\r\n", {"a\rb"}},
    {"a\r", {"a\r"}},
    {"\r\r\n", {"\r"}},
    {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    {"\xff\x1a\n", {"\xff\x1a"}},
    {std::string(70000, 'x') + "\r\nz", {std::string(70000, 'x'), "z"}},
};

// A DOS editor's end-of-file mark ends a file only as a last line of its own.
const LineCase kEndMarkCases[] = {
    {"a\r\n\x1a", {"a"}},
    {"a\r\n\x1a\r\n", {"a"}},
    {"\x1a", {}},
    {"\x1a\r\nb", {"\x1a", "b"}},
    {"a\x1a", {"a\x1a"}},
    {"a\r\n\x1a\x1a", {"a", "\x1a\x1a"}},
};

Lines ReadAllWithReader(const std::string& path) {
  TextReader reader(path);
  Lines lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  if (reader.ReadLine(line)) lines.push_back("<read again after end>");
  return lines;
}

TEST_F(FilesTest, LinesEndAtCrLfOrLf) {
  for (const auto& c : kLineCases) {
    const std::string shown = c.text.substr(0, 20);
    EXPECT_EQ(SplitLines(c.text), c.lines) << shown;
    Make("text.txt", c.text);
    EXPECT_EQ(ReadLines("TEXT.TXT"), c.lines) << shown;
    EXPECT_EQ(ReadAllWithReader("TEXT.TXT"), c.lines) << shown;
  }
  for (const auto& c : kEndMarkCases) {
    Make("text.txt", c.text);
    EXPECT_EQ(ReadLines("TEXT.TXT"), c.lines) << c.text;
    EXPECT_EQ(ReadAllWithReader("TEXT.TXT"), c.lines) << c.text;
  }
  EXPECT_EQ(SplitLines("a\r\n\x1a"), (Lines{"a", "\x1a"}));
}

TEST_F(FilesTest, TextReaderStaysOpenAndFailsPastEndWith62) {
  Make("zandor.cfg", "one\r\ntwo\r\nthree\r\n");
  TextReader reader("ZANDOR.CFG");
  EXPECT_EQ(reader.ReadLineOrFail(), "one");
  EXPECT_EQ(reader.ReadLineOrFail(), "two");
  TextReader moved = std::move(reader);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(moved.ReadLineOrFail(), "three");
  EXPECT_EQ(CodeOf([&] { moved.ReadLineOrFail(); }), err::kInputPastEnd);
  moved.Close();
  std::string line;
  EXPECT_EQ(CodeOf([&] { moved.ReadLine(line); }), err::kBadFileNumber);
}

TEST_F(FilesTest, WriteLinesAtomicEndsEachLineWithCrLf) {
  WriteLinesAtomic("DOOR.SYS", {"COM1:", "", "SYSOP"});
  EXPECT_EQ(Raw("DOOR.SYS"), "COM1:\r\n\r\nSYSOP\r\n");
  EXPECT_EQ(ReadLines("door.sys"), (Lines{"COM1:", "", "SYSOP"}));
}

TEST_F(FilesTest, AtomicRewriteReplacesInPlaceAndKeepsPermissions) {
  Make("door.sys", "old");
  ASSERT_EQ(chmod("door.sys", 0640), 0);
  WriteFileAtomic(DosDir() + "\\DOOR.SYS", std::string("new\0\x1a", 5));
  EXPECT_EQ(Raw("door.sys"), std::string("new\0\x1a", 5));
  EXPECT_EQ(List(), Lines{"door.sys"});
  struct stat st {};
  ASSERT_EQ(stat("door.sys", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, RewriteInPlaceUnsyncedKeepsTheFileAndItsModeAndCutsItToLength) {
  Make("Open.Fil", " 9 \r\n");
  ASSERT_EQ(chmod("Open.Fil", 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat("Open.Fil", &before), 0);
  for (const std::string bytes : {" 10 \r\n", " 1 \r\n", ""}) {
    RewriteInPlaceUnsynced("OPEN.FIL", bytes);
    EXPECT_EQ(Raw("Open.Fil"), bytes);
  }
  struct stat after {};
  ASSERT_EQ(stat("Open.Fil", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(List(), Lines{"Open.Fil"});
  EXPECT_EQ(CodeOf([] { RewriteInPlaceUnsynced("missing.fil", "x"); }), err::kFileNotFound);
  EXPECT_EQ(List(), Lines{"Open.Fil"});
}

TEST_F(FilesTest, FailedRewriteLeavesOldFileAndNoTemporary) {
  // A file size limit holds for root too, so the write of the temporary
  // really fails part-way.
  Make("score.fil", "old contents");
  const int status = InChild([] {
    const rlimit limit{4, 4};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 98;
    std::signal(SIGXFSZ, SIG_IGN);
    return CodeOf([] { WriteFileAtomic("SCORE.FIL", std::string(100, 'n')); }) != 0 ? 10 : 0;
  });
  EXPECT_EQ(status, 10);
  EXPECT_EQ(Raw("score.fil"), "old contents");
  EXPECT_EQ(List(), Lines{"score.fil"});

  // A directory under the target name: the rename is what fails.
  MakeDir("data");
  EXPECT_NE(CodeOf([] { WriteFileAtomic("DATA", "x"); }), 0);
  EXPECT_EQ(List(), (Lines{"data", "score.fil"}));
  EXPECT_EQ(List("data"), Lines{});
}

TEST_F(FilesTest, SeveralRewritesChangeNothingUntilEveryTemporaryIsWritten) {
  Make("save.1", "old save");
  Make("player.dat", "old player");
  // The second cannot be written (its folder is missing): the first stays old.
  EXPECT_EQ(CodeOf([] { WriteFilesAtomic({{"save.1", "new save"}, {"nowhere/x", "x"}}); }),
            err::kPathNotFound);
  EXPECT_EQ(Raw("save.1"), "old save");
  EXPECT_EQ(List(), (Lines{"player.dat", "save.1"}));
  // The rename of the second fails (a directory under its name): the first
  // is new, the second and third old, and no temporary is left.
  MakeDir("data");
  EXPECT_NE(CodeOf([] {
              WriteFilesAtomic({{"save.1", "new save"}, {"DATA", "x"}, {"player.dat", "new"}});
            }),
            0);
  EXPECT_EQ(Raw("save.1"), "new save");
  EXPECT_EQ(Raw("player.dat"), "old player");
  EXPECT_EQ(List(), (Lines{"data", "player.dat", "save.1"}));
  WriteFilesAtomic({{"save.1", "newer"}, {"player.dat", "new player"}});
  EXPECT_EQ(Raw("save.1"), "newer");
  EXPECT_EQ(Raw("player.dat"), "new player");
}

TEST(PrintNumberTest, SignOrBlankThenDigitsThenBlank) {
  const struct {
    long long value;
    const char* want;
  } cases[] = {
      {5, " 5 "}, {-5, "-5 "}, {0, " 0 "}, {-32768, "-32768 "}, {2147483647, " 2147483647 "},
      {LLONG_MIN, "-9223372036854775808 "},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintNumber(c.value), c.want) << c.value;
}

TEST(RecordTest, IntegersAreLittleEndianAndSigned) {
  Record r(13);
  r.PutInt16(0, -2);
  r.PutInt16(2, 0x1234);
  r.PutInt32(4, 0x12345678);
  r.PutInt32(8, -2);
  r.PutByte(12, 0xAB);
  EXPECT_EQ(r.bytes(), std::string("\xFE\xFF\x34\x12\x78\x56\x34\x12\xFE\xFF\xFF\xFF\xAB", 13));
  EXPECT_EQ(r.GetInt16(0), -2);
  EXPECT_EQ(r.GetInt16(2), 0x1234);
  EXPECT_EQ(r.GetInt32(4), 0x12345678);
  EXPECT_EQ(r.GetInt32(8), -2);
  EXPECT_EQ(r.GetByte(12), 0xAB);

  const Record extremes(std::string("\x00\x80\x00\x00\x00\x80\xFF\x7F", 8));
  EXPECT_EQ(extremes.GetInt16(0), INT16_MIN);
  EXPECT_EQ(extremes.GetInt32(2), INT32_MIN);
  EXPECT_EQ(extremes.GetInt16(6), INT16_MAX);
}

TEST(RecordTest, TextIsCutOrBlankPadded) {
  Record r(std::string(8, '#'));
  r.PutText(1, 4, "ab");
  EXPECT_EQ(r.bytes(), "#ab  ###");
  r.PutText(1, 4, "abcdefg");
  EXPECT_EQ(r.bytes(), "#abcd###");
  EXPECT_EQ(r.GetText(1, 4), "abcd");
  EXPECT_EQ(r.GetText(8, 0), "");
}

TEST(RecordTest, AccessPastTheEndIs50) {
  Record r(std::string("wxyz"));
  const std::function<void()> calls[] = {
      [&] { r.PutInt16(3, 1); },         [&] { r.GetInt16(3); },
      [&] { r.PutInt32(1, 1); },         [&] { r.GetInt32(1); },
      [&] { r.PutByte(4, 1); },          [&] { r.GetByte(4); },
      [&] { r.PutText(2, 3, ""); },      [&] { r.GetText(5, 0); },
      [&] { r.GetText(SIZE_MAX, 2); },   [&] { r.PutText(1, SIZE_MAX, "x"); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    EXPECT_EQ(CodeOf(calls[i]), err::kFieldOverflow) << "call " << i;
  }
  EXPECT_EQ(r.bytes(), "wxyz");
}

TEST_F(FilesTest, RecordFileReadsZerosPastEndAndChecksNumbers) {
  const std::string zeros(6, '\0');
  {
    RecordFile f("SCORES.DAT", 6);
    EXPECT_EQ(f.Count(), 0);
    EXPECT_EQ(f.Read(1).bytes(), zeros);
    f.Write(3, Record(std::string("abcdef")));
    EXPECT_EQ(f.Count(), 3);
    EXPECT_EQ(f.Read(1).bytes(), zeros);
    EXPECT_EQ(f.Read(4).bytes(), zeros);
    f.Write(1, Record(std::string("AB")));
    EXPECT_EQ(CodeOf([&] { f.Read(0); }), err::kBadRecordNumber);
    EXPECT_EQ(CodeOf([&] { f.Read(-1); }), err::kBadRecordNumber);
    EXPECT_EQ(CodeOf([&] { f.Write(0, Record(6)); }), err::kBadRecordNumber);
    EXPECT_EQ(CodeOf([&] { f.Write(1, Record(7)); }), err::kFieldOverflow);
  }
  EXPECT_EQ(Raw("SCORES.DAT"), std::string("AB\0\0\0\0", 6) + zeros + "abcdef");

  Make("SCORES.DAT", Raw("SCORES.DAT") + "xy");
  RecordFile f("scores.dat", 6, false);
  EXPECT_EQ(f.Count(), 3);
  EXPECT_EQ(f.Read(3).bytes(), "abcdef");
  EXPECT_EQ(f.Read(4).bytes(), std::string("xy\0\0\0\0", 6));
}

// A waiter that sleeps for real and notes each wait it was asked for; it
// gives up the wait (by throwing) after giveUpAfter waits when that is set.
struct NotingWaiter final : LockWaiter {
  bool Wait(int attempt, std::int64_t ms, const WaitSource* lockTaken) override {
    if (lockTaken != nullptr) ++watched;
    attempts.push_back(attempt);
    waits.push_back(ms);
    if (giveUpAfter >= 0 && static_cast<int>(waits.size()) > giveUpAfter) return false;
    if (onWait) onWait(static_cast<int>(waits.size()));
    usleep(static_cast<useconds_t>(ms * 1000));
    return true;
  }
  void GaveUp() override {
    ++gaveUp;
    throw 42;
  }
  int gaveUp = 0;
  void Taken() override { ++taken; }
  std::vector<int> attempts;
  std::vector<std::int64_t> waits;
  int taken = 0;
  int watched = 0;  // waits that could hear the lock being taken
  int giveUpAfter = -1;
  std::function<void(int waits)> onWait;
};

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator{}));
}

// Takes the lock file the way another node would: its own descriptor.
int TryLockInChild(const std::string& lockFile) {
  return InChild([&] {
    const int fd = open(lockFile.c_str(), O_RDWR);
    if (fd < 0) return 2;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    return errno == EWOULDBLOCK ? 1 : 3;
  });
}

TEST_F(FilesTest, DirLockExcludesAnotherProcess) {
  Make("ZANDOR.LCK");
  {
    NotingWaiter waiter;
    DirLock lock(waiter, DosDir());
    EXPECT_TRUE(waiter.waits.empty());
    EXPECT_EQ(TryLockInChild("ZANDOR.LCK"), 1);
  }
  EXPECT_EQ(TryLockInChild("ZANDOR.LCK"), 0);
  EXPECT_EQ(List(), Lines{"ZANDOR.LCK"});
}

TEST_F(FilesTest, DirLockSerialisesReadModifyWriteAcrossProcesses) {
  constexpr int kChildren = 4;
  constexpr int kEach = 50;
  Make("counter.dat", "0");
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        for (int n = 0; n < kEach; ++n) {
          NotingWaiter waiter;
          DirLock lock(waiter, ".");
          const int count = std::stoi(ReadAll("COUNTER.DAT"));
          WriteFileAtomic("Counter.Dat", std::to_string(count + 1));
        }
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Raw("counter.dat"), std::to_string(kChildren * kEach));
  EXPECT_EQ(List(), (Lines{"counter.dat", "zandor.lck"}));
}

TEST_F(FilesTest, BusyLockIsWaitedForThroughTheWaiter) {
  support::LockHolder other("zandor.lck");
  ASSERT_TRUE(other.Held());
  NotingWaiter waiter;
  waiter.onWait = [&other](int waits) {
    if (waits == 9) other.Release();
  };
  {
    DirLock lock(waiter);
    EXPECT_EQ(TryLockInChild("zandor.lck"), 1);
  }
  ASSERT_GE(waiter.waits.size(), 9u);
  EXPECT_EQ(waiter.attempts.front(), 0);
  EXPECT_EQ(waiter.attempts.back(), static_cast<int>(waiter.attempts.size()) - 1);
  // From a millisecond, doubling, never past the cap.
  EXPECT_EQ(waiter.waits[0], 1);
  EXPECT_EQ(waiter.waits[1], 2);
  EXPECT_EQ(waiter.waits[8], kLockRetryMaxMs);
  EXPECT_EQ(waiter.taken, 1);
  EXPECT_EQ(waiter.watched, static_cast<int>(waiter.waits.size()));
}

TEST_F(FilesTest, LockLetGoByAnotherNodeEndsTheWaitAtOnce) {
  // The wait hears the lock being taken for it; nothing else would end this
  // one before ten seconds.
  struct Listening final : LockWaiter {
    bool Wait(int, std::int64_t, const WaitSource* lockTaken) override {
      if (lockTaken == nullptr) return true;
      pollfd p{lockTaken->PollFd(), POLLIN, 0};
      woken = woken || poll(&p, 1, 10'000) == 1;
      return true;
    }
    bool woken = false;
  };
  support::LockHolder other("zandor.lck", 100);
  ASSERT_TRUE(other.Held());
  Listening waiter;
  { DirLock lock(waiter); }
  EXPECT_TRUE(waiter.woken);
}

TEST_F(FilesTest, WaiterThatGivesUpLeavesNoLockAndNoDescriptor) {
  const int before = OpenDescriptors();
  support::LockHolder other("zandor.lck");
  ASSERT_TRUE(other.Held());
  NotingWaiter waiter;
  waiter.giveUpAfter = 2;
  EXPECT_THROW(DirLock lock(waiter), int);
  EXPECT_EQ(waiter.gaveUp, 1);
  EXPECT_EQ(waiter.taken, 0);
  // The lock that comes too late is dropped with its descriptor.
  other.Release();
  for (int i = 0; i < 500 && OpenDescriptors() != before; ++i) usleep(10'000);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(TryLockInChild("zandor.lck"), 0);
}

TEST_F(FilesTest, ReadThatRunsOutOfMemoryLeavesNoDescriptor) {
  Make("big.fil", std::string(2 << 20, 'x'));
  const int before = OpenDescriptors();
  failAllocationsAbove = 1 << 20;
  EXPECT_THROW(ReadAll("big.fil"), std::bad_alloc);
  EXPECT_THROW(ReadLines("big.fil"), std::bad_alloc);
  failAllocationsAbove = 0;
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(ReadAll("big.fil").size(), std::size_t{2} << 20);
}

TEST_F(FilesTest, LockThatCannotWorkIsReportedNotWaitedFor) {
  // Another node holding the lock shows that locks work here.
  {
    support::LockHolder other("zandor.lck");
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(DirLockProblem(), "");
  }
  for (const int e : {ENOLCK, EOPNOTSUPP}) {
    const int status = InChild([e] {
      if (!support::FailSyscall(SYS_flock, e)) return 98;
      const std::string problem = DirLockProblem(".");
      if (problem.find("zandor.lck") == std::string::npos) return 2;
      if (problem.find(std::strerror(e)) == std::string::npos) return 3;
      NotingWaiter waiter;
      if (CodeOf([&waiter] { DirLock lock(waiter); }) == 0) return 4;
      return waiter.waits.empty() ? 0 : 5;
    });
    if (status == 98) GTEST_SKIP() << "seccomp filters are not allowed here";
    EXPECT_EQ(status, 0) << std::strerror(e);
  }
}

TEST_F(FilesTest, SweepRemovesTemporariesOfDeadWritersOnly) {
  MakeDir("bbs");
  const Lines dead = {"score.fil.4242-0.tmp", "player3.dat.77-12.tmp", "bbs/ZDR.BLT.9-0.tmp"};
  // Not temporaries of ours, whatever they look like.
  const Lines others = {"notes.tmp", "score.fil.tmp", "x.12-a.tmp", "x.-1.tmp", "x.1-.tmp",
                        "4242-0.tmp", "bbs/other.txt", "bbs/other.1-1.tmp"};
  for (const std::string& name : dead) Make(name, "half a file");
  for (const std::string& name : others) Make(name, "keep");
  MakeDir("deck1.1.5-0.tmp");  // a directory is never debris
  support::LockHolder liveWriter("user.zdr.31-0.tmp");
  ASSERT_TRUE(liveWriter.Held());

  {
    // Another node is sweeping: this one leaves it to that one.
    support::LockHolder sweeper{std::string(kSweepLockName)};
    ASSERT_TRUE(sweeper.Held());
    EXPECT_EQ(RemoveDeadTemporaries(), 0);
    EXPECT_TRUE(std::filesystem::exists("score.fil.4242-0.tmp"));
  }
  EXPECT_EQ(RemoveDeadTemporariesOf({"BBS/zdr.blt"}), 1);
  EXPECT_FALSE(std::filesystem::exists("bbs/ZDR.BLT.9-0.tmp"));
  EXPECT_TRUE(std::filesystem::exists("score.fil.4242-0.tmp"));

  EXPECT_EQ(RemoveDeadTemporaries(), 2);
  for (const std::string& name : dead) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  for (const std::string& name : others) EXPECT_EQ(Raw(name), "keep") << name;
  EXPECT_TRUE(std::filesystem::is_directory("deck1.1.5-0.tmp"));
  EXPECT_TRUE(std::filesystem::exists("user.zdr.31-0.tmp"));

  liveWriter.Release();  // the writer died without renaming
  EXPECT_EQ(RemoveDeadTemporaries(), 1);
  EXPECT_FALSE(std::filesystem::exists("user.zdr.31-0.tmp"));
}

TEST_F(FilesTest, SweepsNeverTakeTheTemporaryOfAWriterAtWork) {
  constexpr int kWrites = 400;
  const pid_t writer = fork();
  if (writer == 0) {
    int code = 0;
    try {
      for (int n = 1; n <= kWrites; ++n) WriteFileAtomic("score.fil", std::to_string(n));
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  ASSERT_GT(writer, 0);
  // A sweep may catch a temporary in the moment between its create and its
  // lock; the writer then starts again under another name, so only the
  // abandoned name can go.
  int status = 0;
  while (waitpid(writer, &status, WNOHANG) == 0) RemoveDeadTemporaries();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a rewrite failed";
  EXPECT_EQ(Raw("score.fil"), std::to_string(kWrites));
  EXPECT_EQ(List(), (Lines{"score.fil", "zandor.swp"}));
}

}  // namespace
}  // namespace zandor::files
