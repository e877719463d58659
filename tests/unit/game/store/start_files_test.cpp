/*
 * Runs the store's open counter in scratch directories: one holds the file, whose number is handed
 * out and rewritten one higher; the other is empty, and the call must end in a DoorError before a
 * lock file appears.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/store/game_store.hpp"
#include "platform/errors.hpp"
#include "support/temp_dir.hpp"
#include "unit/game/store/store_rig.hpp"

namespace zandor {
namespace {

using support::ScratchDir;
using support::StoreRig;

TEST(OpenCounter, IsReadAndBumpedInTheStoresDirectoryAndAMissingOneSaysWhere) {
  ScratchDir dir;
  dir.Write("OPEN.FIL", " 7 \r\n");  // found whatever its case, as every game file
  StoreRig rig(dir.path());
  EXPECT_EQ(rig.store.TakeOpenCounter(), 7);
  // The caller gets the number as read, 7, and the file then holds the next one in the same
  // layout.
  EXPECT_EQ(dir.Read("OPEN.FIL"), " 8 \r\n");

  ScratchDir empty;
  StoreRig lost(empty.path());
  try {
    lost.store.TakeOpenCounter();
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, err::kFileNotFound);
    EXPECT_EQ(e.shown, "open.fil not found in " + empty.path().string());
    EXPECT_EQ(e.forCaller, "open.fil not found in the door's directory");
  }
  EXPECT_FALSE(empty.Has("zandor.lck")) << "looked for before the lock";
}

}  // namespace
}  // namespace zandor
