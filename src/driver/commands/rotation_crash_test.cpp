// The process dying in the middle of the swap (a power failure, a killed
// run): at every gap between two renames, and between two pairs, what is on
// the disk, what the next run says and does, and whether the renames it
// tells the sysop to make really put the BBS's files back, or finish the
// swap. Then the power going out at any call of the run, or after it, where
// the disk keeps only what the run synced.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "driver/swap/interrupted_rotation.h"
#include "driver/commands/maintenance_run.h"
#include "testing/sample_bbs.h"
#include "testing/fake_platform.h"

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

/// Makes the renames a report told, as the sysop would by hand; each must go
/// through. `report` is shown when one does not.
void make_renames(FakePlatform& fake,
                  const std::vector<std::pair<std::string, std::string>>& renames,
                  const std::string& report) {
  for (const auto& [from, to] : renames) {
    std::string error;
    EXPECT_TRUE(fake.rename_noreplace(from, to, &error)) << from << " to " << to << report;
  }
}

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
      {2, {"-R", "PR", "PR"}, 0, stops,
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
      "told (talmerune --go-back or --finish-swap makes the renames for you), then run again.\n";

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
        // Told before anything is touched: not one call of the platform
        // but the directory's lock.
        EXPECT_EQ(status, EXIT_FAILED);
        EXPECT_EQ(fake.calls(), calls_before + 1);
        EXPECT_EQ(fake.call_log().back(), "lock .");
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
      make_renames(sysop, renames, err);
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
    EXPECT_EQ(find_interrupted_rotation(fake).report, "");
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
      fake.fake_console().err.clear();  // what the stopped run had told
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
      make_renames(fake, back, err);
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(at(fake, BBS_FILES[i]) == v.previous[i]) << BBS_FILES[i] << err;
      EXPECT_FALSE(fake.exists(TEMP));
    }
  }
  EXPECT_GT(cases, 0);
}

namespace {

// The BBS as a night's run finds it.
struct Bbs {
  const char* what;
  void (*put)(FakePlatform& fake);
  std::vector<std::string> night = FULL_RUN;  // what the night's event runs
};

const Bbs BBSES[] = {
    {"a BBS never maintained before: no .BAK files yet",
     [](FakePlatform& fake) { add_sample_bbs(fake, USERS); }},
    // The .BAK files exist and are emptied by the run; three weeks on, more
    // users are dropped for not calling, so the two versions differ again.
    {"a BBS maintained three weeks before",
     [](FakePlatform& fake) {
       add_sample_bbs(fake, USERS);
       EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
       fake.clock = LocalTime{2027, 1, 14, 4, 3, 14, 15};
       fake.fake_console() = FakeConsole{};
     }},
    // A FAT drive cannot refuse to replace by itself: each rename is a look
    // at the target, then the rename, and a cut can fall between them.
    {"a file system without the non-replacing rename",
     [](FakePlatform& fake) {
       add_sample_bbs(fake, USERS);
       fake.without_noreplace_flag = true;
     }},
    // The morning after, the sysop undoes last night's run: its swap back
    // and its new MAINT.UND are cut as a run's are.
    {"an undo of the last run",
     [](FakePlatform& fake) {
       add_sample_bbs(fake, USERS);
       EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
       fake.fake_console() = FakeConsole{};
     },
     {"talmerune", "--undo"}},
};

/// Puts `bbs` in place, then makes its night's run, stopped just before the
/// run's own call `n` (counted from 1), or left to finish when `n` is 0;
/// then the power goes. Gives the run's exit status when it finished.
std::optional<int> cut_power(FakePlatform& fake, const Bbs& bbs, long n) {
  bbs.put(fake);
  std::optional<int> status;
  fake.stop_at_call(n == 0 ? 0 : fake.calls() + n);
  try {
    status = run_maintenance(fake, bbs.night);
  } catch (const ProcessStopped&) {
  }
  fake.stop_at_call(0);
  fake.power_cut();
  fake.fake_console() = FakeConsole{};
  return status;
}

/// 'P' when the BBS's three files are all whole and all the previous
/// version, 'R' when all the rewritten one; nothing when they are not in
/// step, or one is missing or neither version.
std::optional<char> bbs_files_version(const FakePlatform& fake, const Versions& v) {
  for (char code : {'P', 'R'}) {
    bool all = true;
    for (int i = 0; i < 3; ++i) all = all && at(fake, BBS_FILES[i]) == version(v, i, code);
    if (all) return code;
  }
  return std::nullopt;
}

}  // namespace

// The power going out at any point of the run, or after it: the files of
// the run are kept only as far as they were synced, and the renames only as
// far as the directory was. Either the BBS's three files come back whole
// and in step, of one version, or the next run says the swap was cut short
// and how to go back or finish it, and doing as it says puts them in step.
// A run that said it was done has made the swap for good.
TEST(RotationCrash, PowerCutAtAnyCallLeavesTheBbsFilesInStepOrTheNextRunSaysHow) {
  for (const Bbs& bbs : BBSES) {
    SCOPED_TRACE(bbs.what);
    // The clean run: its calls, and the two versions of each file.
    std::vector<std::string> calls;
    Versions v;
    {
      FakePlatform fake;
      bbs.put(fake);
      const long before = fake.calls();
      for (int i = 0; i < 3; ++i) v.previous[i] = fake.contents(BBS_FILES[i]);
      ASSERT_EQ(run_maintenance(fake, bbs.night), EXIT_DONE);
      calls.assign(fake.call_log().begin() + before, fake.call_log().end());
      for (int i = 0; i < 3; ++i) v.rewritten[i] = fake.contents(BBS_FILES[i]);
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(v.previous[i] != v.rewritten[i]) << BBS_FILES[i];
    }

    // Before each call of the clean run, then after its end.
    for (long n = 1; n <= static_cast<long>(calls.size()) + 1; ++n) {
      const bool after_the_run = n > static_cast<long>(calls.size());
      SCOPED_TRACE(after_the_run ? std::string("power cut after the run")
                                 : "power cut just before \"" + calls[n - 1] + "\"");
      FakePlatform fake;
      const std::optional<int> status = cut_power(fake, bbs, after_the_run ? 0 : n);
      EXPECT_EQ(status, after_the_run ? std::optional(EXIT_DONE) : std::nullopt);
      const std::optional<char> left = bbs_files_version(fake, v);
      if (status == EXIT_DONE) {
        // The run told the sysop the swap was made: it must hold.
        EXPECT_EQ(left, 'R');
      }
      if (left) continue;

      // Cut in the middle of the swap: the next run must see it, and each
      // way it tells must put the three files in step again.
      EXPECT_NE(run_maintenance(fake, FULL_RUN), EXIT_DONE);
      const std::string report = fake.fake_console().err;
      bool told = false;
      for (const char* line : {GO_BACK, FINISH}) {
        const auto renames = renames_in(report, line);
        if (renames.empty()) continue;
        told = true;
        SCOPED_TRACE(line);
        FakePlatform sysop;
        cut_power(sysop, bbs, after_the_run ? 0 : n);
        make_renames(sysop, renames, report);
        EXPECT_EQ(bbs_files_version(sysop, v), line == GO_BACK ? 'P' : 'R') << report;
      }
      EXPECT_TRUE(told) << "the next run tells no way to put the files in step: " << report;
    }
  }
}
