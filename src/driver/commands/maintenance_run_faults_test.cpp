// Every fallible call of a maintenance run, made to fail in turn. A sysop's
// user base is often the only copy, so whatever call fails, the run must
// either finish the swap of all three files or leave the BBS's three files
// exactly as they were, and its exit status must say that something went
// wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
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
  bool earlier_backups = false;  // the .BAK files of the night before
};

const Scenario SCENARIOS[] = {
    {"an empty user base", 0, {"talmerune", "Ram3"}, false},
    {"three users, no log", 3, {"talmerune", "Ram3"}, false},
    {"1500 users, every report, several blocks a file, backups of the night before", 1500,
     FULL_RUN, false, true},
    {"a MAINT.TMP left from an earlier run", 40, FULL_RUN, true},
};

const char* const STALE_TEMP = "previous USERS.BBS of a swap cut short";

void set_up(FakePlatform& fake, const Scenario& s) {
  add_sample_bbs(fake, s.users);
  if (s.stale_temp) fake.add_file(TEMP, STALE_TEMP);
  if (s.earlier_backups)
    for (const char* bak : BAK_FILES) fake.add_file(bak, std::string("the night before's ") + bak);
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A failed close of a file the run only read (the BBS's, or a backup it
// reads for the store of earlier versions) loses nothing: every byte the
// run needed from it has already been read and checked.
bool harmless(const std::string& call) {
  return call == "close USERS.BBS" || call == "close LASTREAD.BBS" ||
         call == "close COMBINED.BBS" || call == "close CONFIG.BBS" ||
         call == "close USERS.BAK" || call == "close LASTREAD.BAK" ||
         call == "close COMBINED.BAK";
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
      for (const char* written : {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$",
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
        // A run that changed nothing keeps the backups of the night before.
        if (untouched && s.earlier_backups) {
          for (const char* bak : BAK_FILES) {
            EXPECT_TRUE(in(snapshot(fake), bak) == in(clean.before, bak)) << bak;
          }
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
        for (const std::string& c : fake.call_log())
          renamed = renamed || starts_with(c, "rename ") ||
                    (starts_with(c, "replace ") && !starts_with(c, "replace MAINT.JN$"));
        if (status == EXIT_FAILED) {
          EXPECT_TRUE(untouched);
          EXPECT_FALSE(renamed);
        } else {
          EXPECT_EQ(status, EXIT_NOT_ROTATED);
        }
        // A run that ends with its files whole leaves no draft and no
        // journal behind; one that keeps its journal has the whole swap
        // made, and says how to finish.
        if (fake.exists("MAINT.JNL")) {
          EXPECT_TRUE(swapped);
          EXPECT_NE(fake.fake_console().err.find("--finish-swap"), std::string::npos);
        } else if (!s.stale_temp) {
          for (const char* draft : {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$",
                                    "BULL/talmer.as$", "BULL/talmer.an$", "RATIO.LO$",
                                    "MAINT.UN$", "MAINT.JN$"})
            EXPECT_FALSE(fake.exists(draft)) << draft;
        }
        // And the power going out right after: what the run left stands, or
        // its journal takes the files on to the rewritten version.
        fake.power_cut();
        if (fake.exists("MAINT.JNL")) {
          EXPECT_EQ(run_maintenance(fake, {"talmerune", "--finish-swap"}), EXIT_DONE)
              << fake.fake_console().err;
          swapped = true;
        }
        bool whole_after_cut = true, old_after_cut = true;
        for (int i = 0; i < 3; ++i) {
          const std::optional<std::string> bbs =
              fake.exists(BBS_FILES[i]) ? std::optional(fake.contents(BBS_FILES[i])) : std::nullopt;
          whole_after_cut = whole_after_cut && bbs == rewritten(clean, i, s.stale_temp);
          old_after_cut = old_after_cut && bbs == in(clean.before, BBS_FILES[i]);
        }
        EXPECT_TRUE(whole_after_cut || old_after_cut) << "out of step after a power cut";
        if (swapped) {
          EXPECT_TRUE(whole_after_cut) << "a swap made did not survive the power cut";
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

// One rename fails in the middle of the swap: what went through is taken
// back under a journal of its own, and the sysop reads what happened.
TEST(MaintenanceRunFaults, AFailedSwapIsTakenBackAndTold) {
  const CleanRun clean = clean_run(three_users());
  FakePlatform fake;
  set_up(fake, three_users());
  fake.fail_call(number_of(three_users(), "rename LASTREAD.BA$ LASTREAD.BBS"));
  EXPECT_EQ(run_maintenance(fake, three_users().words), EXIT_NOT_ROTATED);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(fake.contents(BBS_FILES[i]) == *in(clean.before, BBS_FILES[i])) << i;
  for (const char* gone : {TEMP, "MAINT.JNL", "USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$",
                           "MAINT.UN$"})
    EXPECT_FALSE(fake.exists(gone)) << gone;
  EXPECT_EQ(fake.fake_console().err,
            "\nUnable to rename LASTREAD.BA$ to LASTREAD.BBS: Input/output error.\n"
            "The renames that went through are taken back: USERS.BBS, LASTREAD.BBS and "
            "COMBINED.BBS are as they were before the run, and so are their backups.\n");
  EXPECT_TRUE(fake.violations().empty());
}

// A second failure while taking back: the journal stays, the next run
// refuses and says where every version is, and --go-back or --finish-swap
// each gives the BBS one whole version.
TEST(MaintenanceRunFaults, ASecondFailureLeavesTheJournalAndEitherWordHeals) {
  const CleanRun clean = clean_run(three_users());
  for (const char* word : {"--go-back", "--finish-swap"}) {
    SCOPED_TRACE(word);
    FakePlatform fake;
    set_up(fake, three_users());
    const long swap = number_of(three_users(), "rename LASTREAD.BA$ LASTREAD.BBS");
    // The taking back's first rename, as a run with only the one failure
    // makes it.
    FakePlatform probe;
    set_up(probe, three_users());
    probe.fail_call(swap);
    (void)run_maintenance(probe, three_users().words);
    long back_rename = 0;
    for (long k = swap + 1; k <= static_cast<long>(probe.call_log().size()) && !back_rename; ++k)
      if (starts_with(probe.call_log()[k - 1], "rename ")) back_rename = k;
    ASSERT_GT(back_rename, 0);
    fake.fail_call(swap);
    fake.fail_call(back_rename);
    EXPECT_EQ(run_maintenance(fake, three_users().words), EXIT_NOT_ROTATED);
    const std::string& err = fake.fake_console().err;
    EXPECT_NE(err.find("\nMAINT.JNL is left by a go-back that was cut short"), std::string::npos)
        << err;
    ASSERT_TRUE(fake.exists("MAINT.JNL"));

    fake.fake_console().err.clear();
    const auto left = snapshot(fake);
    EXPECT_EQ(run_maintenance(fake, three_users().words), EXIT_FAILED);
    EXPECT_NE(fake.fake_console().err.find("talmerune --go-back puts"), std::string::npos);
    EXPECT_TRUE(snapshot(fake) == left);

    EXPECT_EQ(run_maintenance(fake, {"talmerune", word}), EXIT_DONE)
        << fake.fake_console().err;
    const bool back = std::string(word) == "--go-back";
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(fake.contents(BBS_FILES[i]) ==
                  *in(back ? clean.before : clean.after, BBS_FILES[i]))
          << i;
    EXPECT_FALSE(fake.exists("MAINT.JNL"));
    EXPECT_TRUE(fake.violations().empty());
  }
}

// A file another program holds open (on Windows, the BBS in its emulator
// or a virus scanner) cannot be renamed: seen before the journal, it stops
// the run with nothing renamed, whichever of the names it is.
TEST(MaintenanceRunFaults, AHeldFileStopsTheSwapBeforeItsFirstRename) {
  const CleanRun clean = clean_run(three_users());
  for (const char* held : {"USERS.BBS", "COMBINED.BBS", "LASTREAD.BA$"}) {
    SCOPED_TRACE(held);
    FakePlatform fake;
    set_up(fake, three_users());
    fake.hold(held, "The process cannot access the file");
    EXPECT_EQ(run_maintenance(fake, three_users().words), EXIT_FAILED);
    for (const std::string& call : fake.call_log())
      EXPECT_FALSE(starts_with(call, "rename ")) << call;
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(fake.contents(BBS_FILES[i]) == *in(clean.before, BBS_FILES[i])) << i;
    for (const char* gone : {TEMP, "MAINT.JNL", "USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$"})
      EXPECT_FALSE(fake.exists(gone)) << gone;
    EXPECT_EQ(fake.fake_console().err,
              std::string("\nUnable to swap the user files: ") + held +
                  " cannot be renamed now (The process cannot access the file); another "
                  "program may have it open. Close the program that holds it, then run again."
                  "\nThe run stopped before anything was put in place: nothing was changed. "
                  "USERS.BBS, LASTREAD.BBS, COMBINED.BBS, their backups, the bulletins and "
                  "RATIO.LOG are as they were, and the run's drafts are removed.\n");
  }
}

namespace {

void after_a_run(FakePlatform& fake) {
  add_sample_bbs(fake, 40);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  fake.fake_console() = FakeConsole{};
}

}  // namespace

// On Windows a report or MAINT.UND another program holds open cannot be
// replaced either: seen before the journal, with nothing renamed.
TEST(MaintenanceRunFaults, AHeldReportOrRecordStopsTheSwapBeforeItsFirstRename) {
  for (const char* held : {"BULL/talmer.asc", "BULL/talmer.ans", "RATIO.LOG", "MAINT.UND"}) {
    SCOPED_TRACE(held);
    FakePlatform fake;
    after_a_run(fake);
    const auto before = snapshot(fake);
    fake.hold(held, "The process cannot access the file");
    const std::size_t calls = fake.call_log().size();
    EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_FAILED);
    for (std::size_t i = calls; i < fake.call_log().size(); ++i)
      EXPECT_FALSE(starts_with(fake.call_log()[i], "rename ") ||
                   starts_with(fake.call_log()[i], "replace "))
          << fake.call_log()[i];
    EXPECT_TRUE(snapshot(fake) == before);
    // Nor is the store it had made for the backups left behind.
    EXPECT_EQ(fake.entry_kind("MAINT.OLD"), EntryKind::none);
    EXPECT_NE(fake.fake_console().err.find(std::string(held) +
                                           " cannot be replaced now (The process cannot access "
                                           "the file); another program has it open"),
              std::string::npos)
        << fake.fake_console().err;
  }
}

// A caller on, or another program writing the user files while the run
// reads them: whatever it changes (records appended during the pass, a
// file rewritten in place with its size kept, a file put in the place of
// another under the same name) stops the run before anything is replaced,
// and every file is as the other program left it.
TEST(MaintenanceRunFaults, ABbsAtWorkStopsTheRunBeforeTheSwap) {
  struct Case {
    const char* what;
    const char* when;  // the run's call just before which it happens
    std::function<void(FakePlatform&)> change;
  } cases[] = {
      {"a user appended to USERS.BBS during the pass", "write USERS.BA$",
       [](FakePlatform& f) { f.append_in_place("USERS.BBS", std::string(158, 'N')); }},
      {"a record appended to LASTREAD.BBS after the pass", "create MAINT.UN$",
       [](FakePlatform& f) { f.append_in_place("LASTREAD.BBS", std::string(400, 'N')); }},
      {"COMBINED.BBS rewritten in place, its size kept", "create MAINT.UN$",
       [](FakePlatform& f) {
         std::string bytes = f.contents("COMBINED.BBS");
         bytes[0] = static_cast<char>(bytes[0] ^ 1);
         f.rewrite_in_place("COMBINED.BBS", bytes);
       }},
      {"USERS.BBS replaced by another file of the same bytes", "create MAINT.UN$",
       [](FakePlatform& f) { f.add_file("USERS.BBS", f.contents("USERS.BBS")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long when = call_of(after_a_run, c.when);
    FakePlatform fake;
    after_a_run(fake);
    fake.at_call(fake.calls() + when, c.change);
    std::map<std::string, std::string> had;
    fake.at_call(fake.calls() + when + 1, [&](FakePlatform& f) { had = snapshot(f); });
    const std::size_t start = fake.call_log().size();
    EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_FAILED);
    const std::string& err = fake.fake_console().err;
    EXPECT_NE(err.find(" changed while the run read it: a caller or another program is writing "
                       "the user files."),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("nothing was changed"), std::string::npos) << err;
    for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS", "USERS.BAK",
                             "LASTREAD.BAK", "COMBINED.BAK", "MAINT.UND", "BULL/talmer.asc"})
      EXPECT_TRUE(in(snapshot(fake), name) == in(had, name)) << name;
    for (const char* gone : {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$", "MAINT.UN$",
                             "MAINT.JNL", "MAINT.JN$"})
      EXPECT_FALSE(fake.exists(gone)) << gone;
    for (std::size_t i = start; i < fake.call_log().size(); ++i)
      EXPECT_FALSE(starts_with(fake.call_log()[i], "rename ")) << fake.call_log()[i];
  }
}
