#include "admin/doctor.hpp"

#include <unistd.h>
#include <pwd.h>

#include <map>

#include "admin/doctor_checks.hpp"

namespace zandor::admin {

namespace {

std::string UserName() {
  const uid_t uid = geteuid();
  const passwd* entry = getpwuid(uid);
  return (entry != nullptr ? std::string(entry->pw_name) : std::string("uid")) + " (uid " +
         std::to_string(uid) + ")";
}

}  // namespace

void Report::Line(Finding finding, std::string_view text) {
  switch (finding) {
    case Finding::kOk: out_ << "ok   "; break;
    case Finding::kProblem: out_ << "WARN "; ++problems_; break;
    case Finding::kBlocks: out_ << "FAIL "; ++blockers_; break;
  }
  out_ << text << '\n';
}

void Report::Note(std::string_view text) { out_ << "     log: " << text << '\n'; }

void Report::Heading(std::string_view text) { out_ << "== " << text << '\n'; }

int RunDoctor(const std::vector<std::string>& configFiles, std::ostream& out) {
  if (configFiles.empty()) {
    out << "zandor --doctor: name the configuration files to check, for example\n"
           "  zandor --doctor /opt/zandor/node1.cfg /opt/zandor/node2.cfg\n";
    return 2;
  }
  Report report(out);
  out << "Checking as user " << UserName()
      << ": run this as the user the BBS starts the door as.\n";
  // Each door directory is checked once, however many nodes run in it.
  std::map<std::string, int> blockersIn;
  // Where a caller would not get in, by configuration file.
  std::vector<std::string> refused;
  for (const std::string& config : configFiles) {
    std::string why;
    const std::string doorDir = DoorDirectoryFor(config, why);
    if (!blockersIn.contains(doorDir)) {
      const int before = report.blockers();
      CheckDoorDirectory(doorDir, why, report);
      blockersIn[doorDir] = report.blockers() - before;
    }
    const int beforeConfig = report.blockers();
    CheckConfiguration(config, doorDir, report);
    if (blockersIn[doorDir] > 0 || report.blockers() > beforeConfig) refused.push_back(config);
  }
  if (!refused.empty()) {
    std::string names;
    for (const std::string& name : refused) names += (names.empty() ? "" : ", ") + name;
    out << "A caller would not get in (" << names << "): mend the FAIL lines above.\n";
    return 1;
  }
  if (report.problems() > 0) {
    out << "A caller would get in, but mend the WARN lines above.\n";
    return 1;
  }
  out << "A caller would get in: every check is ok.\n";
  return 0;
}

}  // namespace zandor::admin
