// The pieces of `zandor --doctor`: a report of one line per check, and the
// checks of a door directory and of a configuration file, each made the way
// a call would meet it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zandor::admin {

// What one check found. kBlocks: a caller would not get in (or could not
// play); kProblem: the call goes on, but something fails on the way.
enum class Finding { kOk, kProblem, kBlocks };

class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void Ok(std::string_view text) { Line(Finding::kOk, text); }
  void Problem(std::string_view text) { Line(Finding::kProblem, text); }
  void Blocks(std::string_view text) { Line(Finding::kBlocks, text); }
  void Line(Finding finding, std::string_view text);
  // Not a check: what a line of the error log says, or a heading.
  void Note(std::string_view text);
  void Heading(std::string_view text);

  // Counts since the report began.
  int problems() const { return problems_; }
  int blockers() const { return blockers_; }

 private:
  std::ostream& out_;
  int problems_ = 0;
  int blockers_ = 0;
};

// The directory the door would run in for a configuration file: the file's
// own folder, where `zandor --setup` puts it beside the game; the current
// directory instead when only that one holds the game (open.fil). why says
// which of the two it is, for the report.
std::string DoorDirectoryFor(const std::string& configFile, std::string& why);

// The game's files, the directory's rights, renames and the lock, free space,
// and the last lines of the error log.
void CheckDoorDirectory(const std::string& doorDir, std::string_view why, Report& report);

// league.cfg, when there is one: its lines, its folders, who may read it.
void CheckLeague(const std::string& doorDir, Report& report);

// The configuration's lines, the drop file's folder and the drop file.
void CheckConfiguration(const std::string& configFile, const std::string& doorDir,
                        Report& report);

// A line of TESSLY.ERR in words: what failed, and what to put right.
std::string ExplainLogLine(std::string_view line);

// Why locks on a mount do not reach other machines, from the file system
// type and its options (as /proc/self/mountinfo gives them); "" when they do
// or the file system is a local one.
std::string MountLockProblem(std::string_view fsType, std::string_view options);
// The file system type and options of the mount that holds path, from a
// mountinfo text; both empty when no mount holds it.
struct MountOptions {
  std::string fsType;
  std::string options;
  std::string mountPoint;
};
MountOptions MountHolding(std::string_view mountinfo, std::string_view absolutePath);

}  // namespace zandor::admin
