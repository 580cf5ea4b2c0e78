// Tests RATIO.LOG byte for byte: the date text, the header, deletion and level
// lines, and long names written whole.
#include "reports/ratio_log.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/memory_file.h"

namespace {

// RATIO.LOG as the driver opens it: a text stream over the file.
class RatioLog : public ::testing::Test {
 protected:
  // Flushes first, so that text the stream still holds is in the file before it is read. A flush
  // that fails is recorded and the bytes are returned all the same, as EXPECT does not end the
  // test.
  std::string bytes() {
    EXPECT_TRUE(log.flush());
    return file.bytes;
  }

  MemoryFile file;
  // Declared after file because it is built over it: members are constructed in this order and
  // destroyed in reverse, so the stream never outlives its file.
  OutStream log{file, OutStream::Form::text};
};

// Weekdays count from 0 for Sunday and months from 1 for January, with the year in full: 1, 6, 8,
// 1990 is Monday, August 6, 1990.
LocalTime reading(int weekday, int day, int month, int year, int hour, int minute, int second) {
  LocalTime t;
  t.weekday = weekday;
  t.day = day;
  t.month = month;
  t.year = year;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// The two flags are set apart from each other, since one user can break both rules at once and
// then gets two lines.
Assessment dropped(bool low_level, bool inactive) {
  Assessment a;
  a.deleted_low_level = low_level;
  a.deleted_inactive = inactive;
  return a;
}

// The weekday is taken from the reading and not worked out from the date: 10 June and 10 July 1991
// are 30 days apart, yet both are given and shown as Mon. The year fills at least four columns, so
// 999 gets a blank before it and 32768 is written with its five digits.
TEST_F(RatioLog, DateTextOfTheClockReading) {
  struct Case {
    LocalTime now;
    const char* expected;
  } cases[] = {
      {reading(1, 6, 8, 1990, 14, 5, 9), "Mon Aug 06 14:05:09 1990\n"},
      {reading(0, 1, 1, 2000, 0, 0, 0), "Sun Jan 01 00:00:00 2000\n"},
      {reading(6, 31, 12, 1999, 23, 59, 59), "Sat Dec 31 23:59:59 1999\n"},
      {reading(2, 13, 2, 2024, 9, 30, 0), "Tue Feb 13 09:30:00 2024\n"},
      {reading(3, 20, 3, 1991, 10, 1, 2), "Wed Mar 20 10:01:02 1991\n"},
      {reading(4, 11, 4, 1991, 1, 2, 3), "Thu Apr 11 01:02:03 1991\n"},
      {reading(5, 10, 5, 1991, 12, 0, 0), "Fri May 10 12:00:00 1991\n"},
      {reading(1, 10, 6, 1991, 12, 0, 0), "Mon Jun 10 12:00:00 1991\n"},
      {reading(1, 10, 7, 1991, 12, 0, 0), "Mon Jul 10 12:00:00 1991\n"},
      {reading(1, 10, 9, 1991, 12, 0, 0), "Mon Sep 10 12:00:00 1991\n"},
      {reading(1, 10, 10, 1991, 12, 0, 0), "Mon Oct 10 12:00:00 1991\n"},
      {reading(1, 10, 11, 1991, 12, 0, 0), "Mon Nov 10 12:00:00 1991\n"},
      {reading(1, 10, 11, 999, 12, 0, 0), "Mon Nov 10 12:00:00  999\n"},
      {reading(1, 10, 11, 32768, 12, 0, 0), "Mon Nov 10 12:00:00 32768\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(log_date_text(c.now), c.expected);
  }
}

TEST_F(RatioLog, DateTextOfABrokenClockKeepsItsShape) {
  // Weekday 7 and month 13 lie one past the last name, and the next line's -1 and 0 one before the
  // first. Either way three question marks stand for a three-letter name, so the text keeps its 24
  // characters and its line end.
  EXPECT_EQ(log_date_text(reading(7, 1, 13, 1990, 0, 0, 0)), "??? ??? 01 00:00:00 1990\n");
  EXPECT_EQ(log_date_text(reading(-1, 1, 0, 1990, 0, 0, 0)), "??? ??? 01 00:00:00 1990\n");
}

TEST_F(RatioLog, HeaderAloneIsTwoLineEndsTheDatedLineAndOneMoreLineEnd) {
  write_log_header(log, reading(1, 6, 8, 1990, 14, 5, 9));
  EXPECT_EQ(bytes(), "\r\n\r\n=-=-=-= TALMERUNE =-=-= Date: Mon Aug 06 14:05:09 1990\r\n\r\n");
}

TEST_F(RatioLog, DeletionLines) {
  struct Case {
    const char* title;
    Assessment assessment;
    const char* expected;
  } cases[] = {
      {"low level", dropped(true, false),
       "\r\nJohn Smith                 > Security Level too low - Deleted"},
      {"inactive", dropped(false, true),
       "\r\nJohn Smith                 > Too many days since last call - Deleted"},
      {"both, low level first", dropped(true, true),
       "\r\nJohn Smith                 > Security Level too low - Deleted"
       "\r\nJohn Smith                 > Too many days since last call - Deleted"},
      {"neither", dropped(false, false), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // A file and stream of its own for each case, hiding the fixture's, so that the expected text
    // holds nothing from the cases before.
    MemoryFile file;
    OutStream out(file, OutStream::Form::text);
    log_deletions(out, "John Smith", c.assessment);
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(file.bytes, c.expected);
  }
}

// A name wider than the 26-column field pushes the rest of its line to the right, per cent signs
// are copied as plain characters, and an empty name leaves the whole field blank.
TEST_F(RatioLog, DeletionLinesOfLongAndPerCentNamesAreWrittenWhole) {
  log_deletions(log, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789", dropped(true, true));
  log_deletions(log, "100%s %n%d", dropped(true, false));
  log_deletions(log, "", dropped(false, true));
  EXPECT_EQ(bytes(),
            "\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ123456789 > Security Level too low - Deleted"
            "\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ123456789 > Too many days since last call - Deleted"
            "\r\n100%s %n%d                 > Security Level too low - Deleted"
            "\r\n                           > Too many days since last call - Deleted");
}

TEST_F(RatioLog, LinesOfANameLongerThanAnyTheBbsStoresAreWrittenWhole) {
  // 600 characters exceed the 512 bytes a TextLine holds in place, so a line assembled in one has
  // to move to the heap here.
  const std::string name(600, 'N');
  log_user_line(log, name, 10, 2.5f);
  log_deletions(log, name, dropped(true, false));
  EXPECT_EQ(bytes(), "\r\n" + name + " - Level:    10 - Ratio :    2.50"
                     "\r\n" + name + " > Security Level too low - Deleted");
}

// The level is right-aligned in five columns, and -32768 needs six, so it pushes the rest one
// column to the right. A ratio halfway between two hundredths goes to the even digit: 0.125 gives
// 0.12 and 0.375 gives 0.38, while 0.005f is held just below its halfway point and gives 0.00.
TEST_F(RatioLog, LevelLines) {
  struct Case {
    const char* name;
    std::int16_t level;
    float ratio;
    const char* expected;
  } cases[] = {
      {"John Smith", 20, 4.2f, "\r\nJohn Smith                 - Level:    20 - Ratio :    4.20"},
      {"John Smith", -5, 4.2f, "\r\nJohn Smith                 - Level:    -5 - Ratio :    4.20"},
      {"John Smith", -32768, 4.2f,
       "\r\nJohn Smith                 - Level: -32768 - Ratio :    4.20"},
      {"John Smith", 32767, 1000.0f,
       "\r\nJohn Smith                 - Level: 32767 - Ratio : 1000.00"},
      {"John Smith", 0, 0.125f, "\r\nJohn Smith                 - Level:     0 - Ratio :    0.12"},
      {"John Smith", 0, 0.375f, "\r\nJohn Smith                 - Level:     0 - Ratio :    0.38"},
      {"John Smith", 0, 0.005f, "\r\nJohn Smith                 - Level:     0 - Ratio :    0.00"},
      {"John Smith", 10, 32767.0f,
       "\r\nJohn Smith                 - Level:    10 - Ratio : 32767.00"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, 2.5f,
       "\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ - Level:    10 - Ratio :    2.50"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789", 10, 2.5f,
       "\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ123456789 - Level:    10 - Ratio :    2.50"},
      {"100%s %n%d", 10, 2.5f, "\r\n100%s %n%d                 - Level:    10 - Ratio :    2.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    MemoryFile file;
    OutStream out(file, OutStream::Form::text);
    log_user_line(out, c.name, c.level, c.ratio);
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(file.bytes, c.expected);
  }
}

TEST_F(RatioLog, LineWidthsForNamesThatFit) {
  log_user_line(log, "John Smith", 20, 4.2f);
  log_deletions(log, "John Smith", dropped(true, true));
  const std::string text = bytes();
  // Three lines, each after its own CR LF.
  ASSERT_EQ(text.substr(0, 2), "\r\n");
  const std::size_t second = text.find("\r\n", 2);
  const std::size_t third = text.find("\r\n", second + 2);
  // This one check covers both searches. Had the one for second found nothing, npos + 2 would wrap
  // to 1, and the search from there would find nothing either.
  ASSERT_NE(third, std::string::npos);
  // The name's 26 columns, 9 for the level's label, 6 for a blank and the level, 10 for the
  // ratio's label and 8 for a blank and the ratio make 59. The deletion lines are 26 columns, 3
  // for the mark and a reason of 32 or 39 characters, so 61 and 68.
  EXPECT_EQ(second - 2, 59u);
  EXPECT_EQ(third - second - 2, 61u);
  EXPECT_EQ(text.size() - third - 2, 68u);
}

// Each entry starts with its own CR LF and none ends with one, so the file stops right after the
// last word. The header's closing line ends and the first entry's leading one leave two blank
// lines between them.
TEST_F(RatioLog, RunLogOfHeaderDeletionsAndLevelLines) {
  write_log_header(log, reading(1, 6, 8, 1990, 14, 5, 9));
  log_user_line(log, "Sysop", 100, 1000.0f);
  log_deletions(log, "Old Timer", dropped(true, true));
  log_user_line(log, "John Smith", 5, 4.2f);
  log_deletions(log, "Lurker", dropped(false, true));
  EXPECT_EQ(bytes(),
            "\r\n\r\n=-=-=-= TALMERUNE =-=-= Date: Mon Aug 06 14:05:09 1990\r\n\r\n"
            "\r\nSysop                      - Level:   100 - Ratio : 1000.00"
            "\r\nOld Timer                  > Security Level too low - Deleted"
            "\r\nOld Timer                  > Too many days since last call - Deleted"
            "\r\nJohn Smith                 - Level:     5 - Ratio :    4.20"
            "\r\nLurker                     > Too many days since last call - Deleted");
}

}  // namespace
