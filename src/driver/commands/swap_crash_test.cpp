// Every command that renames the BBS's files, stopped at every one of its
// fallible calls (a killed process), and again with the power going out
// there (the disk keeps only what was synced): the run, a second run over
// the first one's backups, the undo, both repair words, and each repair cut
// short in turn. After every cut the BBS's three files are one whole
// version, or the journal is there, and then --go-back and, separately,
// --finish-swap each bring them to one whole version: the one before the
// command and the one after it. A command that said it was done has made
// its swap for good.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

constexpr int USERS = 60;

const std::vector<std::string> GO_BACK = {"talmerune", "--go-back"};
const std::vector<std::string> FINISH = {"talmerune", "--finish-swap"};
const std::vector<std::string> UNDO = {"talmerune", "--undo"};

struct Versions {
  std::string before[3];
  std::string after[3];
  /// The reports and the record a clean command leaves.
  std::map<std::string, std::optional<std::string>> reports;
};

const char* const REPORTS[] = {"BULL/talmer.asc", "BULL/talmer.ans", "RATIO.LOG", "MAINT.UND"};

std::optional<char> whole_version(const FakePlatform& fake, const Versions& v) {
  return test_bbs::whole_version(fake, v.before, v.after);
}

/// A command on a BBS: how the directory comes to be as the command finds
/// it, and the command.
struct Scenario {
  const char* what;
  std::function<void(FakePlatform&)> put;
  std::vector<std::string> words;
  /// The command's versions are not the BBS's files before and after it,
  /// but those of the run whose cut it heals.
  bool heals_a_cut_run = false;
};

void first_night(FakePlatform& fake) { add_sample_bbs(fake, USERS); }

// Last night's run went through.
void after_one_run(FakePlatform& fake) {
  add_sample_bbs(fake, USERS);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  fake.fake_console() = FakeConsole{};
}

// And since then callers signed up, some of whom the next run drops.
void after_one_run_and_new_callers(FakePlatform& fake) {
  after_one_run(fake);
  std::string users = fake.contents("USERS.BBS");
  for (int i = USERS; i < USERS + 20; ++i) users += user_record(sample_user(i), 2000u + i);
  fake.add_file("USERS.BBS", users);
  fake.add_file("LASTREAD.BBS", fake.contents("LASTREAD.BBS") + random_bytes(20 * 400, 3));
  fake.add_file("COMBINED.BBS", fake.contents("COMBINED.BBS") + random_bytes(20 * 200, 4));
}

// And the night after, a run stored those backups as MAINT.OLD/20261220.001.
void after_two_runs(FakePlatform& fake) {
  fake.host_clock = LocalTime{2026, 12, 20, 0, 4, 30, 0};
  after_one_run_and_new_callers(fake);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
  fake.fake_console() = FakeConsole{};
}

std::vector<std::string> run_with(std::vector<std::string> more) {
  std::vector<std::string> words = FULL_RUN;
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

/// A run killed in the middle of its swap: LASTREAD.BBS already the
/// backup, its rewritten file not yet in its place.
void run_cut_mid_swap(FakePlatform& fake) {
  const long n = call_of(after_one_run_and_new_callers, "rename LASTREAD.BA$ LASTREAD.BBS");
  after_one_run_and_new_callers(fake);
  (void)cut(fake, FULL_RUN, n, false);
  ASSERT_TRUE(fake.exists("MAINT.JNL"));
}

const Scenario SCENARIOS[] = {
    {"the first run", first_night, FULL_RUN},
    {"a run over the backups of the last", after_one_run_and_new_callers, FULL_RUN},
    {"a run over the backups of the last, keeping none", after_one_run_and_new_callers,
     run_with({"--keep", "0"})},
    {"an undo", after_one_run, UNDO},
    {"a restore of a stored version", after_two_runs,
     {"talmerune", "--restore", "20261220.001"}},
    {"--go-back after a run cut mid-swap", run_cut_mid_swap, GO_BACK, true},
    {"--finish-swap after a run cut mid-swap", run_cut_mid_swap, FINISH, true},
};

/// The two versions of a scenario, from a clean command.
Versions versions_of(const Scenario& s) {
  Versions v;
  FakePlatform fake;
  if (s.heals_a_cut_run) {
    after_one_run_and_new_callers(fake);
    for (int i = 0; i < 3; ++i) v.before[i] = fake.contents(BBS_FILES[i]);
    FakePlatform done;
    after_one_run_and_new_callers(done);
    EXPECT_EQ(run_maintenance(done, FULL_RUN), EXIT_DONE);
    for (int i = 0; i < 3; ++i) v.after[i] = done.contents(BBS_FILES[i]);
    return v;
  }
  s.put(fake);
  for (int i = 0; i < 3; ++i) v.before[i] = fake.contents(BBS_FILES[i]);
  EXPECT_EQ(run_maintenance(fake, s.words), EXIT_DONE) << fake.fake_console().err;
  for (int i = 0; i < 3; ++i) v.after[i] = fake.contents(BBS_FILES[i]);
  for (const char* name : REPORTS) v.reports[name] = at(fake, name);
  return v;
}

/// The calls of a clean command of the scenario.
std::vector<std::string> calls_of(const Scenario& s) {
  FakePlatform fake;
  s.put(fake);
  const long start = fake.calls();
  (void)run_maintenance(fake, s.words);
  return {fake.call_log().begin() + start, fake.call_log().end()};
}

/// After a cut that left the journal: the next run refuses and changes
/// nothing, and each repair word gives one whole version, the one it
/// names. Then a cut of that repair, at every call, heals the same way.
void check_heals(const std::function<void(FakePlatform&)>& make_cut, const Versions& v,
                 bool sweep_the_repair) {
  {
    FakePlatform fake;
    make_cut(fake);
    const auto left = snapshot(fake);
    EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_FAILED);
    EXPECT_NE(fake.fake_console().err.find("--go-back"), std::string::npos);
    EXPECT_TRUE(snapshot(fake) == left) << "the run changed files after a cut";
  }
  for (const auto* word : {&GO_BACK, &FINISH}) {
    const bool back = word == &GO_BACK;
    SCOPED_TRACE((*word)[1]);
    FakePlatform fake;
    make_cut(fake);
    const long start = fake.calls();
    EXPECT_EQ(run_maintenance(fake, *word), EXIT_DONE) << fake.fake_console().err;
    EXPECT_EQ(whole_version(fake, v), back ? std::optional('B') : std::optional('A'));
    EXPECT_FALSE(fake.exists("MAINT.JNL"));
    EXPECT_FALSE(fake.exists("MAINT.TMP"));
    EXPECT_TRUE(fake.violations().empty());
    if (!sweep_the_repair) continue;
    // The repair itself cut at each of its calls, with and without power.
    const long calls = fake.calls() - start;
    for (long n = 1; n <= calls; ++n) {
      for (bool power : {false, true}) {
        SCOPED_TRACE("repair cut before its call " + std::to_string(n) +
                     (power ? ", power cut" : ""));
        auto cut_repair = [&](FakePlatform& f) {
          make_cut(f);
          (void)cut(f, *word, n, power);
        };
        FakePlatform probe;
        cut_repair(probe);
        if (!probe.exists("MAINT.JNL")) {
          EXPECT_TRUE(whole_version(probe, v)) << "out of step with no journal";
          continue;
        }
        check_heals(cut_repair, v, false);
      }
    }
  }
}

}  // namespace

TEST(SwapCrash, EveryCutOfEveryCommandHealsToOneWholeVersion) {
  long cuts = 0, journals = 0;
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.what);
    const Versions v = versions_of(s);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(v.before[i] != v.after[i]) << BBS_FILES[i];
    const std::vector<std::string> calls = calls_of(s);
    const long count = static_cast<long>(calls.size());
    for (long n = 1; n <= count + 1; ++n) {
      for (bool power : {false, true}) {
        const bool ended = n > count;
        SCOPED_TRACE((ended ? std::string("after the command") : "before \"" + calls[n - 1] + "\"") +
                     (power ? ", power cut" : ""));
        ++cuts;
        auto make_cut = [&](FakePlatform& fake) {
          s.put(fake);
          (void)cut(fake, s.words, ended ? 0 : n, power);
        };
        FakePlatform fake;
        s.put(fake);
        const std::optional<int> status = cut(fake, s.words, ended ? 0 : n, power);
        if (status == EXIT_DONE) {
          EXPECT_EQ(whole_version(fake, v), s.words == GO_BACK ? 'B' : 'A')
              << "a command that said done did not hold";
          // And so have its reports and its record, byte for byte.
          if (!s.heals_a_cut_run) {
            for (const char* name : REPORTS) {
              EXPECT_TRUE(at(fake, name) == v.reports.at(name)) << name << " did not hold";
            }
          }
        }
        EXPECT_TRUE(fake.violations().empty());
        if (!fake.exists("MAINT.JNL")) {
          EXPECT_TRUE(whole_version(fake, v)) << "out of step with no journal";
          continue;
        }
        ++journals;
        // The repair words' own cuts are swept from the cuts in the middle
        // of the swap of each command that puts drafts in place (a run, a
        // restore), where there is most to repair.
        const bool mid_swap = !s.heals_a_cut_run && s.words != UNDO && !power &&
                              calls[n - 1] == "rename LASTREAD.BA$ LASTREAD.BBS";
        check_heals(make_cut, v, mid_swap);
      }
    }
  }
  std::printf("[ crashes  ] %ld cuts, %ld of them left the journal\n", cuts, journals);
  EXPECT_GT(journals, 0);
}

// A run stopped anywhere before its journal, a kill or a power cut: every
// file the sysop had is as it was, and the next run leaves no draft of the
// stopped one behind.
TEST(SwapCrash, AStopBeforeTheJournalLeavesEveryFileAsItWas) {
  const Scenario& s = SCENARIOS[1];
  const std::vector<std::string> calls = calls_of(s);
  long journal_at = 0;
  for (std::size_t i = 0; i < calls.size() && !journal_at; ++i)
    if (calls[i] == "create MAINT.JN$") journal_at = static_cast<long>(i) + 1;
  ASSERT_GT(journal_at, 0);
  for (long n = 1; n <= journal_at; ++n) {
    for (bool power : {false, true}) {
      SCOPED_TRACE("before \"" + calls[n - 1] + "\"" + (power ? ", power cut" : ""));
      FakePlatform fake;
      s.put(fake);
      const auto had = snapshot(fake);
      (void)cut(fake, s.words, n, power);
      for (const auto& [name, bytes] : had)
        EXPECT_TRUE(at(fake, name) == bytes) << name << " changed";
      ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
      for (const char* draft : {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$", "BULL/talmer.as$",
                                "BULL/talmer.an$", "RATIO.LO$", "MAINT.UN$", "MAINT.JN$",
                                "MAINT.JNL"})
        EXPECT_FALSE(fake.exists(draft)) << draft;
    }
  }
}

// A Ctrl-C or a shutdown at any call of the run: during the pass it stops
// the run as any stop does, and says so; once the journal is written it
// waits until everything is in place. Either way the signal ends the
// process afterwards.
TEST(SwapCrash, AStopSignalAtAnyCallLeavesOneWholeVersion) {
  const Scenario& s = SCENARIOS[1];
  const Versions v = versions_of(s);
  const std::vector<std::string> calls = calls_of(s);
  bool stopped_cleanly = false, waited = false;
  for (long n = 1; n <= static_cast<long>(calls.size()); ++n) {
    SCOPED_TRACE("signal before \"" + calls[n - 1] + "\"");
    FakePlatform fake;
    s.put(fake);
    const auto had = snapshot(fake);
    fake.signal_at_call(fake.calls() + n);
    std::optional<int> status;
    try {
      status = run_maintenance(fake, s.words);
    } catch (const ProcessStopped&) {
      // Not yet held: the signal ends the process where it is, before
      // anything of the BBS's is touched.
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(at(fake, BBS_FILES[i]) == v.before[i]);
      continue;
    }
    EXPECT_TRUE(fake.ended_by_signal);
    EXPECT_FALSE(fake.exists("MAINT.JNL"));
    if (status == EXIT_DONE) {
      waited = true;
      EXPECT_EQ(whole_version(fake, v), 'A');
      EXPECT_NE(fake.fake_console().err.find("SIGTERM came during the swap"), std::string::npos)
          << fake.fake_console().err;
      continue;
    }
    stopped_cleanly = true;
    EXPECT_EQ(status, EXIT_FAILED);
    EXPECT_NE(fake.fake_console().err.find("SIGTERM came during the pass"), std::string::npos)
        << fake.fake_console().err;
    EXPECT_NE(fake.fake_console().err.find("nothing was changed"), std::string::npos);
    for (const auto& [name, bytes] : had)
      EXPECT_TRUE(at(fake, name) == bytes) << name << " changed";
    for (const char* draft : {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$", "MAINT.UN$"})
      EXPECT_FALSE(fake.exists(draft)) << draft;
  }
  EXPECT_TRUE(stopped_cleanly);
  EXPECT_TRUE(waited);
}

// A stop signal at any call of an undo or of a repair word: it never cuts
// the renames under the journal, and it ends the process once the files
// are whole.
TEST(SwapCrash, AStopSignalNeverCutsTheRenamesOfAnUndoOrARepair) {
  for (const Scenario& s : SCENARIOS) {
    if (s.words == FULL_RUN) continue;
    SCOPED_TRACE(s.what);
    const Versions v = versions_of(s);
    const std::vector<std::string> calls = calls_of(s);
    for (long n = 1; n <= static_cast<long>(calls.size()); ++n) {
      SCOPED_TRACE("signal before \"" + calls[n - 1] + "\"");
      FakePlatform fake;
      s.put(fake);
      const bool journal_before = fake.exists("MAINT.JNL");
      fake.signal_at_call(fake.calls() + n);
      try {
        (void)run_maintenance(fake, s.words);
      } catch (const ProcessStopped&) {
        // Not yet held: it came before the first rename.
        EXPECT_EQ(fake.exists("MAINT.JNL"), journal_before) << "a signal cut the renames";
        continue;
      }
      EXPECT_TRUE(fake.ended_by_signal);
      EXPECT_FALSE(fake.exists("MAINT.JNL"));
      EXPECT_TRUE(whole_version(fake, v));
    }
  }
}
