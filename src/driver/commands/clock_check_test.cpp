// The host's clock against MAINT.UND's: a clock that went back stops the
// next command, naming both, unless --force; --now never blocks a later run.
#include "driver/commands/clock_check.h"

#include <gtest/gtest.h>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

TEST(ClockCheck, AHostClockThatWentBackStopsTheNextCommandUnlessForced) {
  FakePlatform fake;
  add_sample_bbs(fake, 20);
  fake.host_clock = LocalTime{2026, 12, 20, 0, 4, 30, 0};
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  EXPECT_NE(fake.contents("MAINT.UND").find("\r\nhost-clock 2026-12-20T04:30:00\r\n"),
            std::string::npos);

  fake.host_clock = LocalTime{1970, 1, 1, 4, 0, 0, 0};
  const auto before = snapshot(fake);
  for (const std::vector<std::string>& words :
       {FULL_RUN, std::vector<std::string>{"talmerune", "--undo"}}) {
    SCOPED_TRACE(words.back());
    fake.fake_console().err.clear();
    EXPECT_EQ(run_maintenance(fake, words), EXIT_FAILED);
    const std::string& err = fake.fake_console().err;
    EXPECT_NE(err.find("\nThe host's clock says 1970-01-01 00:00:00, earlier than 2026-12-20 "
                       "04:30:00 when the last run was recorded in MAINT.UND"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("--force"), std::string::npos);
    EXPECT_NE(err.find("Nothing was changed"), std::string::npos);
    EXPECT_EQ(snapshot(fake), before);
  }
  std::vector<std::string> forced = FULL_RUN;
  forced.push_back("--force");
  EXPECT_EQ(run_maintenance(fake, forced), EXIT_DONE);
}

// --now in the future or the past dates the run, not the host: the next run
// on the right host clock goes ahead.
TEST(ClockCheck, APastOrFutureNowNeverBlocksALaterRun) {
  for (const char* now : {"2099-01-01", "1999-01-01"}) {
    SCOPED_TRACE(now);
    FakePlatform fake;
    add_sample_bbs(fake, 20);
    fake.host_clock = LocalTime{2026, 12, 20, 0, 4, 30, 0};
    std::vector<std::string> words = FULL_RUN;
    words.insert(words.end(), {"--now", now, "--max-drop", "100"});
    ASSERT_EQ(run_maintenance(fake, words), EXIT_DONE) << fake.fake_console().err;
    fake.host_clock.minute = 31;
    fake.clock = LocalTime{2026, 12, 20, 0, 4, 31, 0};
    EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
  }
}
