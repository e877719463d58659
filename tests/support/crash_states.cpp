/*
 * Replays recorded file changes onto an in-memory disk and builds the directory contents a power
 * cut could leave. ChangeRecorder turns watcher calls into a list of FileChange; CrashStates feeds
 * the first of them to Disk, which holds a live and a durable side for names and for data, with
 * the unsynced changes queued between. NameChoices picks which queued name changes survive, and
 * Disk::After rebuilds the directory for each pick. Names refer to inodes by index, so a name and
 * its data can survive independently. ReadDirectory and WriteDirectory move such states from and
 * to a real folder.
 */
#include "support/crash_states.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

namespace zandor::support {

namespace {

namespace fs = std::filesystem;

// Works on the text alone, so it also serves paths whose file is already gone. Without it "./a"
// and "a" would be two files in the name maps.
std::string Normal(const std::string& path) {
  std::string normal = fs::path(path).lexically_normal().string();
  while (normal.starts_with("./")) normal.erase(0, 2);
  return normal;
}

// Temporaries are still replayed like other files, because a rename carries their inode to the
// real name; After leaves them out of the finished state.
bool IsTemporary(const std::string& name) { return name.ends_with(".tmp"); }

// For a cut, offset is the new length and bytes stays empty.
struct DataChange {
  bool cut = false;
  std::int64_t offset = 0;
  std::string bytes;
};

void Apply(std::string& content, const DataChange& change) {
  const auto at = static_cast<std::size_t>(change.offset);
  if (change.cut) {
    content.resize(at, '\0');
    return;
  }
  // A write past the end fills the gap with zeros: "xy" at 4 into "ab" gives six bytes, the third
  // and fourth zero.
  if (content.size() < at + change.bytes.size()) content.resize(at + change.bytes.size(), '\0');
  content.replace(at, change.bytes.size(), change.bytes);
}

// Applying all of pending to durable, in order, gives live; Data and the sync cases of Replay must
// keep it so.
struct Inode {
  std::string durable;
  std::string live;
  std::vector<DataChange> pending;
};

// A rename uses to; a link uses inode. ApplyName ignores the inode of the other two kinds.
struct NameChange {
  enum Kind { kLink, kRename, kUnlink } kind = kLink;
  std::string name;
  std::string to;
  std::size_t inode = 0;
};

// The disk as the changes left it: what is synced and what is not yet.
struct Disk {
  // Grows but is not erased from, even when a file is removed, since durableNames and pendingNames
  // may still hold its index.
  std::vector<Inode> inodes;
  std::map<std::string, std::size_t> liveNames;
  std::map<std::string, std::size_t> durableNames;
  std::vector<NameChange> pendingNames;

  explicit Disk(const DirState& before) {
    for (const auto& [name, bytes] : before) {
      inodes.push_back(Inode{bytes, bytes, {}});
      liveNames[name] = durableNames[name] = inodes.size() - 1;
    }
  }

  static void ApplyName(std::map<std::string, std::size_t>& names, const NameChange& change) {
    switch (change.kind) {
      case NameChange::kLink:
        names[change.name] = change.inode;
        return;
      case NameChange::kRename: {
        const auto from = names.find(change.name);
        if (from == names.end()) return;  // its creation was lost
        // The index is copied out before the erase, which invalidates the iterator. A file already
        // under the new name is replaced.
        const std::size_t inode = from->second;
        names.erase(from);
        names[change.to] = inode;
        return;
      }
      case NameChange::kUnlink:
        names.erase(change.name);
        return;
    }
  }

  // The inode a change names; a file the door made outside this model (a
  // lock file) is an empty one from now on.
  std::size_t InodeOf(const std::string& name) {
    const auto found = liveNames.find(name);
    if (found != liveNames.end()) return found->second;
    inodes.push_back({});
    liveNames[name] = inodes.size() - 1;
    pendingNames.push_back({NameChange::kLink, name, "", inodes.size() - 1});
    return inodes.size() - 1;
  }

  void Data(const std::string& name, DataChange change) {
    // InodeOf may grow the vector, so the reference is taken from its result and nothing is added
    // while it is in use.
    Inode& inode = inodes[InodeOf(name)];
    if (!change.cut && change.offset == files::ChangeWatcher::kAtEnd) {
      // An append is fixed to the live length before Apply changes it: with 3 bytes live it
      // becomes a write at 3, and After can replay it without knowing it was an append.
      change.offset = static_cast<std::int64_t>(inode.live.size());
    }
    Apply(inode.live, change);
    inode.pending.push_back(std::move(change));
  }

  void Replay(const FileChange& c) {
    const std::string path = Normal(c.path);
    switch (c.kind) {
      case FileChange::kCreated:
        // A fresh inode even if the name exists: the durable name may still lead to the old one,
        // whose content comes back if this creation is lost.
        inodes.push_back({});
        liveNames[path] = inodes.size() - 1;
        pendingNames.push_back({NameChange::kLink, path, "", inodes.size() - 1});
        return;
      case FileChange::kWrote:
        Data(path, {false, c.offset, c.bytes});
        return;
      case FileChange::kCutTo:
        Data(path, {true, c.offset, ""});
        return;
      case FileChange::kRenamed: {
        // Looked up before the erase: for an unknown name InodeOf queues a link, which has to
        // stand before the rename in pendingNames.
        const std::size_t inode = InodeOf(path);
        const std::string to = Normal(c.to);
        liveNames.erase(path);
        liveNames[to] = inode;
        pendingNames.push_back({NameChange::kRename, path, to, inode});
        return;
      }
      case FileChange::kRemoved:
        liveNames.erase(path);
        pendingNames.push_back({NameChange::kUnlink, path, "", 0});
        return;
      case FileChange::kSyncedData: {
        Inode& inode = inodes[InodeOf(path)];
        // The name is untouched: a new file with synced data can still be missing until its
        // directory is synced.
        inode.durable = inode.live;
        inode.pending.clear();
        return;
      }
      case FileChange::kSyncedFileSystem:
        for (Inode& inode : inodes) {
          inode.durable = inode.live;
          inode.pending.clear();
        }
        [[fallthrough]];
      case FileChange::kSyncedDirectory:
        // There is one queue for all folders, so the directory named in the change plays no part
        // here.
        for (const NameChange& change : pendingNames) ApplyName(durableNames, change);
        pendingNames.clear();
        return;
    }
  }

  // The names kept are those of the unsynced name changes that keptNames
  // marks; each inode keeps dataKept(inode) of its unsynced changes, and the
  // inode torn the first half of the write after them.
  DirState After(const std::vector<bool>& keptNames,
                 const std::function<std::size_t(std::size_t)>& dataKept,
                 std::size_t torn = static_cast<std::size_t>(-1)) const {
    std::map<std::string, std::size_t> names = durableNames;
    for (std::size_t i = 0; i < keptNames.size() && i < pendingNames.size(); ++i) {
      if (keptNames[i]) ApplyName(names, pendingNames[i]);
    }
    DirState state;
    for (const auto& [name, id] : names) {
      if (IsTemporary(name)) continue;
      const Inode& inode = inodes[id];
      std::string content = inode.durable;
      // The cap lets a caller ask for everything with the largest size_t.
      const std::size_t kept = std::min(dataKept(id), inode.pending.size());
      for (std::size_t i = 0; i < kept; ++i) Apply(content, inode.pending[i]);
      // Half of a 5-byte write is its first 2 bytes. A cut is not torn: it happens whole or not at
      // all.
      if (id == torn && kept < inode.pending.size() && !inode.pending[kept].cut) {
        DataChange half = inode.pending[kept];
        half.bytes.resize(half.bytes.size() / 2);
        Apply(content, half);
      }
      state[name] = std::move(content);
    }
    return state;
  }
};

// Whether a choice of unsynced name changes keeps the order of each name's
// own: none kept after a change to one of its names that was lost.
bool KeepsEachNamesOrder(const std::vector<NameChange>& pending, const std::vector<bool>& kept) {
  const auto names = [](const NameChange& c) {
    return c.kind == NameChange::kRename ? std::set<std::string>{c.name, c.to}
                                         : std::set<std::string>{c.name};
  };
  // For the creation of a.tmp followed by its rename to a, keeping just the rename is refused, as
  // both touch a.tmp; keeping just the creation passes.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (!kept[i]) continue;
    const std::set<std::string> mine = names(pending[i]);
    for (std::size_t j = 0; j < i; ++j) {
      if (kept[j]) continue;
      for (const std::string& name : names(pending[j])) {
        if (mine.contains(name)) return false;
      }
    }
  }
  return true;
}

// Which of the unsynced name changes reach the disk. The directory keeps no
// order between the names of different files: without thorough, none, the
// first, all, and all but any one; with thorough, every choice (for a
// directory with a dozen changes or fewer pending) that keeps each name's
// own order.
std::set<std::vector<bool>> NameChoices(const std::vector<NameChange>& pending, bool thorough) {
  const std::size_t n = pending.size();
  std::set<std::vector<bool>> choices;
  const auto add = [&](std::vector<bool> kept) {
    if (KeepsEachNamesOrder(pending, kept)) choices.insert(std::move(kept));
  };
  // With nothing pending, none and all are the same empty choice, so the set still holds one entry
  // and CrashStates still yields a state.
  add(std::vector<bool>(n, false));
  add(std::vector<bool>(n, true));
  if (n > 1) {
    std::vector<bool> first(n, false);
    first[0] = true;
    add(first);
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<bool> allBut(n, true);
    allBut[i] = false;
    add(allBut);
  }
  if (thorough) {
    // A prefix passes the order check by its nature, and these stand in when there are too many
    // changes for the full enumeration below.
    for (std::size_t j = 0; j <= n; ++j) {
      std::vector<bool> prefix(n, false);
      std::fill(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(j), true);
      add(prefix);
    }
    // The choices double with each change; 12 already make 4096.
    constexpr std::size_t kEveryChoiceUpTo = 12;
    if (n <= kEveryChoiceUpTo) {
      for (std::uint32_t mask = 0; mask < (1u << n); ++mask) {
        std::vector<bool> kept(n);
        // Bit i stands for change i: mask 5 keeps changes 0 and 2 and loses the rest.
        for (std::size_t i = 0; i < n; ++i) kept[i] = (mask >> i & 1u) != 0;
        add(kept);
      }
    }
  }
  return choices;
}

}  // namespace

std::string FileChange::Describe() const {
  // Indexed by Kind, so the order must follow the enum.
  static const char* const kNames[] = {"create", "write", "cut",      "rename",
                                       "remove", "sync",  "sync dir", "sync all"};
  std::string text = std::string(kNames[kind]) + " " + path;
  if (kind == kRenamed) text += " -> " + to;
  if (kind == kWrote) text += " " + std::to_string(bytes.size()) + " bytes at " + std::to_string(offset);
  return text;
}

ChangeRecorder::ChangeRecorder(std::function<std::size_t()> seen) : seen_(std::move(seen)) {
  // The watcher is held by address until the destructor passes nullptr. That does not bring back
  // an earlier watcher, so recorders should not be nested.
  files::WatchChanges(this);
}

ChangeRecorder::~ChangeRecorder() { files::WatchChanges(nullptr); }

void ChangeRecorder::Add(FileChange change) {
  // Asked at the moment of the change, so it tells what was shown before it; without a probe it is
  // 0.
  change.seen = seen_ ? seen_() : 0;
  changes_.push_back(std::move(change));
}

namespace {

FileChange Change(FileChange::Kind kind, const std::string& path, std::string to = "",
                  std::int64_t offset = 0, std::string_view bytes = {}) {
  FileChange change;
  change.kind = kind;
  change.path = path;
  change.to = std::move(to);
  change.offset = offset;
  // Copied, because the view need not outlive the watcher call.
  change.bytes = std::string(bytes);
  return change;
}

}  // namespace

void ChangeRecorder::Created(const std::string& path) { Add(Change(FileChange::kCreated, path)); }
void ChangeRecorder::Wrote(const std::string& path, std::int64_t offset, std::string_view bytes) {
  Add(Change(FileChange::kWrote, path, "", offset, bytes));
}
void ChangeRecorder::CutTo(const std::string& path, std::int64_t length) {
  // The new length travels in offset, where Replay expects it for a cut.
  Add(Change(FileChange::kCutTo, path, "", length));
}
void ChangeRecorder::Renamed(const std::string& from, const std::string& to) {
  Add(Change(FileChange::kRenamed, from, to));
}
void ChangeRecorder::Removed(const std::string& path) { Add(Change(FileChange::kRemoved, path)); }
void ChangeRecorder::SyncedData(const std::string& path) {
  Add(Change(FileChange::kSyncedData, path));
}
void ChangeRecorder::SyncedDirectory(const std::string& directory) {
  Add(Change(FileChange::kSyncedDirectory, directory));
}
void ChangeRecorder::SyncedFileSystem(const std::string& directory) {
  Add(Change(FileChange::kSyncedFileSystem, directory));
}

DirState ReadDirectory(const fs::path& directory) {
  DirState state;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // Keys are relative with forward slashes, to agree with the recorded paths when those are
    // relative to the same directory. Empty folders leave no entry.
    state[entry.path().lexically_relative(directory).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return state;
}

void WriteDirectory(const DirState& state, const fs::path& directory) {
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    fs::remove_all(entry.path());
  }
  for (const auto& [name, bytes] : state) {
    const fs::path path = directory / name;
    // A key such as "folder/name" needs its folder made first, as the stream does not create one.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
}

std::vector<DirState> CrashStates(const DirState& before, const std::vector<FileChange>& changes,
                                  std::size_t done, bool thorough) {
  Disk disk(before);
  for (std::size_t i = 0; i < done && i < changes.size(); ++i) disk.Replay(changes[i]);
  const std::set<std::vector<bool>> nameChoices = NameChoices(disk.pendingNames, thorough);
  // Different choices often build the same contents; the set merges them, and the result comes in
  // map order, not in order of time.
  std::set<DirState> states;
  const auto none = [](std::size_t) -> std::size_t { return 0; };
  const auto all = [](std::size_t) -> std::size_t { return static_cast<std::size_t>(-1); };
  for (const std::vector<bool>& j : nameChoices) {
    states.insert(disk.After(j, none));
    states.insert(disk.After(j, all));
    if (!thorough) continue;
    for (std::size_t id = 0; id < disk.inodes.size(); ++id) {
      // A write is not atomic either: its first half may be all that got
      // there.
      for (std::size_t k = 0; k < disk.inodes[id].pending.size(); ++k) {
        // File id keeps its first k changes and half of the next write, while the other files lose
        // all their unsynced data.
        const auto before = [id, k](std::size_t other) { return other == id ? k : 0; };
        states.insert(disk.After(j, before, id));
      }
      for (std::size_t k = 1; k < disk.inodes[id].pending.size(); ++k) {
        const auto alone = [id, k](std::size_t other) { return other == id ? k : 0; };
        // The same prefix of file id, but with the other files' unsynced data all kept, since
        // files reach the disk independently.
        const auto rest = [id, k](std::size_t other) {
          return other == id ? k : static_cast<std::size_t>(-1);
        };
        states.insert(disk.After(j, alone));
        states.insert(disk.After(j, rest));
      }
    }
  }
  return {states.begin(), states.end()};
}

}  // namespace zandor::support
