// The run's one clock reading: stood by the sysop with --now, or read from
// the system. The date shows in RATIO.LOG's header and in the preview.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "testing/user_records.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

void put_one_user(const ScratchDir& dir) {
  TestUser u;
  u.name = "Clock Watcher";
  u.last_call = "12-15-26";
  put_one_user_bbs(dir, u);
}

std::string log_header_date(const ScratchDir& dir) {
  const std::string log = dir.get("RATIO.LOG");
  const std::string lead = "\r\n\r\n=-=-=-= TALMERUNE =-=-= Date: ";
  if (log.rfind(lead, 0) != 0) return "no header: " + log;
  return log.substr(lead.size(), 24);
}

#ifdef _WIN32
// Windows' local time, which the program reads (whatever TZ says): the
// clock's reading now.
using Reading = SYSTEMTIME;
Reading clock_now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now;
}
std::string date_text(const Reading& t) {
  std::tm tm{};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_wday = t.wDayOfWeek;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  char text[32];
  std::strftime(text, sizeof text, "%a %b %d %H:%M", &tm);
  return text;
}
#else
// The program runs under TZ=UTC.
using Reading = std::time_t;
Reading clock_now() { return std::time(nullptr); }
std::string date_text(const Reading& t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%a %b %d %H:%M", &tm);
  return text;
}
#endif

}  // namespace

TEST(Clock, NowStandsTheRunsClockInBothForms) {
  struct Case {
    std::vector<std::string> words;
    const char* header_date;
  } cases[] = {
      // The one user may be dropped at a later date: that is not this test's.
      {{"Log", "--now", "2027-01-31", "--max-drop", "100"}, "Sun Jan 31 00:00:00 2027"},
      {{"--now=2027-01-31T04:30", "Log", "--max-drop=100"}, "Sun Jan 31 04:30:00 2027"},
      {{"Log", "--now=1990-08-06T14:05:09", "--max-drop", "100"}, "Mon Aug 06 14:05:09 1990"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header_date);
    ScratchDir dir;
    put_one_user(dir);
    const RunOutput r = run_program(dir.path(), c.words, SYSTEM_CLOCK);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(log_header_date(dir), c.header_date);
  }
}

// The preview a sysop makes of next month's run: who would go by then.
TEST(Clock, PreviewAtALaterDateCountsTheDaysFromIt) {
  ScratchDir dir;
  put_one_user(dir);
  const RunOutput soon = run_program(dir.path(), {"--dry-run", "Del30", "--now", "2027-01-10"},
                                     SYSTEM_CLOCK);
  ASSERT_EQ(soon.status, 0) << soon.err;
  EXPECT_NE(soon.out.find("Today: 01-10-27"), std::string::npos) << soon.out;
  const RunOutput later = run_program(dir.path(), {"--dry-run", "Del30", "--now=2027-01-31"},
                                      SYSTEM_CLOCK);
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_NE(later.out.find("Today: 01-31-27"), std::string::npos) << later.out;
  EXPECT_NE(soon.out, later.out);
  EXPECT_NE(later.out.find("Clock Watcher"), std::string::npos);
}

TEST(Clock, MalformedDateIsRefusedBeforeAnythingIsTouched) {
  for (const char* word : {"--now=2027-02-29", "--now=31-01-2027", "--now=2027-01-31T25:00",
                           "--now=", "--now"}) {
    SCOPED_TRACE(word);
    ScratchDir dir;
    put_one_user(dir);
    const auto before = dir.names();
    const RunOutput r = run_program(dir.path(), {"Log", word}, SYSTEM_CLOCK);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("The date of --now is not understood"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("YYYY-MM-DD"), std::string::npos);
    EXPECT_EQ(dir.names(), before);
  }
}

// The only run of the suite that reads the system's clock: its date is the
// system's own, read just before and just after.
TEST(Clock, WithoutNowTheRunReadsTheSystemsClock) {
  ScratchDir dir;
  put_one_user(dir);
  const Reading before = clock_now();
  const RunOutput r = run_program(dir.path(), {"Log"}, SYSTEM_CLOCK);
  const Reading after = clock_now();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string seen = log_header_date(dir).substr(0, 16);
  EXPECT_TRUE(seen == date_text(before) || seen == date_text(after))
      << seen << " not between " << date_text(before) << " and " << date_text(after);
}

namespace {

// The same instant in two zones: a run under TZ=UTC, then one under a zone
// an hour behind it (cron in UTC, the sysop's shell an hour west). MAINT.UND
// holds the host's clock in UTC, so the second is never taken for a clock
// that went back.
TEST(ClockProgram, AZoneAnHourBehindIsNoClockThatWentBack) {
  ScratchDir dir;
  put_one_user(dir);
  const RunOutput first = run_program(dir.path(), {"Kil5"}, TEST_TIME, {"TZ=UTC"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(dir.get("MAINT.UND").find("Z\r\n"), std::string::npos) << dir.get("MAINT.UND");
  const RunOutput second = run_program(dir.path(), {"Kil5"}, TEST_TIME, {"TZ=WEST1"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err.find("clock"), std::string::npos) << second.err;
}

}  // namespace
