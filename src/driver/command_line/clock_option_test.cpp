// Tests that --now reads ISO local dates and times and refuses what is no
// date on the calendar.
#include "driver/command_line/clock_option.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The weekday is derived, not read. For 1969-12-31 the day count is -1, and (-1 % 7) + 7 + 4 = 10,
// which modulo 7 gives 3, a Wednesday; without the added 7, earlier dates could give a negative
// weekday.
TEST(ClockOption, ReadsIsoLocalDatesAndTimes) {
  struct Case {
    const char* text;
    int year, month, day, weekday, hour, minute, second;
  } cases[] = {
      {"2027-01-31", 2027, 1, 31, 0, 0, 0, 0},
      {"2027-01-31T04:30", 2027, 1, 31, 0, 4, 30, 0},
      {"2026-12-20 12:00:00", 2026, 12, 20, 0, 12, 0, 0},
      {"1990-08-06t14:05:09", 1990, 8, 6, 1, 14, 5, 9},
      {"2000-02-29", 2000, 2, 29, 2, 0, 0, 0},
      {"1989-12-31T23:59:59", 1989, 12, 31, 0, 23, 59, 59},
      {"1970-01-01", 1970, 1, 1, 4, 0, 0, 0},
      {"1969-12-31", 1969, 12, 31, 3, 0, 0, 0},
      {"0001-01-01", 1, 1, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = parse_iso_local_time(c.text);
    // Stops the test here, as the lines below dereference the result.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->year, c.year);
    EXPECT_EQ(t->month, c.month);
    EXPECT_EQ(t->day, c.day);
    EXPECT_EQ(t->weekday, c.weekday);
    EXPECT_EQ(t->hour, c.hour);
    EXPECT_EQ(t->minute, c.minute);
    EXPECT_EQ(t->second, c.second);
  }
}

// Some texts fail on shape, others on range: "2027-1-31" lacks a second month digit, while
// "2027-02-29" reads cleanly and is stopped by days_in_month, which gives 28. "2027-01-31T04:30:"
// fails because a colon after the minutes demands two digits.
TEST(ClockOption, RefusesWhatIsNoDateOnTheCalendar) {
  for (const char* text :
       {"", "tomorrow", "27-01-31", "2027-1-31", "2027-02-29", "1900-02-29", "2027-13-01",
        "2027-00-10", "2027-04-31", "2027-01-00", "2027-01-31T24:00", "2027-01-31T04",
        "2027-01-31T04:60", "2027-01-31T04:30:60", "2027-01-31T04:30:", "2027-01-31X04:30",
        "2027-01-31T04:30Z", "2027-01-31 ", "0000-01-01", "+2027-01-31", "2027/01/31"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_iso_local_time(text).has_value());
  }
}

}  // namespace
