// The power-cut model the crash explorer builds its states from: what it
// allows decides what the explorer can catch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/crash_states.hpp"

namespace zandor {
namespace {

using support::DirState;
using support::FileChange;

FileChange Op(FileChange::Kind kind, std::string path, std::string to = "", std::string bytes = "",
              std::int64_t offset = 0) {
  FileChange c;
  c.kind = kind;
  c.path = std::move(path);
  c.to = std::move(to);
  c.bytes = std::move(bytes);
  c.offset = offset;
  return c;
}

// A whole-file rewrite of f through temporary t, with the syncs asked for.
std::vector<FileChange> Rewrite(const std::string& f, const std::string& bytes, bool syncData,
                                bool syncDirectory) {
  const std::string t = f + ".1-0.tmp";
  std::vector<FileChange> changes = {Op(FileChange::kCreated, t),
                                     Op(FileChange::kWrote, t, "", bytes)};
  if (syncData) changes.push_back(Op(FileChange::kSyncedData, t));
  changes.push_back(Op(FileChange::kRenamed, t, f));
  if (syncDirectory) changes.push_back(Op(FileChange::kSyncedDirectory, "."));
  return changes;
}

bool Allows(const std::vector<DirState>& states, const DirState& state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

TEST(CrashModel, AllowsWhatAPowerCutMayLeaveAndNothingASyncRulesOut) {
  const DirState before = {{"f", "old"}, {"g", "old"}};
  const auto concat = [](std::vector<FileChange> a, const std::vector<FileChange>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::vector<FileChange> changes;
    std::vector<DirState> allowed;    // each must be among the states
    std::vector<DirState> forbidden;  // none may be
  };
  const std::vector<Case> cases = {
      {"a rename survives without the data it was never synced with",
       Rewrite("f", "new", false, false),
       {{{"f", ""}, {"g", "old"}}, {{"f", "old"}, {"g", "old"}}, {{"f", "new"}, {"g", "old"}}},
       {}},
      {"data synced before the rename: never an empty file, but the rename may be lost",
       Rewrite("f", "new", true, false),
       {{{"f", "old"}, {"g", "old"}}, {{"f", "new"}, {"g", "old"}}},
       {{{"f", ""}, {"g", "old"}}}},
      {"the directory synced after the rename: the new file only",
       Rewrite("f", "new", true, true),
       {{{"f", "new"}, {"g", "old"}}},
       {{{"f", "old"}, {"g", "old"}}}},
      {"renames of two files reach the disk in either order",
       concat(Rewrite("f", "new", true, false), Rewrite("g", "new", true, false)),
       {{{"f", "new"}, {"g", "old"}}, {{"f", "old"}, {"g", "new"}}},
       {}},
      {"a new file synced but not its directory may be gone",
       {Op(FileChange::kCreated, "h"), Op(FileChange::kWrote, "h", "", "line"),
        Op(FileChange::kSyncedData, "h")},
       {before, {{"f", "old"}, {"g", "old"}, {"h", "line"}}},
       {{{"f", "old"}, {"g", "old"}, {"h", ""}}}},
      {"an unsynced write in place may be lost",
       {Op(FileChange::kWrote, "f", "", "NEW", 0)},
       {before, {{"f", "NEW"}, {"g", "old"}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<DirState> states =
        support::CrashStates(before, c.changes, c.changes.size(), false);
    for (const DirState& state : c.allowed) EXPECT_TRUE(Allows(states, state));
    for (const DirState& state : c.forbidden) EXPECT_FALSE(Allows(states, state));
  }
}

TEST(CrashModel, TheThoroughRunAlsoTearsAWriteInHalf) {
  const DirState before = {{"f", "old!"}};
  const std::vector<FileChange> changes = {Op(FileChange::kWrote, "f", "", "NEW!", 0)};
  EXPECT_FALSE(Allows(support::CrashStates(before, changes, 1, false), {{"f", "NEd!"}}));
  EXPECT_TRUE(Allows(support::CrashStates(before, changes, 1, true), {{"f", "NEd!"}}));
}

}  // namespace
}  // namespace zandor
