// Tests of the UTC count against dates whose counts are known, and of the
// clock text read and refused.
#include "bbsdata/utc_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(UtcClock, CountsAndDatesAgreeWithKnownInstants) {
  struct Case {
    LocalTime civil;  // weekday included
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {{1970, 1, 1, 4, 0, 0, 0}, 0, "1970-01-01T00:00:00Z"},
      {{1969, 12, 31, 3, 23, 59, 59}, -1, "1969-12-31T23:59:59Z"},
      {{2000, 2, 29, 2, 12, 0, 0}, 951825600, "2000-02-29T12:00:00Z"},
      {{2026, 10, 25, 0, 1, 0, 0}, 1792890000, "2026-10-25T01:00:00Z"},
      {{2038, 1, 19, 2, 3, 14, 8}, 2147483648, "2038-01-19T03:14:08Z"},
      {{2100, 3, 1, 1, 0, 0, 0}, 4107542400, "2100-03-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utc_seconds_of(c.civil), c.seconds);
    const LocalTime back = civil_of_utc_seconds(c.seconds);
    EXPECT_EQ(back.year, c.civil.year);
    EXPECT_EQ(back.month, c.civil.month);
    EXPECT_EQ(back.day, c.civil.day);
    EXPECT_EQ(back.weekday, c.civil.weekday);
    EXPECT_EQ(back.hour, c.civil.hour);
    EXPECT_EQ(back.minute, c.civil.minute);
    EXPECT_EQ(back.second, c.civil.second);
    EXPECT_EQ(utc_clock_text(c.seconds), c.text);
  }
}

TEST(UtcClock, ClockTextIsReadOnlyWhenItIsOnTheCalendar) {
  const auto read = parse_clock_fields("2024-02-29T23:59:59");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(utc_seconds_of(*read), 1709251199);
  for (const char* bad : {"2023-02-29T00:00:00", "2026-13-01T00:00:00", "2026-00-10T00:00:00",
                          "2026-12-20T24:00:00", "2026-12-20T10:60:00", "2026-12-20T10:00:61",
                          "2026-12-20 10:00:00", "2026-12-20T10:00:0", "2026-12-20T10:00:00Z",
                          "+026-12-20T10:00:00", ""})
    EXPECT_FALSE(parse_clock_fields(bad).has_value()) << bad;
}

}  // namespace
