// The quiet commands for cron: a run leaves one summary line on standard
// output, written last and carrying its exit status; the undo and the
// repair words leave nothing but their errors.
#include "driver/commands/run_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

namespace {

using namespace test_bbs;

// Puts the option right after the program name, so {"talmerune", "Ram3"} becomes {"talmerune",
// "--quiet", "Ram3"}. The list must hold at least the program name, or the insert position lies
// past its end.
std::vector<std::string> quiet(std::vector<std::string> words) {
  words.insert(words.begin() + 1, "--quiet");
  return words;
}

// Counts line feeds, so a last line without one is not counted.
std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RunSummary, TheLineNamesTheTimeTheSettingsTheCountsAndTheStatus) {
  PreviewTally tally;
  tally.read = 2000;
  tally.kept = 260;
  tally.exempt = 7;
  tally.dropped = 1733;
  // The drops for both reasons are counted under each reason as well: 1700 + 40 - 7 = 1733.
  // Likewise 260 kept, 7 exempt and 1733 dropped make the 2000 read.
  tally.dropped_for_level = 1700;
  tally.dropped_for_inactivity = 40;
  tally.dropped_for_both = 7;
  tally.levels_raised = 3;
  tally.levels_lowered = 5;
  tally.flags_changed = 4;
  // The fourth value, 0, does not appear in the stamp; 4, 30 and 5 come out padded as 04:30:05.
  EXPECT_EQ(run_summary_line(LocalTime{2027, 1, 31, 0, 4, 30, 5}, "Ram3 Del30 Kil0, no Log", tally,
                             255),
            "2027-01-31 04:30:05 talmerune: Ram3 Del30 Kil0, no Log; users read 2000, kept 260, "
            "exempt 7, dropped 1733 (for level 1700, for inactivity 40, for both 7), levels "
            "raised 3, lowered 5, flags changed 4; exit 255\n");
}

TEST(QuietRun, OneSummaryLineAndNothingElseOnStandardOutput) {
  FakePlatform fake;
  add_sample_bbs(fake, 40);
  ASSERT_EQ(run_maintenance(fake, quiet(FULL_RUN)), EXIT_DONE);
  const std::string& out = fake.fake_console().out;
  EXPECT_EQ(lines(out), 1u) << out;
  // Searching backwards from position 0 can match only at the start, so this is a prefix check. It
  // stops after the users read, leaving the other counts open.
  EXPECT_EQ(out.rfind("2026-12-20 03:14:15 talmerune: Ram3 Del30 Kil5, levels Llow10 Lnor20 "
                      "Lvip50, flags FnorD4 FlowC5, exempt FvipD1, Log; users read 40, ",
                      0),
            0u)
      << out;
  EXPECT_TRUE(out.ends_with("; exit 0\n")) << out;
  EXPECT_EQ(fake.fake_console().err, "");
  // No start screen, no listing, no end screen: not even on the screen.
  EXPECT_EQ(fake.fake_console().screen.find("<clear>"), std::string::npos);
  // The backup shows that the quiet run still did its work and did not merely keep silent.
  EXPECT_TRUE(fake.exists("USERS.BAK"));
}

TEST(QuietRun, AFailedSwapEndsTheLineWith255) {
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  // The rename comes after the pass, so there are counts to report although the swap fails.
  fake.fail_rename("USERS.BA$", "Permission denied");
  EXPECT_EQ(run_maintenance(fake, quiet({"talmerune", "Ram3"})), EXIT_NOT_ROTATED);
  EXPECT_EQ(lines(fake.fake_console().out), 1u);
  EXPECT_TRUE(fake.fake_console().out.ends_with("; exit 255\n")) << fake.fake_console().out;
  EXPECT_NE(fake.fake_console().err.find("Unable to rename USERS.BA$ to USERS.BBS"),
            std::string::npos);
}

TEST(QuietRun, ARunStoppedByItsChecksLeavesNoLine) {
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  // An entry of any kind under this name makes the start refuse, before a user is read, so there
  // is nothing to sum up.
  fake.add_file("MAINT.TMP", "in the way");
  EXPECT_EQ(run_maintenance(fake, quiet({"talmerune", "Ram3"})), EXIT_FAILED);
  EXPECT_EQ(fake.fake_console().out, "");
  EXPECT_NE(fake.fake_console().err.find("MAINT.TMP"), std::string::npos);
}

TEST(QuietRun, AWriteThatFailsAfterTheChecksStillEndsWithTheLine) {
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  // The checks of the start do not open the drafts, so this failure shows only when the outputs
  // are created. The status is the same as for a refused start, but here the line is written.
  fake.fail_open("USERS.BA$", "No space left on device");
  EXPECT_EQ(run_maintenance(fake, quiet({"talmerune", "Ram3"})), EXIT_FAILED);
  EXPECT_EQ(lines(fake.fake_console().out), 1u);
  EXPECT_TRUE(fake.fake_console().out.ends_with("; exit 1\n")) << fake.fake_console().out;
}

TEST(QuietCommands, UndoAndRepairWordsSayNothingButTheirErrors) {
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  // The first run was not quiet, so its output is cleared. Its error text is kept, so the check
  // for empty errors below covers that run too.
  fake.fake_console().out.clear();
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--undo", "--quiet"}), EXIT_DONE);
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--go-back", "--quiet"}), EXIT_DONE);
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--finish-swap", "--quiet"}), EXIT_DONE);
  EXPECT_EQ(fake.fake_console().out, "");
  EXPECT_EQ(fake.fake_console().err, "");

  // Another command at work: the repair word fails, so a start script does
  // not start the BBS on files that may be half swapped.
  fake.lock_held_elsewhere = true;
  // Nothing was cleared since the checks above found both streams empty, so the lock message can
  // only come from this command.
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--go-back", "--quiet"}), EXIT_FAILED);
  EXPECT_EQ(fake.fake_console().out, "");
  EXPECT_NE(fake.fake_console().err.find("Unable to lock"), std::string::npos);
}

TEST(QuietCommands, APreviewIsNotQuiet) {
  FakePlatform fake;
  add_sample_bbs(fake, 3);
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--dry-run", "--quiet"}), EXIT_USAGE);
  EXPECT_EQ(fake.fake_console().out, "");
}

}  // namespace
