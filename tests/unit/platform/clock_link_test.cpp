#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "platform/link.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_link.hpp"

namespace zandor {
namespace {

TEST(Clock, TextFormsAndTheFakeCrossingMidnightAndMonths) {
  FakeClock clock(LocalTime{1994, 3, 12, 14, 5, 9, 0});
  EXPECT_EQ(DateText(clock.Now()), "03-12-1994");
  EXPECT_EQ(TimeText(clock.Now()), "14:05:09");
  clock.Set(LocalTime{2024, 2, 29, 23, 59, 59, 500});
  clock.Sleep(600);
  EXPECT_EQ(DateText(clock.Now()), "03-01-2024");
  EXPECT_EQ(TimeText(clock.Now()), "00:00:00");
  clock.Set(LocalTime{1999, 12, 31, 23, 0, 0, 0});
  clock.Advance(3600 * 1000);
  EXPECT_EQ(DateText(clock.Now()), "01-01-2000");
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2026, 4), 30);
}

TEST(FakeClock, WaitingJumpsToTheNextScriptedByteOrTheTimeout) {
  FakeClock clock;
  FakeLink link(clock);
  link.TypeAfter(1500, "a");
  link.TypeAfter(10000, "b");
  const std::int64_t start = clock.MonotonicMs();
  EXPECT_FALSE(clock.WaitForInput({&link}, 1000));
  EXPECT_EQ(clock.MonotonicMs() - start, 1000);
  EXPECT_TRUE(clock.WaitForInput({&link}, 1000));
  EXPECT_EQ(clock.MonotonicMs() - start, 1500);
  EXPECT_EQ(link.ReadChar(), 'a');
  EXPECT_EQ(link.ReadChar(), 0);  // never waits for the caller
  EXPECT_TRUE(clock.WaitForInput({&link}, -1));
  EXPECT_EQ(clock.MonotonicMs() - start, 11500);
  EXPECT_TRUE(link.CharWaiting());
}

TEST(FakeLink, RecordsSendsAndRaisesCarrierLossWhileNotified) {
  FakeClock clock;
  FakeLink link(clock);
  int raised = 0;
  link.Send("one");
  link.DropCarrierAfterSends(1);
  link.Send("two");
  EXPECT_EQ(link.SentText(), "onetwo");
  link.Send("lost without notification");
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(link.CarrierLost());
  link.SetCarrierHandler([&] { ++raised; });
  link.Send("three");
  link.CharWaiting();
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(link.Sends().size(), 2u);
}

}  // namespace
}  // namespace zandor
