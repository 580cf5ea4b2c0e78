// Tests the day numbers of worked dates, their 16-bit differences, and the
// reading of odd last-call date texts.
#include "bbsdata/day_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

DayNumber day_of(std::string_view text) {
  CalendarDate date = parse_last_call_date(text);
  return day_number(date.day, date.month, date.year2);
}

// Dates as the BBS writes them, read and counted as a user's last call is.
TEST(DayNumber, WorkedDates) {
  struct Case {
    std::string_view text;
    std::int16_t day, month, year2;
    DayNumber expected;
  } cases[] = {
      {"12-31-88", 31, 12, 88, 32539},
      {"08-16-89", 16, 8, 89, 32767},
      {"08-17-89", 17, 8, 89, -32768},
      {"12-31-89", 31, 12, 89, -32632},
      {"01-01-90", 1, 1, 90, -32631},
      {"01-15-90", 15, 1, 90, -32617},
      {"01-31-90", 31, 1, 90, -32601},
      {"02-01-90", 1, 2, 90, -32601},
      {"02-28-90", 28, 2, 90, -32574},
      {"03-01-90", 1, 3, 90, -32571},
      {"04-30-90", 30, 4, 90, -32512},
      {"05-01-90", 1, 5, 90, -32510},
      {"02-29-92", 29, 2, 92, -31841},
      {"03-01-92", 1, 3, 92, -31841},
      {"12-31-99", 31, 12, 99, -28979},
      {"01-01-00", 1, 1, 0, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text);
    CalendarDate date = parse_last_call_date(c.text);
    EXPECT_EQ(date.day, c.day);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.year2, c.year2);
    EXPECT_EQ(day_number(c.day, c.month, c.year2), c.expected);
  }
}

// Dates outside the calendar are counted as they stand. Where month * 30.56
// would be a whole number the product lies just below it, and the extended
// sum keeps it there (month 25: 763, where plain doubles give 764).
// Every date of two-digit fields, inside the calendar or not, is counted
// as the sum in extended precision counts it.
TEST(DayNumber, TwoDigitFieldsCountAsTheExtendedSum) {
  int mismatches = 0;
  for (std::int16_t year2 = 0; year2 <= 99; ++year2)
    for (std::int16_t month = 0; month <= 99; ++month)
      for (std::int16_t day = 0; day <= 99; ++day)
        if (day_number(day, month, year2) != day_number_extended(day, month, year2) &&
            ++mismatches <= 5)
          ADD_FAILURE() << "day " << day << " month " << month << " year " << year2;
  EXPECT_EQ(mismatches, 0);
  // Where the months' share makes a whole number: the day before it.
  EXPECT_EQ(day_number(0, 25, 0), 763);
  EXPECT_EQ(day_number(0, 50, 0), 1527);
  EXPECT_EQ(day_number(0, 25, 4), 2224);
}

TEST(DayNumber, FormulaOutsideTheCalendar) {
  struct Case {
    std::int16_t day, month, year2;
    DayNumber expected;
    const char* why;
  } cases[] = {
      {0, 25, 0, 763, "month 25 stays below 764 in extended precision"},
      {0, 50, 0, 1527, "month 50 stays below 1528"},
      {0, -25, 0, -761, "negative product, truncated toward zero"},
      {1, 1, -1, -332, "-332.69 truncates toward zero, not down"},
      {0, 1, -4, -1428, "a negative multiple of 4 gets the leap adjustment 2"},
      {15, -3, -1, -440, "a negative month counts as before March"},
      {1, 0, 90, -32662, "month 0 gets the adjustment"},
      {1, 13, 90, -32266, "month 13 does not"},
      {0, 0, 0, 2, "an empty date is day 0 of month 0 of year 00"},
      {31, 12, 32767, -24544, "only the low 16 bits are kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << "/" << c.month << "/" << c.year2 << ": " << c.why);
    EXPECT_EQ(day_number(c.day, c.month, c.year2), c.expected);
  }
}

// The days between two dates, as the inactivity rule sees them.
TEST(DayNumber, DifferencesInSixteenBits) {
  struct Case {
    std::string_view earlier, later;
    std::int16_t expected;
  } cases[] = {
      {"06-14-90", "06-15-90", 1},
      {"12-31-89", "01-01-90", 1},
      {"01-31-90", "02-01-90", 0},
      {"04-30-90", "05-01-90", 2},
      {"02-28-90", "03-01-90", 3},
      {"02-29-92", "03-01-92", 0},
      {"06-15-89", "06-15-90", 365},
      {"01-01-89", "01-01-90", 366},
      // Right across the change of sign of the day numbers.
      {"08-16-89", "08-17-89", 1},
      {"12-31-88", "01-15-90", 380},
      {"01-15-90", "12-31-88", -380},
      // The turn of the century does not run on.
      {"12-31-99", "01-01-00", 29012},
      {"01-01-00", "12-31-99", -29012},
      {"06-15-90", "06-15-90", 0},
      {"06-20-90", "06-15-90", -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.earlier << " to " << c.later);
    EXPECT_EQ(day_difference(day_of(c.later), day_of(c.earlier)), c.expected);
  }
  EXPECT_EQ(day_difference(-32768, 32767), 1);
  EXPECT_EQ(day_difference(32767, -32768), -1);
}

// Last-call texts that are not MM-DD-YY: whatever a record holds is read
// without overrunning the eight characters of the field.
TEST(DayNumber, ReadsOddLastCallTexts) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    std::int16_t day, month, year2;
  } cases[] = {
      {"01/15/90", 15, 1, 90},
      {"01.15.90", 15, 1, 90},
      {"", 0, 0, 0},
      {"-", 0, 0, 0},
      {"--------", 0, 0, 0},
      {"1", 0, 1, 0},
      {"12", 0, 12, 0},
      {"12-", 0, 12, 0},
      {"12-3", 3, 12, 0},
      {"12-31", 31, 12, 0},
      {"12-31-", 31, 12, 0},
      {"12-31-9", 31, 12, 9},
      // Only the first eight characters are the field's.
      {"12-31-1999", 31, 12, 19},
      {"12-31-99" "5"sv, 31, 12, 99},
      // A NUL ends the text as it would for the BBS.
      {"12-31\0" "99"sv, 31, 12, 0},
      // The fields stand at fixed positions 1, 4 and 7; a dash only ends one.
      {"1-5-90", 90, 1, 0},
      {"-1-2-3", 2, 1, 0},
      {"---12-05", 12, 12, 5},
      {"010-15-9", 0, 10, -9},
      {"01--15-90", 15, 1, 0},
      {" 6- 7- 8", 7, 6, 8},
      {"ab-cd-ef", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
    CalendarDate date = parse_last_call_date(c.text);
    EXPECT_EQ(date.day, c.day);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.year2, c.year2);
  }
}

TEST(DayNumber, ReadsNothingBeyondTheTextItIsGiven) {
  // A text cut short inside a longer buffer: the neighbouring characters
  // must not be taken for the day or the year.
  constexpr std::string_view buffer = "12-31-99";
  CalendarDate date = parse_last_call_date(buffer.substr(0, 4));
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 3);
  EXPECT_EQ(date.year2, 0);
  date = parse_last_call_date(buffer.substr(0, 2));
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 0);
  EXPECT_EQ(date.year2, 0);
}

}  // namespace

// Every text of the BBS's own form MM-DD-YY reads as the same three numbers
// as the text with slashes in place of the dashes, which goes through the
// field-by-field reading: the short way for well-formed dates changes none.
TEST(DayNumber, WellFormedDatesReadAsTheFieldByFieldReadingGives) {
  for (int month = 0; month < 100; ++month) {
    for (int day = 0; day < 100; ++day) {
      for (int year : {0, 9, 26, 88, 89, 90, 99}) {
        char dashed[9], slashed[9];
        std::snprintf(dashed, sizeof dashed, "%02d-%02d-%02d", month, day, year);
        std::snprintf(slashed, sizeof slashed, "%02d/%02d/%02d", month, day, year);
        CalendarDate a = parse_last_call_date(dashed);
        CalendarDate b = parse_last_call_date(slashed);
        ASSERT_EQ(a.month, b.month) << dashed;
        ASSERT_EQ(a.day, b.day) << dashed;
        ASSERT_EQ(a.year2, b.year2) << dashed;
        ASSERT_EQ(a.month, month) << dashed;
        ASSERT_EQ(a.day, day) << dashed;
        ASSERT_EQ(a.year2, year) << dashed;
      }
    }
  }
}
