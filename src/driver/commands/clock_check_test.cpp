// The host's clock against MAINT.UND's: a clock that went back stops the
// next command, naming both, unless --force; --now never blocks a later run;
// a MAINT.UND that cannot be read stops the run as a clock that went back.
#include "driver/commands/clock_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bbsdata/undo_record.h"
#include "bbsdata/utc_clock.h"
#include "driver/commands/maintenance_run.h"
#include "driver/store/version_store.h"
#include "driver/swap/undo_record_file.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

TEST(ClockCheck, AHostClockThatWentBackStopsTheNextCommandUnlessForced) {
  FakePlatform fake;
  add_sample_bbs(fake, 20);
  fake.host_clock = LocalTime{2026, 12, 20, 0, 4, 30, 0};
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  EXPECT_NE(fake.contents("MAINT.UND").find("\r\nhost-clock 2026-12-20T04:30:00Z\r\n"),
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

namespace {

void after_a_run(FakePlatform& fake) {
  add_sample_bbs(fake, 20);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  fake.fake_console() = FakeConsole{};
}

// 2026-10-25T01:00:00Z: Berlin's clocks go back from 03:00 CEST to 02:00 CET.
constexpr std::int64_t CLOCKS_GO_BACK = 1792890000;

int berlin(std::int64_t utc) { return utc < CLOCKS_GO_BACK ? 7200 : 3600; }

// MAINT.UND as the release before wrote it: the host's clock as local time.
void make_record_local(FakePlatform& fake) {
  std::string bytes = fake.contents("MAINT.UND");
  std::string why;
  auto record = parse_undo_record(bytes, &why);
  ASSERT_TRUE(record) << why;
  const std::int64_t utc = utc_seconds_of(*parse_clock_fields(
      std::string_view(record->host_clock).substr(0, record->host_clock.size() - 1)));
  record->host_clock = undo_time_text(fake.local_time_at(utc));
  bytes = format_undo_record(*record);
  ASSERT_EQ(bytes.rfind("TALMERUNE undo record 4\r\n", 0), 0u) << bytes;
  fake.add_file("MAINT.UND", bytes);
}

}  // namespace

// A MAINT.UND that is there but cannot be opened or read holds the clock
// the check needs: the run stops before it creates a file, unless --force,
// which goes past the check and says so (with --keep 0, which needs
// nothing else of MAINT.UND, the run then goes through).
TEST(ClockCheck, AnUnreadableRecordStopsTheRunUnlessForced) {
  const long read = call_of(after_a_run, "read MAINT.UND");
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> arm;
    const char* error;
  } cases[] = {
      {"MAINT.UND cannot be opened",
       [](FakePlatform& f) { f.fail_open("MAINT.UND", "Permission denied"); }, "Permission denied"},
      {"MAINT.UND cannot be read",
       [&](FakePlatform& f) { f.fail_call(f.calls() + read); }, "Input/output error"},
  };
  for (const Case& c : cases) {
    for (bool force : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (force ? ", --force --keep 0" : ""));
      FakePlatform fake;
      after_a_run(fake);
      const auto before = snapshot(fake);
      c.arm(fake);
      std::vector<std::string> words = FULL_RUN;
      if (force) words.insert(words.end(), {"--force", "--keep", "0"});
      const std::size_t calls = fake.call_log().size();
      EXPECT_EQ(run_maintenance(fake, words), force ? EXIT_DONE : EXIT_FAILED)
          << fake.fake_console().err;
      const std::string& err = fake.fake_console().err;
      EXPECT_NE(err.find(std::string("\nUnable to read MAINT.UND (") + c.error +
                         "), which tells when the last command was made: the check that the "
                         "host's clock did not go back needs it." +
                         (force ? " Going on, as --force asks.\n" : " Nothing was changed.\n")),
                std::string::npos)
          << err;
      if (force) continue;
      EXPECT_TRUE(snapshot(fake) == before);
      for (std::size_t i = calls; i < fake.call_log().size(); ++i)
        EXPECT_NE(fake.call_log()[i].rfind("create ", 0), 0u) << fake.call_log()[i];
    }
  }
}

// Past the clock check with --force, a MAINT.UND that cannot be opened
// stops no run that keeps its backups: they go into the store as no record
// vouched for them, and the sysop is told.
TEST(ClockCheck, AForcedRunStoresTheBackupsAnUnreadableRecordCannotVouchFor) {
  FakePlatform fake;
  after_a_run(fake);
  fake.fail_open("MAINT.UND", "Permission denied");
  std::vector<std::string> words = FULL_RUN;
  words.push_back("--force");
  EXPECT_EQ(run_maintenance(fake, words), EXIT_DONE) << fake.fake_console().err;
  EXPECT_NE(fake.fake_console().err.find(
                "\nWarning: MAINT.UND cannot be opened (Permission denied): there is no record "
                "of a completed swap to undo; as --force asks, the backups go into MAINT.OLD as "
                "no record vouched for them.\n"),
            std::string::npos)
      << fake.fake_console().err;
  std::string why;
  const auto listing = list_store(fake, &why);
  ASSERT_TRUE(listing) << why;
  ASSERT_EQ(listing->versions.size(), 1u);
  EXPECT_EQ(listing->versions[0].record->state, VersionRecord::State::unrecorded);
}

// The clocks are compared as instants: the night the clocks go back, a run
// at 02:50 CEST and another at 02:10 CET; a cron job an hour behind the
// sysop's zone. A record of the release before, in local time, passes in
// the hour the zone repeats, and a clock that truly went back still stops.
TEST(ClockCheck, NoChangeOfZoneOrSummerTimeStopsARun) {
  struct Case {
    const char* what;
    bool local_record;              // the record the release before wrote
    std::int64_t first, second;     // the host's clock, UTC
    std::function<int(std::int64_t)> zone_then, zone_now;
    bool stops;
  } cases[] = {
      {"02:50 CEST, then 02:10 CET", false, CLOCKS_GO_BACK - 600, CLOCKS_GO_BACK + 600, berlin,
       berlin, false},
      {"the same, a record in local time", true, CLOCKS_GO_BACK - 600, CLOCKS_GO_BACK + 600,
       berlin, berlin, false},
      {"UTC, then an hour behind it", false, CLOCKS_GO_BACK, CLOCKS_GO_BACK + 1,
       [](std::int64_t) { return 0; }, [](std::int64_t) { return -3600; }, false},
      {"an hour back, truly", false, CLOCKS_GO_BACK + 600, CLOCKS_GO_BACK - 3000, berlin, berlin,
       true},
      {"an hour back, truly, a record in local time", true, CLOCKS_GO_BACK + 4200,
       CLOCKS_GO_BACK + 400, berlin, berlin, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    add_sample_bbs(fake, 20);
    fake.zone_offset = c.zone_then;
    fake.host_clock_utc = c.first;
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
    if (c.local_record) make_record_local(fake);
    fake.zone_offset = c.zone_now;
    fake.host_clock_utc = c.second;
    fake.fake_console().err.clear();
    EXPECT_EQ(run_maintenance(fake, FULL_RUN), c.stops ? EXIT_FAILED : EXIT_DONE)
        << fake.fake_console().err;
    EXPECT_EQ(fake.fake_console().err.find("The host's clock says") != std::string::npos, c.stops)
        << fake.fake_console().err;
  }
}
