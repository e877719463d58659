// The error log read back for the sysop: each line's number and place in
// words, and what to put right.
#include <algorithm>
#include <initializer_list>
#include <regex>
#include <string>

#include "admin/doctor_checks.hpp"
#include "bbs/door.hpp"
#include "bbs/drop_files.hpp"
#include "record/number_text.hpp"

namespace zandor::admin {

namespace {

// One row of the table: it fits a logged failure when code, place and words all fit, and an empty
// condition fits whatever was logged.
struct Explanation {
  // An initializer_list only points at its elements, so these rows rely on being built in place in
  // a constant that lives as long as the program.
  std::initializer_list<int> codes;   // empty: any code
  std::initializer_list<int> places;  // empty: any place
  std::string_view wordsStart;        // the log's own words begin so ("" for any)
  std::string_view text;
  // When set, places is not looked at and kDropPlaces decides instead.
  bool atDropPlaces = false;  // places: those of the drop-file readers
};

// First match wins: the entries with words come before the ones that share
// their numbers.
constexpr int kDropPlaces[] = {kPlaceCallinfo, kPlaceDoorSys, kPlaceDoor32,
                               kPlaceDorinfo,  kPlaceGtuser,  kPlacePcboardSys,
                               kPlaceTribbs,   kPlaceUserinfo, kPlaceSfdoors};

// A new row must stand before any broader one that would also fit. Error 53 at place 2 takes the
// row for the configuration file before the row for "not found:", which accepts every place, is
// tried.
const Explanation kExplanations[] = {
    {{53}, {20}, "open.fil not found",
     "the door was started outside its directory: give the BBS's entry for the door its "
     "working directory (cwd, startup_dir, or cd in a script)"},
    {{kErrNoConfigurationNamed}, {}, "",
     "the BBS's command line names no configuration file: put its path first"},
    {{6}, {1}, "", "the /n or %IRQ% number on the command line is too large"},
    {{53}, {2}, "",
     "the configuration file was not there: a relative path counts from the door's working "
     "directory, so give the full path"},
    {{62}, {2}, "", "the configuration file has fewer than 4 lines"},
    {{70, 75}, {2}, "", "the configuration file cannot be read, or is a directory"},
    {{kErrUnknownDropFile}, {}, "",
     "line 1 of the configuration does not end in a drop-file name the door reads"},
    {{53}, {}, "not found:",
     "the drop file was missing: the BBS writes another format, or to another folder, than "
     "line 1 of the configuration names"},
    {{5, 6}, {}, "",
     "a drop-file line holds a number too large for its field, or a port line shorter "
     "than 3 characters",
     true},
    {{53, 62}, {kPlacePcboardDat}, "",
     "PCBOARD.DAT is missing or shorter than 119 lines (PCBDAT names where it is)"},
    {{kErrPcboardSysUnreadable}, {}, "", "USERS.SYS without a whole PCBOARD.SYS beside it"},
    {{kErrNoCallerLine}, {}, "",
     "the door was started with /FD, but standard input/output was no connection to a caller"},
    {{}, {4}, "", "the serial port to the caller could not be opened (without /FD)"},
    {{62}, {10}, "",
     "the configuration file ends before the game's settings (lines 5 to 8, 7 to 10 for "
     "GTUSER.BBS)"},
    {{61}, {40, 50}, "", "the disk was full when the score files or the register were written"},
    {{70}, {40, 50}, "",
     "the score files or the player register cannot be written: the BBS's user needs to own "
     "the door directory and its files"},
    {{57}, {15}, "",
     "the door directory could not be locked (a network share without a working lock "
     "service: NFSv4, or NFSv3 with its lock daemon)"},
};

bool Among(std::initializer_list<int> set, int value) {
  // An empty set is a wildcard here, not a set that nothing belongs to.
  if (set.size() == 0) return true;
  for (int v : set)
    if (v == value) return true;
  return false;
}

std::string PlaceInWords(int place) {
  // Write-back places are kPlaceWriteBase plus an offset from 1 to kDropDoor32Sys; the base itself
  // is outside the range and goes on to the switch.
  if (place > kPlaceWriteBase && place <= kPlaceWriteBase + kDropDoor32Sys) {
    return "writing the drop file back";
  }
  switch (place) {
    case 1: return "reading the command line";
    case 2: return "reading the configuration file";
    case 3: return "reading the drop file";
    case 4: return "opening the line to the caller";
    case 10: return "reading the game's settings";
    case 15: return "taking the shared lock";
    case 20: return "showing the opening screen";
    case 30: return "playing a day";
    case 40: return "preparing the score files";
    case 50: return "finding the player";
    case 60: return "leaving the game (the top ten)";
    default: return "place " + std::to_string(place);
  }
}

}  // namespace

// Tries the warning form, then the error form, and hands back a line of neither form with a
// remark, so no line is dropped. An error gets its number in words, then the advice of the first
// fitting row or else the step it happened in, and last the log's own words.
std::string ExplainLogLine(std::string_view line) {
  // Groups 1 and 2 are code and place, 3 and 4 the stamps after ON and AT. Group 5 is the optional
  // tail with its two leading blanks, so group 6 holds the bare words and is empty when the line
  // ends after the stamp.
  static const std::regex kError(
      R"(^Tessaly: ERROR # *(-?[0-9]+) +in Line *(-?[0-9]+) +ON (\S+) AT (\S+)(  (.*))?$)");
  // The first group is greedy: a warning that itself contains " ON " is still split at the last ON
  // and AT of the line.
  static const std::regex kWarning(R"(^Tessaly: WARNING (.*) ON (\S+) AT (\S+)$)");
  const std::string text(line);
  std::smatch m;
  if (std::regex_match(text, m, kWarning)) {
    return m[2].str() + " " + m[3].str() + ": warning, " + m[1].str() +
           " (the door worked around it; look closer only if it comes again)";
  }
  // The groups of m may be read only after a match, so this return has to come before the numbers
  // are taken out.
  if (!std::regex_match(text, m, kError)) return "a line the door does not write: " + text;
  const int code = std::stoi(m[1].str());
  const int place = std::stoi(m[2].str());
  const std::string words = m[6].str();
  std::string out = m[3].str() + " " + m[4].str() + ": error " + std::to_string(code) + " (" +
                    std::string(ErrorText(code)) + ")";
  // The drop-file readers share their place numbers with steps of the game:
  // a failure known by its numbers is told by what it means alone.
  bool known = false;
  // Worked out once, before the loop, as it depends on the logged place and not on the row.
  const bool dropPlace = std::find(std::begin(kDropPlaces), std::end(kDropPlaces), place) !=
                         std::end(kDropPlaces);
  for (const Explanation& e : kExplanations) {
    const bool placeFits = e.atDropPlaces ? dropPlace : Among(e.places, place);
    // Every text starts with "", so rows without words pass the last test. Code 53 at place 20
    // with "open.fil not found" fits the first row and gives "at place 20: the door was started
    // outside its directory" and so on.
    if (Among(e.codes, code) && placeFits && words.starts_with(e.wordsStart)) {
      out += " at place " + std::to_string(place) + ": " + std::string(e.text);
      known = true;
      break;
    }
  }
  // Without a fitting row the place is told as a step: place 30 ends in "while playing a day", and
  // a number PlaceInWords does not know stays a number.
  if (!known) out += " while " + PlaceInWords(place);
  if (!words.empty()) out += "; the log says: " + words;
  return out;
}

}  // namespace zandor::admin
