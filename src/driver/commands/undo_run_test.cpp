// Tests that an undo refuses after a run killed mid-pass, puts a failed swap
// back, and stops while another command holds the directory.
#include "driver/commands/undo_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

const std::vector<std::string> UNDO = {"talmerune", "--undo"};

// The number of the first call of a run that writes `name`.
long first_write_of(const std::vector<std::string>& calls, const std::string& name) {
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == "write " + name) return static_cast<long>(i) + 1;
  return 0;
}

// Last night's run completed; tonight's was killed in the middle of its
// pass, with part of the rewritten base in its drafts. The backups of last
// night are untouched, so the undo still puts them back, and the drafts no
// journal names are gone after it.
TEST(UndoRun, AfterARunKilledMidPassStillUndoesTheLastRun) {
  FakePlatform fake;
  add_sample_bbs(fake, 60);
  const auto original = snapshot(fake);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  ASSERT_TRUE(fake.exists("MAINT.UND"));
  const auto after_run = snapshot(fake);

  FakePlatform probe = fake;
  ASSERT_EQ(run_maintenance(probe, FULL_RUN), EXIT_DONE);
  const long stop = first_write_of(probe.call_log(), "COMBINED.BA$") + 1;
  ASSERT_GT(stop, 1);
  fake.stop_at_call(fake.calls() + stop);
  EXPECT_THROW(run_maintenance(fake, FULL_RUN), ProcessStopped);
  fake.stop_at_call(0);
  ASSERT_TRUE(fake.exists("COMBINED.BA$"));
  for (const char* name : {"USERS.BBS", "USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK", "MAINT.UND"})
    EXPECT_EQ(fake.contents(name), after_run.at(name)) << name;

  EXPECT_EQ(run_maintenance(fake, UNDO), EXIT_DONE) << fake.fake_console().err;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fake.contents(BBS_FILES[i]), original.at(BBS_FILES[i])) << BBS_FILES[i];
    EXPECT_EQ(fake.contents(BAK_FILES[i]), after_run.at(BBS_FILES[i])) << BAK_FILES[i];
  }
  for (const char* draft : {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$", "MAINT.UN$",
                            "MAINT.JNL", "MAINT.TMP"})
    EXPECT_FALSE(fake.exists(draft)) << draft;
  EXPECT_TRUE(fake.violations().empty());
}

// A swap of the undo that fails is put back, as a run's is.
TEST(UndoRun, AFailedSwapIsPutBack) {
  FakePlatform fake;
  add_sample_bbs(fake, 30);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  const auto after_run = snapshot(fake);
  fake.fail_rename("COMBINED.BBS", "Permission denied");
  EXPECT_EQ(run_maintenance(fake, UNDO), EXIT_NOT_ROTATED);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fake.contents(BBS_FILES[i]), after_run.at(BBS_FILES[i])) << BBS_FILES[i];
    EXPECT_EQ(fake.contents(BAK_FILES[i]), after_run.at(BAK_FILES[i])) << BAK_FILES[i];
  }
  EXPECT_FALSE(fake.exists("MAINT.TMP"));
}

// What changed since the swap is told as it is: records added or
// removed, or rewritten in place at the same count.
TEST(UndoRun, SaysHowTheBbsFilesChangedSinceTheSwap) {
  struct Case {
    int users_after;  // USERS.BBS's records once the BBS has written it
    const char* told;
  } cases[] = {
      {0, ": records rewritten in place."},
      {2, ": 2 records added."},
      {-1, ": 1 record removed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    FakePlatform fake;
    add_sample_bbs(fake, 10);
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    std::string users = fake.contents("USERS.BBS");
    users[5] = static_cast<char>(users[5] ^ 0x20);  // a caller's record rewritten
    if (c.users_after > 0) users += std::string(static_cast<std::size_t>(c.users_after) * 158, 'x');
    if (c.users_after < 0) users.resize(users.size() - 158);
    fake.add_file("USERS.BBS", users);
    EXPECT_EQ(run_maintenance(fake, UNDO), EXIT_FAILED);
    EXPECT_NE(fake.fake_console().err.find(c.told), std::string::npos) << fake.fake_console().err;
  }
}

// The reports are not part of the swap: the undo says they stay.
TEST(UndoRun, SaysTheReportsOfTheUndoneRunStay) {
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  fake.fake_console().out.clear();
  ASSERT_EQ(run_maintenance(fake, {"talmerune", "--undo", "--dry-run"}), EXIT_DONE) << fake.fake_console().err;
  EXPECT_NE(fake.fake_console().out.find("The reports of that run, talmer.asc and talmer.ans in "
                                         "the bulletin directory and RATIO.LOG, would stay"),
            std::string::npos)
      << fake.fake_console().out;
  fake.fake_console().out.clear();
  ASSERT_EQ(run_maintenance(fake, UNDO), EXIT_DONE);
  EXPECT_NE(fake.fake_console().out.find("The reports of the undone run, talmer.asc and "
                                         "talmer.ans in the bulletin directory and RATIO.LOG, "
                                         "stay as it wrote them"),
            std::string::npos)
      << fake.fake_console().out;
  // Undoing the undo puts the run's files back: its reports tell of them again.
  fake.fake_console().out.clear();
  ASSERT_EQ(run_maintenance(fake, UNDO), EXIT_DONE);
  EXPECT_EQ(fake.fake_console().out.find("The reports"), std::string::npos);
}

TEST(UndoRun, AnotherRunAtWorkStopsIt) {
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  const auto left = snapshot(fake);
  fake.lock_held_elsewhere = true;
  EXPECT_EQ(run_maintenance(fake, UNDO), EXIT_FAILED);
  EXPECT_NE(fake.fake_console().err.find("another run of TALMERUNE is at work"),
            std::string::npos);
  EXPECT_TRUE(snapshot(fake) == left);
}

}  // namespace

namespace {

// The record of the undo goes on the disk before the undo's first rename:
// when it cannot be written, nothing is changed (status 1); when it cannot
// be put in place after the swap back, the undo says so with status 255.
TEST(UndoRun, ARecordThatCannotBeWrittenIsTold) {
  for (const bool at_the_end : {false, true}) {
    SCOPED_TRACE(at_the_end ? "put in place" : "written");
    FakePlatform fake;
    add_sample_bbs(fake, 30);
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    const auto after_run = snapshot(fake);
    if (at_the_end) {
      FakePlatform probe;
      add_sample_bbs(probe, 30);
      ASSERT_EQ(run_maintenance(probe, FULL_RUN), EXIT_DONE);
      const long start = probe.calls();
      ASSERT_EQ(run_maintenance(probe, UNDO), EXIT_DONE);
      const long at =
                      [&] {
                        for (std::size_t i = static_cast<std::size_t>(start);
                             i < probe.call_log().size(); ++i)
                          if (probe.call_log()[i] == "replace MAINT.UN$ MAINT.UND")
                            return static_cast<long>(i) + 1;
                        return 0L;
                      }();
      ASSERT_GT(at, 0);
      fake.fail_call(at);
    } else {
      fake.fail_open("MAINT.UN$", "No space left on device");
    }
    const int status = run_maintenance(fake, UNDO);
    const std::string& err = fake.fake_console().err;
    EXPECT_NE(err.find("MAINT.UN"), std::string::npos) << err;
    if (!at_the_end) {
      EXPECT_EQ(status, EXIT_FAILED);
      EXPECT_NE(err.find("Nothing was changed."), std::string::npos) << err;
      EXPECT_TRUE(snapshot(fake) == after_run);
      continue;
    }
    EXPECT_EQ(status, EXIT_NOT_ROTATED);
    EXPECT_NE(err.find("a later --undo will refuse"), std::string::npos) << err;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(fake.contents(BBS_FILES[i]), after_run.at(BAK_FILES[i])) << BBS_FILES[i];
    EXPECT_FALSE(fake.exists("MAINT.JNL"));
  }
}

// Every fallible call of an undo made to fail, then the power cut: the
// BBS's three files are one whole version, or the journal heals them.
TEST(UndoRun, EveryFailingCallThenAPowerCutLeavesOneWholeVersion) {
  FakePlatform clean;
  add_sample_bbs(clean, 30);
  ASSERT_EQ(run_maintenance(clean, FULL_RUN), EXIT_DONE);
  std::string run_made[3], run_had[3];
  for (int i = 0; i < 3; ++i) {
    run_made[i] = clean.contents(BBS_FILES[i]);
    run_had[i] = clean.contents(BAK_FILES[i]);
  }
  const long start = clean.calls();
  ASSERT_EQ(run_maintenance(clean, UNDO), EXIT_DONE);
  const long calls = clean.calls() - start;
  for (long k = 1; k <= calls; ++k) {
    SCOPED_TRACE("call " + clean.call_log()[start + k - 1] + " fails");
    FakePlatform fake;
    add_sample_bbs(fake, 30);
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    fake.fail_call(fake.calls() + k);
    const int status = run_maintenance(fake, UNDO);
    EXPECT_TRUE(fake.violations().empty());
    fake.power_cut();
    if (fake.exists("MAINT.JNL")) {
      EXPECT_EQ(run_maintenance(fake, {"talmerune", "--finish-swap"}), EXIT_DONE)
          << fake.fake_console().err;
    }
    bool undone = true, as_run_left = true;
    for (int i = 0; i < 3; ++i) {
      undone = undone && fake.exists(BBS_FILES[i]) && fake.contents(BBS_FILES[i]) == run_had[i];
      as_run_left = as_run_left && fake.exists(BBS_FILES[i]) &&
                    fake.contents(BBS_FILES[i]) == run_made[i];
    }
    EXPECT_TRUE(undone || as_run_left) << "out of step";
    if (status == EXIT_DONE) {
      EXPECT_TRUE(undone) << "an undo that said done did not hold";
    }
  }
}

}  // namespace
