// The process dying in the middle of the swap (a power failure, a killed
// run): at every gap between two renames, and between two pairs, what is on
// the disk, what the next run says and does, and whether the renames it
// tells the sysop to make really put the BBS's files back, or finish the
// swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "driver/interrupted_rotation.h"
#include "driver/maintenance_run.h"
#include "driver/test_bbs.h"
#include "platform/fake_platform.h"

using namespace test_bbs;

namespace {

// 60 users, some of them dropped, so the rewritten files are shorter and a
// BBS file of one version cannot pass for the other.
constexpr int USERS = 60;

struct Versions {
  std::string previous[3];
  std::string rewritten[3];
};

// The fallible calls of a clean run, and the two versions of each file.
struct CleanRun {
  std::vector<std::string> calls;
  Versions versions;
};

CleanRun clean_run() {
  FakePlatform fake;
  add_sample_bbs(fake, USERS);
  CleanRun clean;
  for (int i = 0; i < 3; ++i) clean.versions.previous[i] = fake.contents(BBS_FILES[i]);
  EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  clean.calls = fake.call_log();
  for (int i = 0; i < 3; ++i) clean.versions.rewritten[i] = fake.contents(BBS_FILES[i]);
  return clean;
}

/// The number of the call that is the n-th rename of the run (from 1), or
/// with n = 10 the directory sync after the last one.
long call_number(const CleanRun& clean, int n) {
  int seen = 0;
  for (std::size_t i = 0; i < clean.calls.size(); ++i) {
    const std::string& call = clean.calls[i];
    if (call.rfind("rename ", 0) == 0 || call.rfind("sync directory", 0) == 0)
      if (++seen == n) return static_cast<long>(i) + 1;
  }
  ADD_FAILURE() << "no rename " << n;
  return 0;
}

std::optional<std::string> at(const FakePlatform& fake, const std::string& name) {
  if (!fake.exists(name)) return std::nullopt;
  return fake.contents(name);
}

/// What `code` stands for in the tables below: P previous, R rewritten,
/// - no file.
std::optional<std::string> version(const Versions& v, int pair, char code) {
  if (code == 'P') return v.previous[pair];
  if (code == 'R') return v.rewritten[pair];
  return std::nullopt;
}

/// Runs the maintenance run on `fake` until it stops just before call `n`.
void crash_before(FakePlatform& fake, long n) {
  add_sample_bbs(fake, USERS);
  fake.stop_at_call(n);
  EXPECT_THROW(run_maintenance(fake, FULL_RUN), ProcessStopped);
  fake.stop_at_call(0);
}

/// The renames a report line asks for, in its order: "rename A to B, then
/// C to D" and "swap X and Y back (rename X to MAINT.TMP, ...)" alike.
std::vector<std::pair<std::string, std::string>> renames_in(const std::string& report,
                                                            const std::string& line_start) {
  std::vector<std::pair<std::string, std::string>> renames;
  auto begin = report.find(line_start);
  if (begin == std::string::npos) return renames;
  const std::string line = report.substr(begin, report.find('\n', begin + 1) - begin);
  static const std::regex rename("([A-Z]+\\.[A-Z]+) to ([A-Z]+\\.[A-Z]+)");
  for (std::sregex_iterator it(line.begin(), line.end(), rename), end; it != end; ++it)
    renames.emplace_back((*it)[1], (*it)[2]);
  return renames;
}

const char* const GO_BACK = "\nTo go back to the files as they were before that run: ";
const char* const FINISH = "\nTo finish its swap instead: ";

}  // namespace

// Each gap of the swap: the files as the stop leaves them (USERS, LASTREAD,
// COMBINED as X.BBS/X.BAK, and whose previous file MAINT.TMP holds), then
// what the next run does.
TEST(RotationCrash, EveryGapBetweenRenamesKeepsBothVersionsAndTheNextRunSaysWhere) {
  const CleanRun clean = clean_run();
  const Versions& v = clean.versions;
  enum Next { runs_through, open_failure, stops };
  struct Case {
    int before;            // stopped just before this rename (10: the directory sync)
    const char* pairs[3];  // X.BBS and X.BAK of each pair
    int temp_holds;        // the pair whose previous file is MAINT.TMP, or -1
    Next next;
    std::vector<std::string> told;  // what the next run's report must say
  } cases[] = {
      {1, {"PR", "PR", "PR"}, -1, runs_through, {}},
      {2, {"-R", "PR", "PR"}, 0, open_failure,
       {"\nMAINT.TMP is left from an interrupted run",
        "\nUSERS.BBS is missing: MAINT.TMP holds the previous USERS.BBS and USERS.BAK the "
        "rewritten one.",
        "\nTo go back to the files as they were before that run: rename MAINT.TMP to "
        "USERS.BBS.",
        "\nTo finish its swap instead: rename USERS.BAK to USERS.BBS, then MAINT.TMP to "
        "USERS.BAK; swap LASTREAD.BBS and LASTREAD.BAK (rename LASTREAD.BBS to MAINT.TMP, "
        "LASTREAD.BAK to LASTREAD.BBS, then MAINT.TMP to LASTREAD.BAK); swap COMBINED.BBS and "
        "COMBINED.BAK (rename COMBINED.BBS to MAINT.TMP, COMBINED.BAK to COMBINED.BBS, then "
        "MAINT.TMP to COMBINED.BAK)."}},
      {3, {"R-", "PR", "PR"}, 0, stops,
       {"\nUSERS.BAK is missing: USERS.BBS holds the rewritten file and MAINT.TMP the previous "
        "one.",
        "\nTo go back to the files as they were before that run: rename USERS.BBS to "
        "USERS.BAK, then MAINT.TMP to USERS.BBS."}},
      {4, {"RP", "PR", "PR"}, -1, stops,
       {"\nUSERS.BBS holds 47 records and LASTREAD.BBS 60: the swap was cut short between "
        "them, so the BBS's files are out of step.",
        "\nTo go back to the files as they were before that run: swap USERS.BBS and USERS.BAK "
        "back (rename USERS.BBS to MAINT.TMP, USERS.BAK to USERS.BBS, then MAINT.TMP to "
        "USERS.BAK)."}},
      {5, {"RP", "-R", "PR"}, 1, stops,
       {"\nLASTREAD.BBS is missing: MAINT.TMP holds the previous LASTREAD.BBS and LASTREAD.BAK "
        "the rewritten one.",
        "\nUSERS.BBS holds 47 records and COMBINED.BBS 60"}},
      {6, {"RP", "R-", "PR"}, 1, stops,
       {"\nLASTREAD.BAK is missing: LASTREAD.BBS holds the rewritten file and MAINT.TMP the "
        "previous one."}},
      {7, {"RP", "RP", "PR"}, -1, stops,
       {"\nUSERS.BBS holds 47 records and COMBINED.BBS 60: the swap was cut short between "
        "them, so the BBS's files are out of step.",
        "\nTo finish its swap instead: swap COMBINED.BBS and COMBINED.BAK (rename COMBINED.BBS "
        "to MAINT.TMP, COMBINED.BAK to COMBINED.BBS, then MAINT.TMP to COMBINED.BAK)."}},
      {8, {"RP", "RP", "-R"}, 2, stops,
       {"\nCOMBINED.BBS is missing: MAINT.TMP holds the previous COMBINED.BBS and COMBINED.BAK "
        "the rewritten one."}},
      {9, {"RP", "RP", "R-"}, 2, stops,
       {"\nTo finish its swap instead: rename MAINT.TMP to COMBINED.BAK."}},
      {10, {"RP", "RP", "RP"}, -1, runs_through, {}},
  };
  const std::string NOTHING_CHANGED =
      "\nNothing is changed by this run while the swap is cut short: rename the files as "
      "told, then run again.\n";

  for (const Case& c : cases) {
    SCOPED_TRACE("stopped before rename " + std::to_string(c.before));
    FakePlatform fake;
    crash_before(fake, call_number(clean, c.before));

    // What the stop left: both versions of every file are still there.
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(BBS_FILES[i]);
      EXPECT_TRUE(at(fake, BBS_FILES[i]) == version(v, i, c.pairs[i][0])) << c.pairs[i];
      EXPECT_TRUE(at(fake, BAK_FILES[i]) == version(v, i, c.pairs[i][1])) << c.pairs[i];
      std::vector<std::string> held;
      for (const char* name : {BBS_FILES[i], BAK_FILES[i], TEMP})
        if (fake.exists(name)) held.push_back(fake.contents(name));
      EXPECT_NE(std::find(held.begin(), held.end(), v.previous[i]), held.end());
      EXPECT_NE(std::find(held.begin(), held.end(), v.rewritten[i]), held.end());
    }
    EXPECT_TRUE(at(fake, TEMP) == (c.temp_holds < 0 ? std::nullopt
                                                     : std::optional(v.previous[c.temp_holds])));

    // The next run, as a nightly batch would start it.
    const auto left = snapshot(fake);
    const long calls_before = fake.calls();
    const int status = run_maintenance(fake, FULL_RUN);
    const std::string& err = fake.fake_console().err;
    for (const std::string& text : c.told) EXPECT_NE(err.find(text), std::string::npos) << err;
    switch (c.next) {
      case runs_through:
        EXPECT_EQ(status, EXIT_DONE);
        EXPECT_EQ(err, "");
        for (int i = 0; i < 3; ++i)
          EXPECT_TRUE(fake.contents(BAK_FILES[i]) == *version(v, i, c.pairs[i][0])) << i;
        break;
      case open_failure:
        EXPECT_EQ(status, EXIT_FAILED);
        EXPECT_EQ(err.substr(err.size() - 53),
                  "\nUnable to open USERS.BBS: No such file or directory\n");
        EXPECT_TRUE(snapshot(fake) == left) << "files changed";
        break;
      case stops:
        // Told before anything is touched: not one call of the platform.
        EXPECT_EQ(status, EXIT_FAILED);
        EXPECT_EQ(fake.calls(), calls_before);
        EXPECT_TRUE(snapshot(fake) == left) << "files changed";
        ASSERT_GE(err.size(), NOTHING_CHANGED.size());
        EXPECT_EQ(err.substr(err.size() - NOTHING_CHANGED.size()), NOTHING_CHANGED);
        break;
    }
    if (c.next == runs_through) continue;

    // The renames the report tells, made by hand: going back leaves the
    // BBS's files as they were, finishing leaves them swapped.
    for (const char* line : {GO_BACK, FINISH}) {
      SCOPED_TRACE(line);
      FakePlatform sysop;
      crash_before(sysop, call_number(clean, c.before));
      const auto renames = renames_in(err, line);
      EXPECT_FALSE(renames.empty()) << err;
      for (const auto& [from, to] : renames) {
        std::string error;
        EXPECT_TRUE(sysop.rename_noreplace(from, to, &error)) << from << " to " << to;
      }
      const bool back = line == GO_BACK;
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(at(sysop, BBS_FILES[i]) == (back ? v.previous[i] : v.rewritten[i])) << i;
        EXPECT_TRUE(at(sysop, BAK_FILES[i]) == (back ? v.rewritten[i] : v.previous[i])) << i;
      }
      EXPECT_FALSE(sysop.exists(TEMP));
      // And the BBS is fit for the next run again.
      sysop.fake_console().err.clear();
      EXPECT_EQ(run_maintenance(sysop, FULL_RUN), EXIT_DONE);
      EXPECT_EQ(sysop.fake_console().err, "");
    }
  }
}

// Anywhere before the first rename, a stop leaves every BBS file as it was:
// the run writes only the .BAK files, the bulletins and the log.
TEST(RotationCrash, StopAnywhereBeforeTheSwapLeavesTheBbsFilesAsTheyWere) {
  const CleanRun clean = clean_run();
  const long first_rename = call_number(clean, 1);
  for (long n = 1; n <= first_rename; ++n) {
    SCOPED_TRACE("stopped before \"" + clean.calls[n - 1] + "\"");
    FakePlatform fake;
    crash_before(fake, n);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(at(fake, BBS_FILES[i]) == clean.versions.previous[i]) << BBS_FILES[i];
    EXPECT_FALSE(fake.exists(TEMP));
    EXPECT_TRUE(fake.violations().empty());
    EXPECT_EQ(interrupted_rotation_report(fake), "");
  }
}

// A rename that fails makes the run put back the swaps that went through;
// a stop in the middle of that is one more cut swap, and the next run's
// report still tells the way back and the way forward.
TEST(RotationCrash, StopWhilePuttingBackAFailedSwap) {
  const CleanRun clean = clean_run();
  const Versions& v = clean.versions;
  long cases = 0;
  for (int failing = 1; failing <= 9; ++failing) {
    const long fail_at = call_number(clean, failing);
    // How many renames the run makes with that failure, putting back included.
    FakePlatform probe;
    add_sample_bbs(probe, USERS);
    probe.fail_call(fail_at);
    ASSERT_EQ(run_maintenance(probe, FULL_RUN), EXIT_NOT_ROTATED);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(probe.contents(BBS_FILES[i]) == v.previous[i]);
    const long last = probe.calls();

    for (long stop = fail_at + 1; stop < last; ++stop) {
      SCOPED_TRACE("rename " + std::to_string(failing) + " fails, stopped before \"" +
                   probe.call_log()[stop - 1] + "\"");
      ++cases;
      FakePlatform fake;
      add_sample_bbs(fake, USERS);
      fake.fail_call(fail_at);
      fake.stop_at_call(stop);
      EXPECT_THROW(run_maintenance(fake, FULL_RUN), ProcessStopped);
      fake.stop_at_call(0);
      for (int i = 0; i < 3; ++i) {
        std::vector<std::string> held;
        for (const char* name : {BBS_FILES[i], BAK_FILES[i], TEMP})
          if (fake.exists(name)) held.push_back(fake.contents(name));
        EXPECT_NE(std::find(held.begin(), held.end(), v.previous[i]), held.end()) << i;
        EXPECT_NE(std::find(held.begin(), held.end(), v.rewritten[i]), held.end()) << i;
      }
      const auto left = snapshot(fake);
      bool as_before = !fake.exists(TEMP);
      for (int i = 0; i < 3; ++i)
        as_before = as_before && at(fake, BBS_FILES[i]) == v.previous[i] &&
                    at(fake, BAK_FILES[i]) == v.rewritten[i];
      const int status = run_maintenance(fake, FULL_RUN);
      const std::string err = fake.fake_console().err;
      if (as_before) {
        // Nothing of the swap was left in effect: the next run is an
        // ordinary one.
        EXPECT_EQ(status, EXIT_DONE);
        EXPECT_EQ(err, "");
        continue;
      }
      EXPECT_EQ(status, EXIT_FAILED) << err;
      EXPECT_TRUE(snapshot(fake) == left) << "files changed";
      const auto back = renames_in(err, GO_BACK);
      EXPECT_FALSE(back.empty()) << err;
      for (const auto& [from, to] : back) {
        std::string error;
        EXPECT_TRUE(fake.rename_noreplace(from, to, &error)) << from << " to " << to << err;
      }
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(at(fake, BBS_FILES[i]) == v.previous[i]) << BBS_FILES[i] << err;
      EXPECT_FALSE(fake.exists(TEMP));
    }
  }
  EXPECT_GT(cases, 0);
}
