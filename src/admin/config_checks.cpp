// A configuration file as start-up reads it, and the drop file it leads to,
// read with the reader a call would use.
#include <unistd.h>

#include <string>
#include <vector>

#include "admin/doctor_checks.hpp"
#include "admin/doctor_paths.hpp"
#include "bbs/door.hpp"
#include "bbs/drop_files.hpp"
#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "record/number_text.hpp"

namespace zandor::admin {

namespace {

// A day's hands are counted in 16-bit fields: 14 hands a deck must fit.
constexpr int kMostDecks = 4681;
constexpr int kMostCredits = 32767;

std::string FormatName(std::int16_t type) {
  switch (type) {
    case kDropPcboardSys: return "PCBOARD.SYS";
    case kDropUsersSys: return "USERS.SYS";
    case kDropDoorSys: return "DOOR.SYS";
    case kDropCallinfoBbs: return "CALLINFO.BBS";
    case kDropDorinfoDef: return "DORINFOx.DEF";
    case kDropSfdoorsDat: return "SFDOORS.DAT";
    case kDropUserinfoDat: return "USERINFO.DAT";
    case kDropGtuserBbs: return "GTUSER.BBS";
    case kDropTribbsSys: return "TRIBBS.SYS";
    case kDropDoor32Sys: return "DOOR32.SYS";
    default: return "?";
  }
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text.substr(0, 60)) + "\""; }

// The placeholders of line 1 that this shell leaves empty: the BBS sets them
// for the door, so what the check finds there may not be what a call finds.
std::vector<std::string> UnsetPlaceholders(std::string_view line) {
  static constexpr std::pair<std::string_view, const char*> kMarks[] = {
      {"%PCBDRIVE%", "PCBDRIVE"},
      {"%PCBDIR%", "PCBDIR"},
      {"%PCBNODE%", "PCBNODE"},
      {"%WCNODEID%", "WCNODEID"}};
  const std::string upper = UpperCase(line);
  std::vector<std::string> unset;
  for (const auto& [mark, variable] : kMarks) {
    if (upper.find(mark) != std::string::npos && ProcessEnvironment(variable).empty()) {
      unset.emplace_back(variable);
    }
  }
  return unset;
}

// A settings line read as the game reads it, against its range.
void CheckNumberLine(const std::vector<std::string>& lines, std::size_t index, int most,
                     std::string_view unit, std::string_view fix, Report& report) {
  const std::string label = "line " + std::to_string(index + 1);
  const std::string& text = lines[index];
  int value = 0;
  try {
    value = Int16OfText(text);
  } catch (const DoorError&) {
    value = most + 1;
  }
  if (value < 1 || value > most) {
    report.Blocks(label + " " + Quoted(text) + " is no number of " + std::string(unit) +
                  " from 1 to " + std::to_string(most) + ": " + std::string(fix));
    return;
  }
  report.Ok(label + ": " + std::to_string(value) + " " + std::string(unit));
}

std::string LineToCaller(const CallerInfo& c) {
  if (c.dropFileType == kDropDoor32Sys) {
    const char* kinds[] = {"local", "serial", "telnet"};
    const std::string kind =
        c.commType >= 0 && c.commType <= 2 ? kinds[c.commType] : std::to_string(c.commType);
    return "comm type " + std::to_string(c.commType) + " (" + kind + "), handle " +
           std::to_string(c.commHandle) +
           (c.commType == kCommLocal || c.commHandle < 0 ? " (with /FD the door plays on standard "
                                                           "input/output)"
                                                         : "");
  }
  if (c.baudRate.IsLocal()) {
    return "local logon (with /FD the door plays on standard input/output)";
  }
  return "COM" + std::to_string(c.comPort) + " at " + c.baudRate.Text() +
         " (with /FD standard input/output instead)";
}

void CheckDropFolder(const std::string& dropPath, std::int16_t type, Report& report) {
  const std::string folder = FolderOf(dropPath);
  if (!IsDirectory(folder)) {
    // Several packages make a node's drop folder only when that node first
    // starts a door (ENiGMA's drop/node<N>, WWIV's e/<N>/temp, Talisman's
    // temp/<N>): with the BBS's own folder there, that is no fault yet.
    const auto bbsFolder = [](const std::string& path) {
      return path != "/" && path != "." && IsDirectory(path);
    };
    const std::string parent = FolderOf(folder);
    if (bbsFolder(parent) || bbsFolder(FolderOf(parent))) {
      report.Problem("the drop file's folder " + folder +
                     " does not exist yet: fine when the BBS makes it as a node starts a door; "
                     "check again after one call on that node");
    } else {
      report.Blocks("the drop file's folder " + folder +
                    " does not exist: line 1 names another folder than the one the BBS "
                    "writes the drop file to");
    }
    return;
  }
  if (!Accessible(folder, R_OK | X_OK)) {
    report.Blocks("the drop file's folder " + folder + " cannot be read by this user (" +
                  LastError() + "): give the BBS's user read access");
    return;
  }
  if (DropFile::HasWriter(type) && !Accessible(folder, W_OK | X_OK)) {
    report.Problem("the drop file's folder " + folder + " cannot be written by this user (" +
                   LastError() + "): the caller's time cannot go back to the BBS; give the " +
                   "BBS's user write access");
    return;
  }
  report.Ok("the drop file's folder " + folder + ": the door can read it" +
            (DropFile::HasWriter(type) ? " and write the drop file back" : ""));
}

void CheckDropFile(CallerInfo& c, Report& report) {
  const std::string name = FormatName(c.dropFileType);
  const std::string found = files::Resolve(c.dropFilePath);
  if (!files::Exists(found)) {
    report.Ok("no " + name + " at " + c.dropFilePath +
              " now (the BBS writes it as it starts the door for a caller; look once during "
              "a call that it appears there)");
    return;
  }
  DropFileContext context{SystemClock().Now(), std::nullopt};
  if (const std::string pcbDat = ProcessEnvironment("PCBDAT"); !pcbDat.empty()) {
    context.pcbDat = pcbDat;
  }
  try {
    DropFile().Read(c, context);
  } catch (const DropFileUnreadable& unreadable) {
    report.Blocks("the " + name + " reader cannot read " + unreadable.path + " (" +
                  unreadable.words + "): a call ends with error " +
                  std::to_string(unreadable.code));
    return;
  } catch (const PcboardSysUnreadable& unreadable) {
    report.Blocks("USERS.SYS needs a whole PCBOARD.SYS beside it: " + unreadable.path);
    return;
  } catch (const DoorEnd&) {
    report.Ok("PCBOARD.SYS at " + found +
              " says no caller (no connect speed): a call started now ends at once, silently");
    return;
  } catch (const DoorError& e) {
    report.Blocks(name + " at " + found + " cannot be read: error " + std::to_string(e.code) +
                  " (" + std::string(ErrorText(e.code)) + ")" +
                  (e.shown.empty() ? (e.detail.empty() ? "" : ", " + e.detail) : ", " + e.shown) +
                  "; a call ends there");
    return;
  }
  const std::string caller = c.fullName.empty() ? "(no name)" : Quoted(c.fullName);
  if (c.timeLeft < 1) {
    report.Blocks(name + " at " + found + ": caller " + caller +
                  " has no time left: the door would end the call at once");
    return;
  }
  report.Ok(name + " at " + found + ": caller " + caller + ", " + std::to_string(c.timeLeft) +
            " minutes left, line " + LineToCaller(c));
}

}  // namespace

void CheckConfiguration(const std::string& configFile, const std::string& doorDir,
                        Report& report) {
  report.Heading("configuration " + configFile);
  std::vector<std::string> lines;
  try {
    if (IsDirectory(configFile)) throw DoorError{err::kPathFileAccessError, 0, "a directory"};
    lines = files::ReadLines(configFile);
  } catch (const DoorError& e) {
    report.Blocks(configFile + " cannot be read: error " + std::to_string(e.code) + " (" +
                  std::string(ErrorText(e.code)) + ")" + (e.detail.empty() ? "" : ", " + e.detail));
    return;
  }
  const std::string line1 = lines.empty() ? std::string() : lines[0];
  const std::string dropLine = DropFilePathOfLine(line1, ProcessEnvironment);
  const std::int16_t type = DropFileTypeOfPath(dropLine);
  const std::size_t needed = type == kDropGtuserBbs ? 10 : 8;
  if (lines.size() < needed) {
    report.Blocks(configFile + " has " + std::to_string(lines.size()) + " lines; the door needs " +
                  std::to_string(needed) +
                  ": drop file, BBS name, sysop's first and last name, " +
                  (type == kDropGtuserBbs ? "port, node, " : "") +
                  "two free lines, decks a day, credits a day");
    return;
  }
  report.Ok(configFile + ": " + std::to_string(lines.size()) + " lines");
  if (type == kDropNone) {
    report.Blocks("line 1 " + Quoted(line1) +
                  " ends in no drop-file name the door reads: USERS.SYS, PCBOARD.SYS, DOOR.SYS, "
                  "DOOR32.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, "
                  "GTUSER.BBS or TRIBBS.SYS");
    return;
  }
  const std::vector<std::string> unset = UnsetPlaceholders(line1);
  if (!unset.empty()) {
    report.Problem("line 1 uses " + Listed(unset) +
                   ", not set in this shell: set it as the BBS does for this node (" + unset[0] +
                   "=1 zandor --doctor ...) to check the drop file a call would read");
  }
  const std::string dropPath = InDoorDirectory(doorDir, dropLine);
  report.Ok("line 1: " + FormatName(type) + " at " + dropLine);
  report.Ok("lines 2 to 4: BBS " + Quoted(TrimBlanks(lines[1])) + ", sysop " +
            Quoted(TrimBlanks(lines[2]) + " " + TrimBlanks(lines[3])));
  CallerInfo caller;
  caller.dropFilePath = dropPath;
  caller.dropFileType = type;
  std::size_t settings = 4;
  if (type == kDropGtuserBbs) {
    // Start-up makes anything below 1 a 1; only a number too large fails.
    try {
      caller.comPort = std::max<std::int16_t>(1, Int16OfText(lines[4]));
      caller.nodeNumber = std::max<std::int16_t>(1, Int16OfText(lines[5]));
      report.Ok("lines 5 and 6: port COM" + std::to_string(caller.comPort) + ", node " +
                std::to_string(caller.nodeNumber));
    } catch (const DoorError&) {
      report.Blocks("lines 5 and 6 (port and node) hold a number too large: a call ends with "
                    "error 6 (Overflow)");
    }
    settings = 6;
  }
  CheckNumberLine(lines, settings + 2, kMostDecks, "decks a day",
                  "the decks a caller may play a day, 3 as shipped", report);
  CheckNumberLine(lines, settings + 3, kMostCredits, "credits a day",
                  "the credits a day starts with, 100 as shipped", report);
  CheckDropFolder(dropPath, type, report);
  if (IsDirectory(FolderOf(dropPath))) CheckDropFile(caller, report);
}

}  // namespace zandor::admin
