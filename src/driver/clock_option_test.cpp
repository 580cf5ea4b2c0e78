/*
 * Fixes what a --now value may look like and how it is taken out of the command line's words. The
 * first two tests give parse_iso_local_time good and bad texts; the last runs take_clock_option on
 * whole word lists and checks the words left, the reading and the error together.
 */
#include "driver/clock_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Weekdays count from Sunday as 0. The rows around 1970-01-01 (a Thursday, 4) and 1969-12-31 (3)
// guard the step to dates before the epoch, and 2000-02-29 the leap day of a century year
// divisible by 400.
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

// The near misses matter most: 1900 is no leap year, being divisible by 100 but not 400, and a
// separator with no time after it is refused, even a lone blank.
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

// A bare --now takes the next word as its value whatever it is, so "--now Ram3" loses Ram3 and is
// refused. Of two --now words the first gives the reading, yet both are removed.
TEST(ClockOption, TakenOutOfTheWordsInBothForms) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> left;
    bool given;
    int day;  // of the reading, 0 when refused
  } cases[] = {
      {{"prog", "Ram3", "--now", "2027-01-31", "Log"}, {"prog", "Ram3", "Log"}, true, 31},
      {{"prog", "--now=2027-01-30T04:30", "Ram3"}, {"prog", "Ram3"}, true, 30},
      {{"prog", "--now=2027-01-29", "--now=2027-01-28"}, {"prog"}, true, 29},
      {{"prog", "Ram3"}, {"prog", "Ram3"}, false, 0},
      {{"prog", "--now"}, {"prog"}, true, 0},
      {{"prog", "--now", "Ram3"}, {"prog"}, true, 0},
      {{"prog", "--now=", "Log"}, {"prog", "Log"}, true, 0},
      {{"--now", "2027-01-31"}, {"--now", "2027-01-31"}, false, 0},  // the program name
  };
  // Not const: take_clock_option edits the list in place.
  for (Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const ClockOption option = take_clock_option(c.words);
    EXPECT_EQ(c.words, c.left);
    EXPECT_EQ(option.given, c.given);
    EXPECT_EQ(option.reading.has_value(), c.day != 0);
    if (option.reading) {
      EXPECT_EQ(option.reading->day, c.day);
    }
    // An error is expected exactly when --now was given but gave no reading.
    EXPECT_EQ(option.error.empty(), !c.given || c.day != 0);
  }
}

}  // namespace
