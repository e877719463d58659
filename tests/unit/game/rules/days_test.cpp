#include "game/rules/days.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.hpp"

namespace zandor {
namespace {

TEST(MonthDay, MonthLengthFromTheDate) {
  struct Case {
    LocalTime date;
    int today;
    int days;
  };
  const Case cases[] = {{{1994, 1, 31}, 31, 31},  {{1994, 4, 2}, 2, 30},   {{1994, 11, 9}, 9, 30},
                        {{1996, 2, 29}, 29, 29},  {{1994, 2, 14}, 14, 28}, {{2000, 2, 1}, 1, 29},
                        {{1994, 12, 25}, 25, 31}, {{2100, 2, 3}, 3, 28},   {{2024, 2, 3}, 3, 29}};
  for (const Case& c : cases) {
    const MonthDay date = MonthDayOf(DateText(c.date));
    EXPECT_EQ(date.today, c.today) << c.date.month << "/" << c.date.year;
    EXPECT_EQ(date.daysInMonth, c.days) << c.date.month << "/" << c.date.year;
  }
}

TEST(Days, DayMarks) {
  struct Case {
    DayEntry day;
    std::int16_t deckLimit;
    const char* mark;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 1, ".  "},    {{0, 0, 0, 100}, 1, ".  "}, {{1, 5, 2, 80}, 1, "!  "},
      {{2, 10, 4, 80}, 1, "X  "},  {{2, 10, 4, 80}, 2, "!  "}, {{1, 1, 3, 0}, 3, "X  "},
      {{3, 20, 10, 90}, 1, "!  "},  // the limit was lowered below the hands played
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayMark(c.day, c.deckLimit), c.mark)
        << c.day.handsWon << "+" << c.day.handsLost << " limit " << c.deckLimit;
  }
}

TEST(Days, WhatEndsADay) {
  struct Case {
    DayEntry day;
    std::int16_t deckLimit;
    bool goesOn;
    std::string_view refusal;
  };
  const std::string_view lost = "You have already played and lost all your credits for that day.";
  const std::string_view limit = "You have already played your limit of decks for that day.";
  const Case cases[] = {
      {{0, 0, 0, 0}, 1, true, ""},        // not played: no credits yet
      {{1, 5, 2, 80}, 1, true, ""},       //
      {{1, 5, 2, 0}, 1, false, lost},     //
      {{2, 10, 4, 80}, 1, false, limit},  //
      {{2, 10, 4, 0}, 1, false, lost},    // both: the credits are named first
      {{2, 10, 4, 80}, 2, true, ""},      //
      {{3, 20, 10, 90}, 1, true, ""},     // a lowered limit passed by: not equal
  };
  for (const Case& c : cases) {
    const DayEntry& d = c.day;
    EXPECT_EQ(DayGoesOn(d.dayCredits, d.handsWon, d.handsLost, c.deckLimit), c.goesOn)
        << d.handsWon << "+" << d.handsLost << " " << d.dayCredits;
    EXPECT_EQ(DayRefusal(d, c.deckLimit), c.refusal)
        << d.handsWon << "+" << d.handsLost << " " << d.dayCredits;
  }
}

}  // namespace
}  // namespace zandor
