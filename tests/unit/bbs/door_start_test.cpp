#include <gtest/gtest.h>

#include <cstdlib>

#include "bbs/door.hpp"
#include "platform/errors.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace zandor {
namespace {

struct StartRig : support::FakePlatform {
  explicit StartRig(std::string tail) : bbs(term, std::move(tail)) {}
  CallerInfo caller;
  Terminal term{platform, caller};
  BbsLink bbs;
};

TEST(DoorStart, LocalModeValues) {
  StartRig rig("  zandor.cfg local");
  rig.caller.doorTitle = "Zandor Cards";
  rig.bbs.DoorStart();
  const CallerInfo& c = rig.caller;
  EXPECT_EQ(c.commandLine, "ZANDOR.CFG");
  EXPECT_EQ(c.fullName, "SysOp");
  EXPECT_EQ(c.firstName, "SysOp");
  EXPECT_EQ(c.timeLeft, 999);
  EXPECT_EQ(c.timesOn, 1);
  EXPECT_EQ(c.bbsName, "Local");
  EXPECT_EQ(c.comPort, 1);
  EXPECT_EQ(c.nodeNumber, 1);
  EXPECT_TRUE(c.localMode);
  EXPECT_TRUE(c.localDisplay);
  EXPECT_TRUE(c.ansi);
  EXPECT_TRUE(c.colour);
  EXPECT_EQ(c.logonTime, "14:05");
  EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
  EXPECT_EQ(c.startMinute, 14 * 60 + 5);
  EXPECT_EQ(c.lastCallDate, "031294");
  EXPECT_EQ(c.baudRate, "LOCAL");
  EXPECT_EQ(c.lockedRate, "LOCAL");
  EXPECT_EQ(c.dropFileType, 0);
  EXPECT_EQ(c.minutesLeft, 999);
  // The status rows are up once start-up returns.
  EXPECT_NE(rig.console.Cells().RowText(24).find("(LOCAL) SysOp"), std::string::npos);
  EXPECT_TRUE(rig.link.Sends().empty());
  rig.bbs.DetectAnsi();
  EXPECT_TRUE(c.ansi);
}

TEST(DoorStart, CommandTailGivesFossilAndInterruptLine) {
  setenv("IRQ", "7", 1);
  struct Case {
    const char* tail;
    bool fossil;
    int irq;
  };
  const Case cases[] = {
      {"C:\\DOORS\\CARDS.CFG /FD LOCAL", true, 0},  // the two characters after "/" are FD
      {"C:\\DOORS\\CARDS.CFG /5 LOCAL", false, 5},
      {"CARDS.CFG /10 LOCAL", false, 10},
      {"CARDS.CFG * %IRQ% LOCAL", false, 7},
      {"12CARDS.CFG * LOCAL", false, 12},  // "*" without "/": the tail's first two characters
      {"CARDS.CFG LOCAL", false, 0},
  };
  for (const auto& c : cases) {
    StartRig rig(c.tail);
    rig.bbs.DoorStart();
    EXPECT_EQ(rig.caller.useFossil, c.fossil) << c.tail;
    EXPECT_EQ(rig.caller.irq, c.irq) << c.tail;
  }
  unsetenv("IRQ");
}

TEST(DoorStart, NoConfigurationFileNamedEndsWithTheBanner) {
  support::TempDir dir;
  StartRig rig("   ");
  EXPECT_THROW(rig.bbs.DoorStart(), DoorEnd);
  EXPECT_NE(rig.console.Cells().RowText(20).find("No Configuration file has been specified!"),
            std::string::npos);
  EXPECT_EQ(rig.console.Cells().At(8, 20).ch, '#');
}

}  // namespace
}  // namespace zandor
