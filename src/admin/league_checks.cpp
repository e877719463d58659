// league.cfg as a call would meet it: its lines, the folders the mailer and
// the door share, and who may read the league's key.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "admin/doctor_checks.hpp"
#include "admin/doctor_paths.hpp"
#include "bbs/door.hpp"
#include "league/league_config.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace zandor::admin {

namespace {

constexpr std::size_t kMaxConfigBytes = 16 * 1024;

// The door reads, writes and removes files in it.
void CheckFolder(const std::string& doorDir, const std::string& folder, std::string_view what,
                 Finding missing, Report& report) {
  const std::string path = league::FolderPath(doorDir, folder);
  if (!IsDirectory(path)) {
    report.Line(missing, "league " + std::string(what) + " " + path +
                             (missing == Finding::kOk ? " is not there yet: the first merge makes it"
                                                      : " does not exist"));
  } else if (!Accessible(path, R_OK | W_OK | X_OK)) {
    report.Problem("league " + std::string(what) + " " + path +
                   " cannot be used by this user (" + LastError() + ")");
  } else {
    report.Ok("league " + std::string(what) + " " + path);
  }
}

}  // namespace

void CheckLeague(const std::string& doorDir, Report& report) {
  const std::string path = PathIn(doorDir, league::kConfigFile);
  // Without league.cfg the board plays alone, as every board did before.
  if (!files::Exists(path)) return;
  std::string text;
  try {
    text = files::ReadUpTo(path, kMaxConfigBytes);
  } catch (const DoorError& e) {
    report.Problem("league.cfg cannot be read: " + std::string(ErrorText(e.code)) +
                   "; the board plays outside the league");
    return;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    report.Problem("league.cfg can be read by other users, and it holds the league's key: "
                   "chmod 600 it");
  }
  const league::ConfigRead read = league::ParseConfig(text);
  if (!read.config) {
    for (const std::string& problem : read.problems) report.Problem(problem);
    report.Problem("league.cfg cannot be used: the board plays outside the league");
    return;
  }
  const league::Config& c = *read.config;
  const bool hub = c.role == league::Role::kHub;
  std::string members;
  for (const std::string& m : c.members) members += (members.empty() ? "" : ", ") + m;
  report.Ok("league.cfg: board " + c.board + " (" + c.name + ") in the league " + c.league +
            (hub ? ", its hub, members " + (members.empty() ? std::string("none") : members)
                 : ", member of hub " + c.hub) +
            "; key of " + std::to_string(c.key.size()) + " characters");
  CheckFolder(doorDir, c.inbound, "inbound folder", Finding::kProblem, report);
  CheckFolder(doorDir, c.outbound, "outbound folder", Finding::kProblem, report);
  if (hub) {
    // The merge makes a box that is missing; the mailer must know it too.
    for (const std::string& member : c.members) {
      CheckFolder(doorDir, league::FolderPath(c.outbound, member), "box of " + member, Finding::kOk, report);
    }
  }
}

}  // namespace zandor::admin
