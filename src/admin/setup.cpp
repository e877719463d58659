#include "admin/setup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "admin/shipped_docs.hpp"

namespace zandor::admin {

namespace fs = std::filesystem;

namespace {

// The paths the sample entries are written with; --setup puts the real ones
// in their place.
constexpr std::string_view kExampleDoorDir = "/opt/zandor";
constexpr std::string_view kExampleProgram = "/opt/zandor/zandor";

struct Entry {
  std::string_view doc;    // under doc/
  std::string_view where;  // what the sysop pastes it into
};

struct Package {
  std::string_view name;
  std::string_view title;
  std::string_view bbsDir;  // the entries' example, and the default
  // Each node's drop file: {bbs} is the BBS's folder, {n} the node.
  std::string_view dropFile;
  std::vector<Entry> entries;
  std::vector<std::string_view> scripts;  // docs written into DIR, executable
  std::string_view after;                 // what is left for the sysop to do
};

const std::vector<Package>& Packages() {
  static const std::vector<Package> packages = {
      {"enigma",
       "ENiGMA\xC2\xBD",
       "/opt/enigma-bbs",
       "{bbs}/drop/node{n}/DOOR.SYS",
       {{"bbs/enigma.hjson", "a menu entry in the doors menu, config/menus/<board>-doors.hjson"}},
       {},
       "Then give a menu item of the doors menu that entry as its action."},
      {"synchronet",
       "Synchronet",
       "/sbbs",
       "{bbs}/node{n}/DOOR.SYS",
       {{"bbs/synchronet.ini",
         "ctrl/xtrn.ini (or the same values in SCFG, External Programs, Online Programs)"}},
       {},
       "[prog:GAMES:ZANDOR] must name a program section that exists in xtrn.ini\n"
       "(an entry under an unknown section is skipped without a word)."},
      {"mystic",
       "Mystic",
       "/mystic",
       "{bbs}/temp{n}/DOOR.SYS",
       {{"bbs/mystic.txt", "the data field of a menu command DG (door with DOOR.SYS)"}},
       {"bbs/start-mystic.sh"},
       "Written from Mystic's documentation, not tried: check after one call from\n"
       "each node that its DOOR.SYS is where line 1 of its node<N>.cfg says."},
      {"wwiv",
       "WWIV",
       "/opt/wwiv",
       "{bbs}/e/{n}/temp/door.sys",
       {{"bbs/wwiv.txt", "a chain, edited in the BBS: //CE at the main menu"}},
       {},
       ""},
      {"magicka",
       "Magicka",
       "/opt/magicka",
       "{bbs}/node{n}/door.sys",
       {{"bbs/magicka.ini", "config/doors.ini"}},
       {"bbs/magicka.sh"},
       "Then add a menu item that runs it: HOTKEY Z, COMMAND RUNDOOR, DATA Zandor."},
      {"talisman",
       "Talisman",
       "/opt/talisman",
       "{bbs}/temp/{n}/door.sys",
       {{"bbs/talisman.toml", "a menu, menus/<name>.toml"}},
       {"bbs/talisman.sh"},
       "Line 1 of each node<N>.cfg assumes talisman.ini's temp path is temp/ in the\n"
       "BBS's folder: change it when yours is elsewhere."},
      {"standalone",
       "no BBS",
       "",
       "{door}/node{n}/DOOR.SYS",
       {{"bbs/standalone-socat.sh", "a shell, or a service of your own"},
        {"systemd/zandor.socket", "/etc/systemd/system/zandor.socket"},
        {"systemd/zandor@.service", "/etc/systemd/system/zandor@.service"}},
       {"bbs/standalone.sh"},
       "Each call takes the first free line and gets a fresh DOOR.SYS of that line's\n"
       "caller (GUEST 1, GUEST 2 ...). With systemd, the door's files must be\n"
       "writable by the service's user: systemctl enable --now zandor.socket."},
  };
  return packages;
}

struct Request {
  std::string dir;
  const Package* package = nullptr;
  int nodes = 0;
  std::string bbsDir;
  std::string bbsName = "My BBS";
  std::string sysop = "Sysop";
  int decks = 3;
  int credits = 100;
};

struct Refusal {
  int code;
  std::string message;
};

std::optional<int> NumberIn(const std::string& text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// A BBS splits its command lines at blanks and hands %-words and quotes to a
// shell or to its own parser: a path with any of them would not reach the door.
bool SafeInCommandLine(std::string_view path) {
  for (const unsigned char ch : path)
    if (ch <= ' ' || ch == 0x7f || std::string_view("\"'\\%$`;&|<>*?()").find(static_cast<char>(ch)) !=
                                       std::string_view::npos) {
      return false;
    }
  return true;
}

// A line of a configuration file: no line end nor control character in it.
bool FitsOneLine(std::string_view text) {
  for (const unsigned char ch : text)
    if (ch < ' ' || ch == 0x7f) return false;
  return true;
}

std::variant<Request, Refusal> Parse(const std::vector<std::string>& args) {
  const auto wrong = [](const std::string& message) { return Refusal{2, message}; };
  if (args.empty() || args[0].starts_with("--")) return wrong("--setup needs the door directory first");
  Request r;
  r.dir = args[0];
  std::vector<std::string> seen;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    const std::string& word = args[i];
    if (i + 1 >= args.size()) return wrong(word + " needs a value");
    const std::string& value = args[i + 1];
    for (const std::string& s : seen)
      if (s == word) return wrong(word + " is given twice");
    seen.push_back(word);
    if (word == "--bbs") {
      for (const Package& p : Packages())
        if (p.name == value) r.package = &p;
      if (r.package == nullptr) {
        std::string names;
        for (const Package& p : Packages()) names += (names.empty() ? "" : ", ") + std::string(p.name);
        return wrong("unknown BBS package '" + value + "'; one of " + names);
      }
    } else if (word == "--nodes" || word == "--decks" || word == "--credits") {
      const int high = word == "--nodes" ? 255 : word == "--decks" ? 99 : 10000;
      const std::optional<int> n = NumberIn(value, 1, high);
      if (!n) return wrong(word + " must be a number from 1 to " + std::to_string(high) + ", not '" + value + "'");
      (word == "--nodes" ? r.nodes : word == "--decks" ? r.decks : r.credits) = *n;
    } else if (word == "--bbs-dir") {
      r.bbsDir = value;
    } else if (word == "--bbs-name" || word == "--sysop") {
      if (value.find_first_not_of(' ') == std::string::npos || !FitsOneLine(value)) {
        return wrong(word + " must be one line of text");
      }
      (word == "--bbs-name" ? r.bbsName : r.sysop) = value;
    } else {
      return wrong("--setup knows no " + word);
    }
  }
  if (r.package == nullptr) return wrong("--setup needs --bbs PACKAGE");
  if (r.nodes == 0) return wrong("--setup needs --nodes N");
  if (r.package->bbsDir.empty() && !r.bbsDir.empty()) {
    return wrong("--bbs-dir has no meaning for --bbs standalone: the drop files are in DIR");
  }
  if (r.bbsDir.empty()) r.bbsDir = r.package->bbsDir;
  r.dir = fs::absolute(r.dir).lexically_normal().string();
  if (r.dir.size() > 1 && r.dir.ends_with('/')) r.dir.pop_back();
  if (!r.package->bbsDir.empty()) {
    r.bbsDir = fs::absolute(r.bbsDir).lexically_normal().string();
    if (r.bbsDir.size() > 1 && r.bbsDir.ends_with('/')) r.bbsDir.pop_back();
  }
  for (const std::string* path : {&r.dir, &r.bbsDir}) {
    if (!SafeInCommandLine(*path)) {
      return wrong("'" + *path + "' has a blank, a quote or a shell character, which a BBS's command line cannot carry");
    }
  }
  return r;
}

// The example paths of an entry replaced by the real ones, each only where it
// is a whole path or the start of one.
std::string FillPaths(std::string_view text, const std::vector<std::pair<std::string, std::string>>& paths) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [example, real] : paths) {  // longest first
      if (example.empty() || text.substr(at, example.size()) != example) continue;
      const std::size_t end = at + example.size();
      const char next = end < text.size() ? text[end] : '\n';
      if (std::isalnum(static_cast<unsigned char>(next)) != 0 || next == '-' || next == '_' ||
          next == '.') {
        continue;
      }
      out += real;
      at = end;
      replaced = true;
      break;
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

std::string Replace(std::string text, std::string_view mark, std::string_view by) {
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), by);
  return text;
}

std::string DropFileOfNode(const Request& r, int node) {
  std::string path = Replace(std::string(r.package->dropFile), "{bbs}", r.bbsDir);
  path = Replace(path, "{door}", r.dir);
  return Replace(path, "{n}", std::to_string(node));
}

std::string NodeConfig(const Request& r, int node) {
  const std::size_t blank = r.sysop.find(' ');
  const std::string first = r.sysop.substr(0, blank);
  const std::string last = blank == std::string::npos ? "" : r.sysop.substr(blank + 1);
  return DropFileOfNode(r, node) + "\n" + r.bbsName + "\n" + first + "\n" + last +
         "\n(not used)\n(not used)\n" + std::to_string(r.decks) + "\n" + std::to_string(r.credits) +
         "\n";
}

std::optional<std::string> ReadWhole(const fs::path& path) {
  // A FIFO or a device where a game file should be is no file to compare
  // with, and reading it would wait for ever.
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string ErrnoText() { return std::strerror(errno); }

enum class Outcome { kWritten, kKept, kKeptDiffering };

// The file written only when DIR has none of that name: through a temporary
// file linked into place, so it appears whole or not at all, and a file that
// exists (or appears meanwhile) is never replaced.
Outcome WriteNew(const fs::path& path, std::string_view bytes, mode_t mode) {
  if (fs::symlink_status(path).type() != fs::file_type::not_found) {
    const std::optional<std::string> now = ReadWhole(path);
    return now && *now == bytes ? Outcome::kKept : Outcome::kKeptDiffering;
  }
  std::string temp = (path.parent_path() / ".zandor-setup-XXXXXX").string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Refusal{1, "cannot write in " + path.parent_path().string() + ": " + ErrnoText()};
  const auto fail = [&](const std::string& what) {
    const std::string message = what + " " + path.string() + ": " + ErrnoText();
    close(fd);
    unlink(temp.c_str());
    return Refusal{1, message};
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw fail("cannot write");
    done += static_cast<std::size_t>(n);
  }
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) throw fail("cannot write");
  if (close(fd) != 0) {
    unlink(temp.c_str());
    throw Refusal{1, "cannot write " + path.string() + ": " + ErrnoText()};
  }
  if (link(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    if (error == EEXIST) return WriteNew(path, bytes, mode);
    errno = error;
    throw Refusal{1, "cannot write " + path.string() + ": " + ErrnoText()};
  }
  unlink(temp.c_str());
  return Outcome::kWritten;
}

std::optional<fs::path> GameSource(const SetupPlaces& places) {
  for (const std::string& folder : places.gameSources) {
    std::error_code ec;
    if (fs::is_regular_file(fs::path(folder) / "open.fil", ec)) return fs::path(folder);
  }
  return std::nullopt;
}

// DIR exists as a folder this program can write in, made when it is missing
// (its parent is not: nothing outside DIR is made).
void MakeReady(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (status.type() == fs::file_type::not_found) {
    if (mkdir(dir.c_str(), 0755) != 0) {
      throw Refusal{1, "cannot make the door directory " + dir.string() + ": " + ErrnoText()};
    }
  } else if (status.type() != fs::file_type::directory) {
    throw Refusal{1, dir.string() + " is no directory"};
  }
  // Trying is the only test that holds for root, read-only mounts and ACLs.
  std::string probe = (dir / ".zandor-setup-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) throw Refusal{1, "cannot write in the door directory " + dir.string() + ": " + ErrnoText()};
  close(fd);
  unlink(probe.c_str());
}

struct Line {
  std::string name;
  Outcome outcome;
};

void Report(std::ostream& out, const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    switch (line.outcome) {
      case Outcome::kWritten:
        out << "  wrote " << line.name << "\n";
        break;
      case Outcome::kKept:
        break;
      case Outcome::kKeptDiffering:
        out << "  kept  " << line.name << " as it is (it differs from what this set-up writes)\n";
        break;
    }
  }
}

int Run(const Request& r, const SetupPlaces& places, std::ostream& out) {
  const std::optional<fs::path> source = GameSource(places);
  if (!source) {
    std::string where;
    for (const std::string& folder : places.gameSources) where += "\n  " + folder;
    throw Refusal{1, "the game files (open.fil and the rest) are in none of:" + where};
  }
  if (!SafeInCommandLine(places.program)) {
    throw Refusal{1, "the door's own path '" + places.program +
                         "' has a blank, a quote or a shell character: install it elsewhere"};
  }
  const fs::path dir = r.dir;
  MakeReady(dir);
  const std::vector<std::pair<std::string, std::string>> paths = {
      {std::string(kExampleProgram), places.program},
      {std::string(r.package->bbsDir), r.bbsDir},
      {std::string(kExampleDoorDir), r.dir},
  };

  std::vector<Line> lines;
  std::vector<fs::directory_entry> shipped;
  for (const fs::directory_entry& entry : fs::directory_iterator(*source))
    if (entry.is_regular_file()) shipped.push_back(entry);
  std::sort(shipped.begin(), shipped.end());
  for (const fs::directory_entry& entry : shipped) {
    const std::optional<std::string> bytes = ReadWhole(entry.path());
    if (!bytes) throw Refusal{1, "cannot read " + entry.path().string() + ": " + ErrnoText()};
    const fs::perms perms = entry.status().permissions();
    const mode_t mode = static_cast<mode_t>(perms & fs::perms::mask) | S_IWUSR;
    const Outcome outcome = WriteNew(dir / entry.path().filename(), *bytes, mode);
    // A board's files change as it runs: a shipped file that differs is its own.
    if (outcome == Outcome::kWritten) lines.push_back({entry.path().filename().string(), outcome});
  }
  for (const std::string_view doc : r.package->scripts) {
    const std::string name = fs::path(doc).filename().string();
    lines.push_back({name, WriteNew(dir / name, FillPaths(*ShippedDoc(doc), paths), 0755)});
  }
  for (int node = 1; node <= r.nodes; ++node) {
    const std::string name = "node" + std::to_string(node) + ".cfg";
    lines.push_back({name, WriteNew(dir / name, NodeConfig(r, node), 0644)});
    if (r.package->name == "standalone") {
      const fs::path folder = dir / ("node" + std::to_string(node));
      if (mkdir(folder.c_str(), 0755) == 0) {
        lines.push_back({folder.filename().string() + "/", Outcome::kWritten});
      } else if (errno != EEXIST) {
        throw Refusal{1, "cannot make " + folder.string() + ": " + ErrnoText()};
      }
    }
  }

  out << "Zandor Cards " ZANDOR_VERSION ": " << r.dir << " is a door directory for "
      << r.package->title << ", " << r.nodes << (r.nodes == 1 ? " node" : " nodes") << ".\n";
  Report(out, lines);
  out << "Node 1's drop file, as line 1 of node1.cfg names it: " << DropFileOfNode(r, 1) << "\n";
  for (const Entry& entry : r.package->entries) {
    out << "\nPaste into " << entry.where << ":\n\n" << FillPaths(*ShippedDoc(entry.doc), paths);
  }
  if (!r.package->after.empty()) out << "\n" << r.package->after << "\n";
  out << "\nCheck it with: " << places.program << " --doctor " << r.dir << "/node1.cfg\n";
  return 0;
}

}  // namespace

SetupPlaces SetupPlaces::OfThisProgram() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  const fs::path bin = program.parent_path();
  return {program.string(),
          {(bin / "game").string(), (bin / ".." / "share" / "games" / "zandor").lexically_normal().string(),
           (bin / ".." / "assets").lexically_normal().string(), "/usr/share/games/zandor"}};
}

int RunSetup(const std::vector<std::string>& args, const SetupPlaces& places, std::ostream& out,
             std::ostream& err) {
  try {
    const auto parsed = Parse(args);
    if (const Refusal* refusal = std::get_if<Refusal>(&parsed)) throw *refusal;
    return Run(std::get<Request>(parsed), places, out);
  } catch (const Refusal& refusal) {
    err << "zandor: " << refusal.message << "\n";
    if (refusal.code == 2) err << "Try 'zandor --help' for more information.\n";
    return refusal.code;
  } catch (const fs::filesystem_error& e) {
    err << "zandor: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace zandor::admin
