// `zandor --setup` for every BBS package: the door directory it makes, the
// drop file each node's configuration names, the entry it prints, and what
// it must never do (replace a board's files, write outside DIR).
#include "admin/setup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/in_child.hpp"
#include "support/temp_dir.hpp"

namespace zandor::admin {
namespace {

namespace fs = std::filesystem;
using support::TempDir;

std::string Read(const fs::path& path) { return TempDir::Read(path.string()); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The search resumes behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty: an empty text is found at every position, and the loop would not
// end once to has any characters.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Every file and folder under a path: its bytes, mode and change time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    // lstat describes a symbolic link itself and not its target, so a link put in place of a file
    // would show.
    lstat(entry.path().c_str(), &st);
    // The modification time is kept to the nanosecond, so a file rewritten with the same bytes
    // still counts as changed.
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    // Reading is limited to regular files; opening a FIFO here could block.
    if (entry.is_regular_file()) state += " " + Read(entry.path());
    all[fs::relative(entry.path(), root).string()] = state;
  }
  return all;
}

struct Ran {
  int code;
  std::string out;
  std::string err;
};

// A temporary root with an empty BBS folder. The door folder is left for the setup to make, and
// the program path is merely text to be filled into entries: its bin folder is never created.
struct SetupRig {
  TempDir root;
  fs::path door = root.path() / "door";
  fs::path bbs = root.path() / "bbs";
  std::string program = (root.path() / "bin" / "zandor").string();

  SetupRig() { fs::create_directory(bbs); }

  // Unless a test passes its own list, the game files come from the shipped assets.
  Ran Run(std::vector<std::string> args, std::vector<std::string> sources = {ZANDOR_ASSETS_DIR}) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunSetup(args, SetupPlaces{program, std::move(sources)}, out, err);
    return {code, out.str(), err.str()};
  }
};

struct PackageCase {
  const char* name;
  const char* exampleBbs;  // the path the entries are written with
  // Its digit 2 is replaced to get another node's path, so it may contain no other 2:
  // drop/node2/DOOR.SYS becomes drop/node1/DOOR.SYS.
  const char* drop2;       // node 2's drop file under the BBS's folder
  // Documents whose filled-in text must appear in the output, whereas scripts lists files that
  // must be written into the door directory.
  std::vector<const char*> printed;
  std::vector<const char*> scripts;
};

const PackageCase kPackages[] = {
    {"enigma", "/opt/enigma-bbs", "drop/node2/DOOR.SYS", {"bbs/enigma.hjson"}, {}},
    {"synchronet", "/sbbs", "node2/DOOR.SYS", {"bbs/synchronet.ini"}, {}},
    {"mystic", "/mystic", "temp2/DOOR.SYS", {"bbs/mystic.txt"}, {"start-mystic.sh"}},
    {"wwiv", "/opt/wwiv", "e/2/temp/door.sys", {"bbs/wwiv.txt"}, {}},
    {"magicka", "/opt/magicka", "node2/door.sys", {"bbs/magicka.ini"}, {"magicka.sh"}},
    {"talisman", "/opt/talisman", "temp/2/door.sys", {"bbs/talisman.toml"}, {"talisman.sh"}},
    {"standalone",
     "",
     "node2/DOOR.SYS",
     {"bbs/standalone-socat.sh", "systemd/zandor.socket", "systemd/zandor@.service"},
     {"standalone.sh"}},
};

class SetupOfPackage : public testing::TestWithParam<PackageCase> {};

TEST_P(SetupOfPackage, MakesTheDoorDirectoryAndPrintsTheFilledEntry) {
  const PackageCase& p = GetParam();
  const bool standalone = std::string(p.name) == "standalone";
  SetupRig rig;
  // The name, sysop, decks and credits all differ from the defaults, so a value that was ignored
  // would show in the node files.
  std::vector<std::string> args = {rig.door.string(), "--bbs", p.name, "--nodes", "2",
                                   "--bbs-name", "Night Owl", "--sysop", "Ann Marie Lee",
                                   "--decks", "5", "--credits", "250"};
  // The standalone package has no BBS folder, and the setup refuses --bbs-dir with it.
  if (!standalone) args.insert(args.end(), {"--bbs-dir", rig.bbs.string()});
  const Ran ran = rig.Run(args);
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.err, "");

  for (const auto& shipped : fs::directory_iterator(ZANDOR_ASSETS_DIR)) {
    EXPECT_EQ(Read(rig.door / shipped.path().filename()), Read(shipped.path()))
        << shipped.path().filename();
  }
  // Without a BBS the drop files belong below the door directory itself.
  const fs::path dropBase = standalone ? rig.door : rig.bbs;
  for (int node : {1, 2}) {
    const std::string drop = (dropBase / ReplaceAll(p.drop2, "2", std::to_string(node))).string();
    EXPECT_EQ(Read(rig.door / ("node" + std::to_string(node) + ".cfg")),
              drop + "\nNight Owl\nAnn\nMarie Lee\n(not used)\n(not used)\n5\n250\n")
        << node;
  }
  EXPECT_FALSE(fs::exists(rig.door / "node3.cfg"));

  // Builds the expected text from the shipped example. The program's path must be replaced first,
  // because /opt/zandor is a prefix of /opt/zandor/zandor; the other way round, the program would
  // end up inside the door directory.
  const auto fill = [&](std::string text) {
    text = ReplaceAll(text, "/opt/zandor/zandor", rig.program);
    if (!standalone) text = ReplaceAll(text, p.exampleBbs, rig.bbs.string());
    return ReplaceAll(text, "/opt/zandor", rig.door.string());
  };
  for (const char* doc : p.printed) {
    // The leading blank line ties the match to the start of the entry, and the rest must be
    // printed in full.
    const std::string entry = fill(Read(fs::path(ZANDOR_DOC_DIR) / doc));
    EXPECT_NE(ran.out.find("\n\n" + entry), std::string::npos) << doc << " in\n" << ran.out;
  }
  for (const char* script : p.scripts) {
    const fs::path path = rig.door / script;
    EXPECT_EQ(Read(path), fill(Read(fs::path(ZANDOR_DOC_DIR) / "bbs" / script)));
    // Equal bytes are not enough for a script that has to be started, so the owner's execute bit
    // is tested as well.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  }
  // Every example path is the real one now.
  EXPECT_EQ(ran.out.find("/opt/zandor"), std::string::npos) << ran.out;
  if (!standalone) {
    EXPECT_EQ(ran.out.find(p.exampleBbs), std::string::npos) << ran.out;
  }

  // Nothing outside DIR: the BBS's folder stays empty, the parent holds no more.
  EXPECT_TRUE(fs::is_empty(rig.bbs));
  std::vector<std::string> top;
  for (const auto& entry : fs::directory_iterator(rig.root.path())) top.push_back(entry.path().filename());
  std::sort(top.begin(), top.end());
  // bin is missing from the list although the program path names it, so the setup must not create
  // that folder.
  EXPECT_EQ(top, (std::vector<std::string>{"bbs", "door"}));

  // A second run changes nothing, and says it wrote nothing.
  const auto before = Snapshot(rig.door);
  const Ran again = rig.Run(args);
  EXPECT_EQ(again.code, 0) << again.err;
  // Snapshots hold times and modes, so this also rules out rewriting identical files.
  EXPECT_EQ(Snapshot(rig.door), before);
  EXPECT_EQ(again.out.find("wrote"), std::string::npos) << again.out;
  // Node files that already have the wanted content are not reported as kept either; that word is
  // for files that differ.
  EXPECT_EQ(again.out.find("kept"), std::string::npos) << again.out;
}

// The package name becomes part of the test name, where GoogleTest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Packages, SetupOfPackage, testing::ValuesIn(kPackages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Setup, PackageDefaultsNameTheBbsOwnFolders) {
  SetupRig rig;
  // Without --bbs-dir the package's usual folder is used. The default sysop name is a single word,
  // so the line for the rest of the name stays empty.
  const Ran ran = rig.Run({rig.door.string(), "--bbs", "synchronet", "--nodes", "1"});
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(Read(rig.door / "node1.cfg"),
            "/sbbs/node1/DOOR.SYS\nMy BBS\nSysop\n\n(not used)\n(not used)\n3\n100\n");
  EXPECT_NE(ran.out.find("startup_dir=" + rig.door.string() + "\n"), std::string::npos);
}

// A running board: its scores, players, edited screens and settings stay.
TEST(Setup, KeepsEveryFileOfARunningBoard) {
  SetupRig rig;
  fs::create_directory(rig.door);
  // These bytes differ from what the setup would write, so overwriting any of them would be
  // noticed.
  const std::map<std::string, std::string> board = {
      {"open.fil", "7\r\n"}, {"play.ans", "the sysop's own screen"}, {"score.fil", "scores"},
      {"user.zdr", "players"}, {"node1.cfg", "/somewhere/else/DOOR.SYS\nOld BBS\n"},
  };
  for (const auto& [name, bytes] : board) TempDir::Write((rig.door / name).string(), bytes);
  // node1.cfg exists and names another path, while node2.cfg is missing, so one run shows both the
  // kept and the wrote message.
  const Ran ran = rig.Run({rig.door.string(), "--bbs", "wwiv", "--nodes", "2"});
  ASSERT_EQ(ran.code, 0) << ran.err;
  for (const auto& [name, bytes] : board) EXPECT_EQ(Read(rig.door / name), bytes) << name;
  // Keeping the board's files must not stop the missing game files from being added beside them.
  EXPECT_EQ(Read(rig.door / "open5.ans"), Read(fs::path(ZANDOR_ASSETS_DIR) / "open5.ans"));
  EXPECT_EQ(Lines(Read(rig.door / "node2.cfg"))[0], "/opt/wwiv/e/2/temp/door.sys");
  EXPECT_NE(ran.out.find("kept  node1.cfg"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("wrote node2.cfg"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find("open.fil"), std::string::npos) << "a board's own file is no news";
}

// A FIFO where a game file stands is kept, and nothing waits for its other
// end.
TEST(Setup, AFifoInTheDoorDirectoryHoldsNothingUp) {
  SetupRig rig;
  fs::create_directory(rig.door);
  // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
  // here ever does. A setup that tried to read or compare this file would hang.
  ASSERT_EQ(mkfifo((rig.door / "open9.ans").c_str(), 0600), 0);
  // The lambda reports by its text: empty means success, anything else says what went wrong.
  const std::string failure = support::InChild(
      [&]() -> std::string {
        const Ran ran = rig.Run({rig.door.string(), "--bbs", "synchronet", "--nodes", "1"});
        if (ran.code != 0) return "exit " + std::to_string(ran.code) + ": " + ran.err;
        return fs::is_fifo(rig.door / "open9.ans") ? "" : "the FIFO was replaced";
      },
      5);
  EXPECT_EQ(failure, "");
}

TEST(Setup, RefusesADirectoryItCannotWrite) {
  SetupRig rig;
  TempDir::Write((rig.root.path() / "file").string(), "x");
  struct Case {
    std::string dir;
    std::string says;
  };
  const Case cases[] = {
      {(rig.root.path() / "file").string(), "is no directory"},
      {(rig.root.path() / "missing" / "door").string(), "cannot make the door directory"},
      // Writable by nobody, root included.
      {"/proc/self", "cannot write in the door directory /proc/self"},
  };
  // These command lines are well formed and fail on the file system, hence code 1 and not the 2 of
  // a wrong command line.
  for (const Case& t : cases) {
    const Ran ran = rig.Run({t.dir, "--bbs", "enigma", "--nodes", "1"});
    EXPECT_EQ(ran.code, 1) << t.dir;
    EXPECT_NE(ran.err.find(t.says), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out, "") << t.dir;
  }
  // The missing parent must not be created on the way to the error.
  EXPECT_FALSE(fs::exists(rig.root.path() / "missing"));
  EXPECT_EQ(Read(rig.root.path() / "file"), "x");
}

TEST(Setup, WrongCommandLinesChangeNothing) {
  struct Case {
    std::vector<std::string> args;  // after DIR
    std::string says;
  };
  // The number rows try a value just outside each range (0 nodes, 100 decks), a negative one, and
  // digits followed by a letter, which must not be read as 2. The line break in a name matters
  // because the node file holds one value a line.
  const Case cases[] = {
      {{"--nodes", "2"}, "--setup needs --bbs PACKAGE"},
      {{"--bbs", "enigma"}, "--setup needs --nodes N"},
      {{"--bbs", "renegade", "--nodes", "1"}, "unknown BBS package 'renegade'; one of enigma, synchronet"},
      {{"--bbs", "enigma", "--nodes", "0"}, "--nodes must be a number from 1 to 255, not '0'"},
      {{"--bbs", "enigma", "--nodes", "2x"}, "--nodes must be a number"},
      {{"--bbs", "enigma", "--nodes", "1", "--decks", "100"}, "--decks must be a number from 1 to 99"},
      {{"--bbs", "enigma", "--nodes", "1", "--credits", "-5"}, "--credits must be a number"},
      {{"--bbs", "enigma", "--bbs", "wwiv", "--nodes", "1"}, "--bbs is given twice"},
      {{"--bbs", "enigma", "--nodes"}, "--nodes needs a value"},
      {{"--bbs", "enigma", "--nodes", "1", "--colour", "red"}, "--setup knows no --colour"},
      {{"--bbs", "enigma", "--nodes", "1", "--sysop", "Ann\r\nLee"}, "--sysop must be one line"},
      {{"--bbs", "enigma", "--nodes", "1", "--bbs-name", "  "}, "--bbs-name must be one line"},
      {{"--bbs", "enigma", "--nodes", "1", "--bbs-dir", "/my bbs"}, "'/my bbs' has a blank"},
      {{"--bbs", "standalone", "--nodes", "1", "--bbs-dir", "/sbbs"}, "--bbs-dir has no meaning"},
  };
  for (const Case& t : cases) {
    // A new rig for each row, so that a door folder made by one row cannot be blamed on the next.
    SetupRig rig;
    std::vector<std::string> args = {rig.door.string()};
    args.insert(args.end(), t.args.begin(), t.args.end());
    const Ran ran = rig.Run(args);
    EXPECT_EQ(ran.code, 2) << t.says;
    EXPECT_TRUE(ran.err.starts_with("zandor: " + t.says)) << ran.err;
    // The whole command line has to be judged before the door folder is made.
    EXPECT_FALSE(fs::exists(rig.door)) << t.says;
  }
  SetupRig rig;
  // The door's own path is held to the same rule on blanks as --bbs-dir.
  const Ran blank = rig.Run({(rig.root.path() / "my door").string(), "--bbs", "enigma", "--nodes", "1"});
  EXPECT_EQ(blank.code, 2);
  EXPECT_NE(blank.err.find("has a blank"), std::string::npos) << blank.err;
}

// The release archive, the Debian package, a build tree and the system's
// folder, in that order: the first that holds open.fil gives the files.
TEST(Setup, GameFilesComeFromTheFirstFolderThatHoldsThem) {
  SetupRig rig;
  const fs::path sources = rig.root.path() / "sources";
  std::vector<std::string> folders;
  // Every folder gets a player.doc holding its own name, which later tells where the files were
  // copied from.
  for (const char* name : {"archive", "package", "build"}) {
    fs::create_directories(sources / name);
    folders.push_back((sources / name).string());
    TempDir::Write((sources / name / "player.doc").string(), name);
  }
  // The first folder is left without open.fil, so it must be passed over despite its player.doc;
  // of the two that qualify, the earlier one has to win.
  TempDir::Write((sources / "package" / "open.fil").string(), "0\r\n");
  TempDir::Write((sources / "build" / "open.fil").string(), "0\r\n");
  Ran ran = rig.Run({rig.door.string(), "--bbs", "enigma", "--nodes", "1"}, folders);
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(Read(rig.door / "player.doc"), "package");

  // Existing files are kept by the setup, so the door folder must go before the second run, which
  // also has to show that it is not made again.
  fs::remove_all(rig.door);
  ran = rig.Run({rig.door.string(), "--bbs", "enigma", "--nodes", "1"}, {folders[0]});
  EXPECT_EQ(ran.code, 1);
  EXPECT_NE(ran.err.find("the game files (open.fil and the rest) are in none of:\n  " + folders[0]),
            std::string::npos)
      << ran.err;
  EXPECT_FALSE(fs::exists(rig.door));

  const SetupPlaces own = SetupPlaces::OfThisProgram();
  const fs::path bin = fs::path(own.program).parent_path();
  // Three folders are found from the program's location and the last is fixed. For a program in
  // /usr/bin they start with /usr/bin/game, then /usr/share/games/zandor and /usr/assets.
  EXPECT_EQ(own.gameSources,
            (std::vector<std::string>{(bin / "game").string(), (bin.parent_path() / "share/games/zandor").string(),
                                      (bin.parent_path() / "assets").string(), "/usr/share/games/zandor"}));
}

}  // namespace
}  // namespace zandor::admin
