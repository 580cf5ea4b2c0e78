// Every fallible call of a maintenance run, made to fail in turn. A sysop's
// user base is often the only copy, so whatever call fails, the run must
// either finish the swap of all three files or leave the BBS's three files
// exactly as they were, and its exit status must say that something went
// wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "testing/sample_bbs.h"
#include "testing/fake_platform.h"

using namespace test_bbs;

namespace {

struct Scenario {
  const char* what;
  int users;
  std::vector<std::string> words;
  bool stale_temp;  // a MAINT.TMP left from an earlier run
};

const Scenario SCENARIOS[] = {
    {"an empty user base", 0, {"talmerune", "Ram3"}, false},
    {"three users, no log", 3, {"talmerune", "Ram3"}, false},
    {"1500 users, every report, several blocks a file", 1500, FULL_RUN, false},
    {"a MAINT.TMP left from an earlier run", 40, FULL_RUN, true},
};

const char* const STALE_TEMP = "previous USERS.BBS of a swap cut short";

void set_up(FakePlatform& fake, const Scenario& s) {
  add_sample_bbs(fake, s.users);
  if (s.stale_temp) fake.add_file(TEMP, STALE_TEMP);
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A failed close of a file the run only read loses nothing: every byte the
// run needed from it has already been read and checked.
bool harmless(const std::string& call) {
  return call == "close USERS.BBS" || call == "close LASTREAD.BBS" ||
         call == "close COMBINED.BBS" || call == "close CONFIG.BBS";
}

// What a fault-free run of the scenario did and left.
struct CleanRun {
  int status = 0;
  std::vector<std::string> calls;
  std::string err;
  std::map<std::string, std::string> before;  // every file before the run
  std::map<std::string, std::string> after;   // every file after it
};

CleanRun clean_run(const Scenario& s) {
  FakePlatform fake;
  set_up(fake, s);
  CleanRun clean;
  clean.before = snapshot(fake);
  clean.status = run_maintenance(fake, s.words);
  clean.calls = fake.call_log();
  clean.err = fake.fake_console().err;
  clean.after = snapshot(fake);
  return clean;
}

// The version of each BBS file the run writes: what a completed swap puts
// in X.BBS (when the swap is blocked, it is left in X.BAK).
std::optional<std::string> rewritten(const CleanRun& clean, int pair, bool stale_temp) {
  return in(clean.after, stale_temp ? BAK_FILES[pair] : BBS_FILES[pair]);
}

}  // namespace

// The fault-free runs the enumeration starts from: they must do what they
// claim, and the big one must write every file of the run in several
// blocks, so that failing "the n-th write" means something.
TEST(MaintenanceRunFaults, CleanRunsAreTheBaseline) {
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.what);
    CleanRun clean = clean_run(s);
    // A MAINT.TMP in the way stops the run before it touches a file.
    EXPECT_EQ(clean.status, s.stale_temp ? EXIT_FAILED : EXIT_DONE);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(in(clean.after, s.stale_temp ? BBS_FILES[i] : BAK_FILES[i]),
                in(clean.before, BBS_FILES[i]));
    }
    if (s.users == 1500) {
      // Users were dropped, so the rewritten files are shorter.
      EXPECT_LT(clean.after["USERS.BBS"].size(), clean.before["USERS.BBS"].size());
      for (const char* written : {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK",
                                  "BULL/talmer.as$", "BULL/talmer.an$", "RATIO.LO$"}) {
        int writes = 0;
        for (const std::string& call : clean.calls) writes += call == std::string("write ") + written;
        EXPECT_GE(writes, 2) << written;
      }
    }
  }
}

// The promise, checked at every fallible call of every scenario and for
// every way the call can fail: an error, and for a write also a block cut
// short after half of it.
TEST(MaintenanceRunFaults, EveryFailingCallLeavesTheUserBaseWholeAndIsReported) {
  long total_points = 0;
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.what);
    const CleanRun clean = clean_run(s);
    const long calls = static_cast<long>(clean.calls.size());
    ASSERT_GT(calls, 0);
    long points = 0, short_writes = 0;

    for (long k = 1; k <= calls; ++k) {
      const std::string& call = clean.calls[k - 1];
      std::vector<FakePlatform::Failure> kinds = {FakePlatform::Failure::error};
      if (starts_with(call, "write ")) kinds.push_back(FakePlatform::Failure::short_write);

      for (FakePlatform::Failure kind : kinds) {
        const bool cut_short = kind == FakePlatform::Failure::short_write;
        SCOPED_TRACE("call " + std::to_string(k) + " \"" + call + "\"" +
                     (cut_short ? " cut short" : " fails"));
        ++points;
        short_writes += cut_short;
        FakePlatform fake;
        set_up(fake, s);
        fake.fail_call(k, kind);
        const int status = run_maintenance(fake, s.words);

        // The failure hit the call it was aimed at.
        ASSERT_GE(static_cast<long>(fake.call_log().size()), k);
        ASSERT_EQ(fake.call_log()[k - 1], call);
        EXPECT_TRUE(fake.violations().empty());
        EXPECT_TRUE(fake.open_files().empty());

        // Either every pair was swapped or every BBS file is as it was,
        // and a MAINT.TMP from before is never touched.
        bool swapped = true, untouched = true;
        for (int i = 0; i < 3; ++i) {
          std::optional<std::string> bbs, bak;
          if (fake.exists(BBS_FILES[i])) bbs = fake.contents(BBS_FILES[i]);
          if (fake.exists(BAK_FILES[i])) bak = fake.contents(BAK_FILES[i]);
          swapped = swapped && bbs == rewritten(clean, i, s.stale_temp) &&
                    bak == in(clean.before, BBS_FILES[i]);
          untouched = untouched && bbs == in(clean.before, BBS_FILES[i]);
        }
        std::optional<std::string> temp;
        if (fake.exists(TEMP)) temp = fake.contents(TEMP);
        EXPECT_EQ(temp, in(clean.before, TEMP));
        EXPECT_TRUE(swapped || untouched)
            << "out of step after the run:\n" << fake.fake_console().err;
        if (s.stale_temp) {
          EXPECT_TRUE(untouched);
        }

        if (harmless(call)) {
          EXPECT_EQ(status, clean.status);
          EXPECT_EQ(fake.fake_console().err, clean.err);
          continue;
        }
        // Anything else that fails shows in the exit status and is told
        // on the error stream.
        EXPECT_NE(status, EXIT_DONE);
        EXPECT_NE(fake.fake_console().err, clean.err);
        EXPECT_NE(fake.fake_console().err.find("\nUnable to "), std::string::npos)
            << fake.fake_console().err;
        bool renamed = false;
        for (const std::string& c : fake.call_log()) renamed = renamed || starts_with(c, "rename ");
        if (status == EXIT_FAILED) {
          EXPECT_TRUE(untouched);
          EXPECT_FALSE(renamed);
        } else {
          EXPECT_EQ(status, EXIT_NOT_ROTATED);
        }
        // A swap that was put back leaves the rewritten files where a
        // second try will find them.
        if (status == EXIT_NOT_ROTATED && untouched) {
          for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fake.contents(BAK_FILES[i]), rewritten(clean, i, s.stale_temp))
                << BAK_FILES[i];
        }
      }
    }
    std::printf("[ faults   ] %s: %ld fallible calls, %ld failure points (%ld errors, %ld "
                "writes cut short)\n",
                s.what, calls, points, points - short_writes, short_writes);
    total_points += points;
  }
  std::printf("[ faults   ] %ld failure points in all\n", total_points);
}

namespace {

// The number of the first call named `call` in a clean run of `s`.
long number_of(const Scenario& s, const std::string& call) {
  const CleanRun clean = clean_run(s);
  for (std::size_t i = 0; i < clean.calls.size(); ++i)
    if (clean.calls[i] == call) return static_cast<long>(i) + 1;
  ADD_FAILURE() << "no call " << call;
  return 0;
}

const Scenario& three_users() { return SCENARIOS[1]; }

}  // namespace

// One rename fails in the middle of the swap: the pairs already swapped are
// swapped back, and the sysop reads where everything is.
TEST(MaintenanceRunFaults, AFailedSwapIsPutBackAndToldInFull) {
  const CleanRun clean = clean_run(three_users());
  FakePlatform fake;
  set_up(fake, three_users());
  fake.fail_call(number_of(three_users(), "rename LASTREAD.BAK LASTREAD.BBS"));
  EXPECT_EQ(run_maintenance(fake, three_users().words), EXIT_NOT_ROTATED);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(fake.contents(BBS_FILES[i]) == *in(clean.before, BBS_FILES[i])) << i;
    EXPECT_TRUE(fake.contents(BAK_FILES[i]) == *in(clean.after, BBS_FILES[i])) << i;
  }
  EXPECT_FALSE(fake.exists(TEMP));
  EXPECT_EQ(fake.fake_console().err,
            "\nUnable to swap LASTREAD.BBS and LASTREAD.BAK: rename LASTREAD.BAK to LASTREAD.BBS "
            "failed (Input/output error); rename MAINT.TMP to LASTREAD.BAK failed (File "
            "exists).\nThe BBS's previous LASTREAD.BBS is now LASTREAD.BBS, the rewritten one "
            "LASTREAD.BAK. It is put back as it was.\n"
            "\nUnable to swap COMBINED.BBS and COMBINED.BAK: rename COMBINED.BBS to MAINT.TMP "
            "failed (File exists); rename COMBINED.BAK to COMBINED.BBS failed (File exists); "
            "rename MAINT.TMP to COMBINED.BAK failed (File exists).\nThe BBS's previous "
            "COMBINED.BBS is now COMBINED.BBS, the rewritten one COMBINED.BAK. Nothing changed "
            "for this file.\n"
            "\nThe swaps that went through are undone: the BBS's files are as they were, and "
            "the rewritten ones are still the .BAK files.\n");
}

// A file another program holds open (on Windows, the BBS in its emulator
// or a virus scanner) cannot be renamed: seen before the first rename, it
// stops the swap with nothing renamed, whichever of the six names it is.
TEST(MaintenanceRunFaults, AHeldFileStopsTheSwapBeforeItsFirstRename) {
  const CleanRun clean = clean_run(three_users());
  for (const char* held : {"USERS.BBS", "COMBINED.BBS", "LASTREAD.BAK"}) {
    SCOPED_TRACE(held);
    FakePlatform fake;
    set_up(fake, three_users());
    fake.hold(held, "The process cannot access the file");
    EXPECT_EQ(run_maintenance(fake, three_users().words), EXIT_NOT_ROTATED);
    for (const std::string& call : fake.call_log())
      EXPECT_FALSE(starts_with(call, "rename ")) << call;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(fake.contents(BBS_FILES[i]) == *in(clean.before, BBS_FILES[i])) << i;
      EXPECT_TRUE(fake.contents(BAK_FILES[i]) == *in(clean.after, BBS_FILES[i])) << i;
    }
    EXPECT_FALSE(fake.exists(TEMP));
    EXPECT_EQ(fake.fake_console().err,
              std::string("\nUnable to swap the user files: ") + held +
                  " cannot be renamed now (The process cannot access the file); another "
                  "program may have it open.\nNothing is renamed: every file keeps its name. "
                  "Close the program that holds it, then run again.\n");
  }
}

// A second failure while putting back: the files stay out of step, the run
// says so, and the next run tells the renames that set them right.
TEST(MaintenanceRunFaults, ASecondFailureWhilePuttingBackIsToldAndTheNextRunShowsTheWayBack) {
  const CleanRun clean = clean_run(three_users());
  FakePlatform fake;
  set_up(fake, three_users());
  const long swap = number_of(three_users(), "rename LASTREAD.BAK LASTREAD.BBS");
  // The renames after the failing one: MAINT.TMP to LASTREAD.BAK, the three
  // of COMBINED.BBS, then the first of the putting back.
  fake.fail_call(swap);
  fake.fail_call(swap + 5);
  EXPECT_EQ(run_maintenance(fake, three_users().words), EXIT_NOT_ROTATED);
  EXPECT_EQ(fake.call_log()[swap + 4], "rename MAINT.TMP LASTREAD.BBS");
  const std::string& err = fake.fake_console().err;
  EXPECT_NE(err.find("Unable to swap LASTREAD.BBS and LASTREAD.BAK: rename LASTREAD.BAK to "
                     "LASTREAD.BBS failed (Input/output error); rename MAINT.TMP to "
                     "LASTREAD.BAK failed (File exists); putting it back, rename MAINT.TMP to "
                     "LASTREAD.BBS failed (Input/output error).\nThe BBS's previous "
                     "LASTREAD.BBS is now MAINT.TMP, the rewritten one LASTREAD.BAK."),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Unable to swap USERS.BBS and USERS.BAK: putting it back, rename "
                     "USERS.BAK to MAINT.TMP failed (File exists).\nThe BBS's previous USERS.BBS "
                     "is now USERS.BAK, the rewritten one USERS.BBS. This file is swapped.\n"),
            std::string::npos)
      << err;
  const std::string out_of_step =
      "\nUSERS.BBS, LASTREAD.BBS and COMBINED.BBS are out of step: rename them as told above "
      "before the BBS takes callers again.\n";
  ASSERT_GE(err.size(), out_of_step.size());
  EXPECT_EQ(err.substr(err.size() - out_of_step.size()), out_of_step);

  // The next run changes nothing and tells the way back; made by hand, it
  // gives the BBS its files as they were.
  fake.fake_console().err.clear();
  EXPECT_EQ(run_maintenance(fake, three_users().words), EXIT_FAILED);
  const std::string report = fake.fake_console().err;
  EXPECT_NE(report.find("\nTo go back to the files as they were before that run: rename "
                        "MAINT.TMP to LASTREAD.BBS; swap USERS.BBS and USERS.BAK back (rename "
                        "USERS.BBS to MAINT.TMP, USERS.BAK to USERS.BBS, then MAINT.TMP to "
                        "USERS.BAK)."),
            std::string::npos)
      << report;
  std::string error;
  ASSERT_TRUE(fake.rename_noreplace("MAINT.TMP", "LASTREAD.BBS", &error));
  ASSERT_TRUE(fake.rename_noreplace("USERS.BBS", "MAINT.TMP", &error));
  ASSERT_TRUE(fake.rename_noreplace("USERS.BAK", "USERS.BBS", &error));
  ASSERT_TRUE(fake.rename_noreplace("MAINT.TMP", "USERS.BAK", &error));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(fake.contents(BBS_FILES[i]) == *in(clean.before, BBS_FILES[i])) << i;
}
