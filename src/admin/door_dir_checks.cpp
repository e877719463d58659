// The door directory as every call meets it: the game's files, the rights
// to change them, renames and the shared lock, the space left, and what the
// error log says happened last.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "admin/doctor_checks.hpp"
#include "admin/doctor_paths.hpp"
#include "bbs/door.hpp"
#include "game/rules/door_identity.hpp"
#include "game/rules/top_ten.hpp"
#include "game/store/game_store.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor::admin {

namespace {

// Below this the next rewrite of the register or a player file may not fit.
constexpr unsigned long long kSpaceNeeded = 1ULL << 20;
constexpr std::size_t kLogLinesShown = 5;

// The lines of a file, or the finding that it cannot be read.
std::optional<std::vector<std::string>> LinesOf(const std::string& path, std::string_view name,
                                                Finding finding, Report& report) {
  try {
    return files::ReadLines(path);
  } catch (const DoorError& e) {
    report.Line(finding, std::string(name) + " cannot be read: " + std::string(ErrorText(e.code)));
    return std::nullopt;
  }
}

void CheckOpenCounter(const std::string& dir, Report& report) {
  const std::string path = PathIn(dir, kOpenCounterFile);
  if (!files::Exists(path)) {
    report.Blocks("open.fil is missing in " + dir +
                  ": every call ends at once; copy it from the shipped game files");
    return;
  }
  // Every call rewrites the counter where it lies.
  if (!Accessible(path, R_OK | W_OK)) {
    report.Blocks("open.fil cannot be read and written by this user (" + LastError() +
                  "): chown it to the BBS's user");
    return;
  }
  const auto read = LinesOf(path, "open.fil", Finding::kBlocks, report);
  if (!read) return;
  const std::vector<std::string>& lines = *read;
  if (lines.empty()) {
    report.Blocks("open.fil is empty: every call ends at once; put a number in it (3 goes "
                  "round all ten opening screens)");
    return;
  }
  try {
    const std::string digits = TextOfNumber(Int16OfText(lines[0]));
    report.Ok("open.fil: the next call shows open" + digits.substr(digits.size() - 1) + ".ans");
  } catch (const DoorError&) {
    report.Blocks("open.fil holds a number too large (\"" + lines[0].substr(0, 20) +
                  "\"): every call ends at once; put 3 in it");
  }
}

// A screen file the door shows: missing or unreadable, the caller sees an
// error line instead of it and the call goes on.
void CheckScreens(const std::string& dir, const std::vector<std::string>& names,
                  std::string_view what, Report& report) {
  std::vector<std::string> missing;
  std::vector<std::string> unreadable;
  for (const std::string& name : names) {
    const std::string path = PathIn(dir, name);
    if (!files::Exists(path)) {
      missing.push_back(name);
    } else if (!files::IsReadableFile(path)) {
      unreadable.push_back(name);
    }
  }
  if (missing.empty() && unreadable.empty()) {
    report.Ok(std::string(what) + ": present and readable");
    return;
  }
  if (!missing.empty()) {
    report.Problem(Listed(missing) + " missing in " + dir + ": the caller sees an error " +
                   "instead; copy from the shipped game files");
  }
  if (!unreadable.empty()) {
    report.Problem(Listed(unreadable) + " not readable by this user: chown or chmod them");
  }
}

void CheckResetScript(const std::string& dir, Report& report) {
  const std::string path = PathIn(dir, kResetScript);
  if (!files::Exists(path)) {
    report.Problem("reset.bat is missing: the first call of a month runs no reset, so last "
                   "month's scores stay; copy it from the shipped game files");
  } else if (!files::IsReadableFile(path)) {
    report.Problem("reset.bat is not readable by this user: the month's reset would fail");
  } else {
    report.Ok("reset.bat: present and readable (run with /bin/sh at the month's first call)");
  }
}

// The files the game made itself, as far as they are here already. Most are
// replaced whole (the folder's rights are what counts), but every one is
// read, and a few are changed where they lie.
bool IsGameDataFile(const std::string& lowerName, bool& changedInPlace) {
  static const std::regex kNumbered(
      R"((player[0-9]+\.dat)|(save[0-9]+\.[0-9]+)|(deck[0-9]+\.[0-9]+))");
  static const char* const kNamed[] = {"user.zdr", "score.fil", "daily.fil", "tscore.fil",
                                       "top.fil",  "zdr.bul",   "zdr.blt",   "zdrg.blt",
                                       "zdr.htm"};
  static const char* const kInPlace[] = {"winners.fil", "zandor.lck"};
  for (const char* name : kInPlace) {
    if (lowerName == name) return changedInPlace = true;
  }
  changedInPlace = false;
  for (const char* name : kNamed) {
    if (lowerName == name) return true;
  }
  return std::regex_match(lowerName, kNumbered);
}

void CheckDataFiles(const std::string& dir, Report& report) {
  std::vector<std::string> refused;
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    const std::string name = entry.path().filename().string();
    bool inPlace = false;
    if (!IsGameDataFile(LowerCase(name), inPlace)) continue;
    ++count;
    if (!Accessible(entry.path().string(), inPlace ? R_OK | W_OK : R_OK)) refused.push_back(name);
  }
  if (error) {
    report.Blocks("the door directory cannot be listed: " + error.message());
    return;
  }
  if (refused.empty()) {
    report.Ok(count == 0 ? std::string("the game's data files: none yet (the first call makes "
                                       "them)")
                         : "the game's data files: " + std::to_string(count) +
                               " files, each open to this user as the door uses it");
    return;
  }
  report.Blocks("the door cannot use " + Listed(refused) +
                " as this user: chown -R the door directory to the BBS's user");
}

// Line 1 of the top-ten data file names the plain bulletin; the ANSI one and
// the web page go beside it, each through a temporary in that folder.
void CheckBulletinFolder(const std::string& dir, Report& report) {
  const std::string data = PathIn(dir, TopTenDataName(kDoorAbbrev));
  if (!files::IsReadableFile(data)) return;
  std::vector<std::string> lines;
  try {
    lines = files::ReadLines(data);
  } catch (const DoorError&) {
    return;
  }
  if (lines.empty() || TrimBlanks(lines[0]).empty()) return;
  const std::string bulletin = InDoorDirectory(dir, TrimBlanks(lines[0]));
  const std::string folder = FolderOf(bulletin);
  if (!IsDirectory(folder) || !Accessible(folder, W_OK | X_OK)) {
    report.Problem("the top-ten bulletins go to " + folder +
                   " (line 1 of ZDR.BUL), which this user cannot write: the door fails as "
                   "the caller leaves; make the folder writable or change that line");
    return;
  }
  report.Ok("the top-ten bulletins: " + bulletin + " and the files beside it can be written");
}

void CheckWritableAndLock(const std::string& dir, Report& report) {
  if (!Accessible(dir, R_OK | W_OK | X_OK)) {
    report.Blocks("the door directory " + dir + " cannot be written by this user (" +
                  LastError() + "): chown -R it to the BBS's user");
    return;
  }
  // A file of the doctor's own goes the way of every rewrite of the door (a
  // temporary, then a rename), and is gone again at once. Its name is no
  // game file's and no temporary's that a door would sweep.
  const std::string probe =
      PathIn(dir, ".zandor-doctor-" + std::to_string(static_cast<long>(getpid())));
  try {
    files::WriteFileAtomic(probe, "zandor --doctor\n");
  } catch (const DoorError& e) {
    report.Blocks("a file cannot be written and renamed in " + dir + ": " +
                  std::string(ErrorText(e.code)) + " (" + e.detail + ")");
    return;
  }
  report.Ok("files can be written and renamed in " + dir);
  // The start-up lock check, on zandor.lck when calls made it already, and
  // otherwise on the doctor's own file: the doctor leaves no lock file.
  const std::string lockFile = PathIn(dir, "zandor.lck");
  const bool lockFileThere = files::Exists(lockFile);
  std::string problem;
  try {
    problem = lockFileThere ? files::DirLockProblem(dir) : files::LockProblemOn(probe);
  } catch (const DoorError& e) {
    // Not a lock problem but a file the lock cannot live in (zandor.lck a
    // folder or a FIFO, or a disk turned read-only meanwhile).
    files::RemoveIfExists(probe);
    report.Blocks("the lock file cannot be used: " + std::string(ErrorText(e.code)) + " (" +
                  (e.shown.empty() ? e.detail : e.shown) + ")");
    return;
  }
  files::RemoveIfExists(probe);
  if (!problem.empty()) {
    report.Blocks("no working file locks: " + problem +
                  "; every call is refused here. On a network share use NFSv4, or NFSv3 with "
                  "its lock daemon (rpc.statd, Debian package nfs-common)");
    return;
  }
  const MountOptions mount = MountHolding(ReadMountInfo(), AbsolutePath(dir));
  const std::string local = MountLockProblem(mount.fsType, mount.options);
  if (!local.empty()) {
    report.Problem(dir + " is on " + local + ". Fine only while no other machine runs the door "
                   "from this share");
    return;
  }
  report.Ok(std::string("the shared lock can be taken") +
            (lockFileThere ? " (zandor.lck)" : " (zandor.lck comes with the first call)"));
}

void CheckFreeSpace(const std::string& dir, Report& report) {
  struct statvfs fs {};
  if (statvfs(dir.c_str(), &fs) != 0) {
    report.Problem("free space in " + dir + " unknown: " + LastError());
    return;
  }
  const unsigned long long space =
      static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
  if (space < kSpaceNeeded) {
    report.Blocks("only " + SizeText(space) + " free in " + dir +
                  ": the door's rewrites fail (Disk Full); free some space");
  } else if (fs.f_files != 0 && fs.f_favail == 0) {
    report.Blocks("no free inodes in " + dir + ": no new file can be made; free some");
  } else {
    report.Ok("free space: " + SizeText(space) + " in " + dir);
  }
}

void CheckErrorLog(const std::string& dir, Report& report) {
  const std::string path = PathIn(dir, kErrorLogName);
  if (!files::Exists(path)) {
    report.Ok("TESSLY.ERR: none, no failure logged");
    return;
  }
  auto read = LinesOf(path, "TESSLY.ERR", Finding::kProblem, report);
  if (!read) return;
  std::vector<std::string>& lines = *read;
  std::erase_if(lines, [](const std::string& l) { return TrimBlanks(l).empty(); });
  // The door goes on when its log cannot be written, but the next failure
  // would then leave no trace.
  if (!Accessible(path, W_OK)) {
    report.Problem("TESSLY.ERR cannot be written by this user (" + LastError() +
                   "): failures go unlogged; chown it to the BBS's user");
  }
  const std::size_t shown = std::min(lines.size(), kLogLinesShown);
  report.Ok("TESSLY.ERR: " + std::to_string(lines.size()) +
            (lines.size() == 1 ? " line" : " lines") +
            (shown == 0 ? std::string()
                        : ", the last " + std::to_string(shown) +
                              " below (history: the checks above say what still stands)"));
  for (std::size_t i = lines.size() - shown; i < lines.size(); ++i) {
    report.Note(ExplainLogLine(lines[i]));
  }
}

}  // namespace

std::string DoorDirectoryFor(const std::string& configFile, std::string& why) {
  const std::string folder = FolderOf(AbsolutePath(configFile));
  const std::string here = AbsolutePath(".");
  if (folder != here && !files::Exists(PathIn(folder, kOpenCounterFile)) &&
      files::Exists(PathIn(here, kOpenCounterFile))) {
    why = "the current directory, which holds the game; the configuration file's folder does "
          "not";
    return here;
  }
  why = "the configuration file's folder";
  return folder;
}

void CheckDoorDirectory(const std::string& doorDir, std::string_view why, Report& report) {
  report.Heading("door directory " + doorDir + " (" + std::string(why) +
                 "): the BBS must start the door in it");
  if (!IsDirectory(doorDir)) {
    report.Blocks(doorDir + " is no directory");
    return;
  }
  CheckOpenCounter(doorDir, report);
  std::vector<std::string> openings;
  for (char d = '0'; d <= '9'; ++d) openings.push_back(std::string("open") + d + ".ans");
  CheckScreens(doorDir, openings, "open0.ans ... open9.ans", report);
  CheckScreens(doorDir, {"play.ans"}, "play.ans", report);
  CheckScreens(doorDir, {"player.doc"}, "player.doc", report);
  CheckResetScript(doorDir, report);
  CheckDataFiles(doorDir, report);
  CheckBulletinFolder(doorDir, report);
  CheckWritableAndLock(doorDir, report);
  CheckFreeSpace(doorDir, report);
  CheckLeague(doorDir, report);
  CheckErrorLog(doorDir, report);
}

}  // namespace zandor::admin
