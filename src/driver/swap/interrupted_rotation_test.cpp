// Tests the report of a cut swap (where each version is, both ways out), what
// stops a run and what is only told, and the order of the swap it reads.
#include "driver/swap/interrupted_rotation.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_platform.h"

namespace {

// A BBS directory by the number of records in each file; a negative count
// is no file at all.
struct Directory {
  int users_bbs, users_bak, last_read_bbs, last_read_bak, combined_bbs, combined_bak;
  int temp = -1;  // MAINT.TMP, in records of `temp_size` bytes
  std::size_t temp_size = 158;
};

void lay_out(FakePlatform& fake, const Directory& d) {
  auto put = [&](const char* name, int records, std::size_t size) {
    if (records >= 0) fake.add_file(name, std::string(static_cast<std::size_t>(records) * size, 'x'));
  };
  put("USERS.BBS", d.users_bbs, 158);
  put("USERS.BAK", d.users_bak, 158);
  put("LASTREAD.BBS", d.last_read_bbs, 400);
  put("LASTREAD.BAK", d.last_read_bak, 400);
  put("COMBINED.BBS", d.combined_bbs, 200);
  put("COMBINED.BAK", d.combined_bak, 200);
  put("MAINT.TMP", d.temp, d.temp_size);
}

}  // namespace

// The whole report for one swap cut short, byte for byte: after USERS.BBS
// was swapped and LASTREAD.BBS renamed to MAINT.TMP, 10 users of 12 kept.
TEST(InterruptedRotation, ReportTellsWhereEachVersionIsAndBothWaysOut) {
  FakePlatform fake;
  lay_out(fake, {10, 12, -1, 10, 12, 10, 12, 400});
  InterruptedRotation found = find_interrupted_rotation(fake);
  EXPECT_TRUE(found.must_stop);
  EXPECT_EQ(found.report,
            "\nMAINT.TMP is left from an interrupted run: it holds the previous version of a "
            "BBS file, and no file can be swapped while it is there."
            "\nLASTREAD.BBS is missing: MAINT.TMP holds the previous LASTREAD.BBS and "
            "LASTREAD.BAK the rewritten one."
            "\nUSERS.BBS holds 10 records and COMBINED.BBS 12: the swap was cut short between "
            "them, so the BBS's files are out of step."
            "\nTo go back to the files as they were before that run: rename MAINT.TMP to "
            "LASTREAD.BBS; swap USERS.BBS and USERS.BAK back (rename USERS.BBS to MAINT.TMP, "
            "USERS.BAK to USERS.BBS, then MAINT.TMP to USERS.BAK)."
            "\nTo finish its swap instead: rename LASTREAD.BAK to LASTREAD.BBS, then MAINT.TMP "
            "to LASTREAD.BAK; swap COMBINED.BBS and COMBINED.BAK (rename COMBINED.BBS to "
            "MAINT.TMP, COMBINED.BAK to COMBINED.BBS, then MAINT.TMP to COMBINED.BAK)."
            "\nNothing is changed by this run while the swap is cut short: rename the files as "
            "told (talmerune --go-back or --finish-swap makes the renames for you), then run "
            "again.");
  EXPECT_EQ(find_interrupted_rotation(fake).report, found.report);
  EXPECT_EQ(fake.calls(), 0);  // it only looked
}

// Which states stop the run, and which are only told. A BBS that never had
// a run has no .BAK files; companion files of another length are then the
// BBS's own affair, and the run goes on as ever.
TEST(InterruptedRotation, WhatStopsTheRunAndWhatIsOnlyTold) {
  struct Case {
    const char* what;
    Directory directory;
    bool must_stop;
    const char* told;  // a part of the report, or "" for none at all
  } cases[] = {
      {"a BBS after a completed run", {10, 12, 10, 12, 10, 12}, false, ""},
      {"a BBS that never had a run", {12, -1, 12, -1, 12, -1}, false, ""},
      {"a stop before the first rename", {12, 10, 12, 10, 12, 10}, false, ""},
      {"a MAINT.TMP left, nothing else", {12, -1, 12, -1, 12, -1, 3}, false,
       "\nIt belongs to none of USERS.BBS, LASTREAD.BBS and COMBINED.BBS as they are now"},
      {"USERS.BBS renamed away: the run stops, naming the words that heal it",
       {-1, 10, 12, 10, 12, 10, 12}, true,
       "\nTo go back to the files as they were before that run: rename MAINT.TMP to "
       "USERS.BBS."},
      {"USERS.BAK renamed over USERS.BBS", {10, -1, 12, 10, 12, 10, 12}, true,
       "\nUSERS.BAK is missing: USERS.BBS holds the rewritten file and MAINT.TMP the previous "
       "one."},
      {"USERS.BBS swapped, the others not", {10, 12, 12, 10, 12, 10}, true,
       "\nUSERS.BBS holds 10 records and LASTREAD.BBS 12: the swap was cut short between them"},
      {"COMBINED.BAK renamed over COMBINED.BBS", {10, 12, 10, 12, 10, -1, 12, 200}, true,
       "\nTo finish its swap instead: rename MAINT.TMP to COMBINED.BAK."},
      // Files out of step with no sign of a swap are no trace of one: the
      // run's own checks stop it for them.
      {"a companion file of its own length, no backups", {12, -1, 15, -1, 12, -1}, false, ""},
      {"a companion longer, backups that do not cross it", {12, 12, 15, 12, 12, 12}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    lay_out(fake, c.directory);
    InterruptedRotation found = find_interrupted_rotation(fake);
    EXPECT_EQ(found.must_stop, c.must_stop) << found.report;
    if (*c.told == '\0') {
      EXPECT_EQ(found.report, "");
    } else {
      EXPECT_NE(found.report.find(c.told), std::string::npos) << found.report;
    }
    const bool says_stop = found.report.find("\nNothing is changed by this run") != std::string::npos;
    EXPECT_EQ(says_stop, c.must_stop);
  }
}

// With no user dropped both versions hold as many records, so only the
// names tell: a cut inside a pair is still found, and the pairs before it
// in the swap count as swapped.
TEST(InterruptedRotation, NoUserDroppedTheOrderOfTheSwapTells) {
  FakePlatform fake;
  lay_out(fake, {12, 12, 12, 12, -1, 12, 12, 200});
  InterruptedRotation found = find_interrupted_rotation(fake);
  EXPECT_TRUE(found.must_stop);
  EXPECT_NE(found.report.find("\nTo go back to the files as they were before that run: rename "
                              "MAINT.TMP to COMBINED.BBS; swap USERS.BBS and USERS.BAK back"),
            std::string::npos)
      << found.report;
  EXPECT_NE(found.report.find("swap LASTREAD.BBS and LASTREAD.BAK back"), std::string::npos);
  EXPECT_NE(found.report.find("\nTo finish its swap instead: rename COMBINED.BAK to "
                              "COMBINED.BBS, then MAINT.TMP to COMBINED.BAK."),
            std::string::npos)
      << found.report;
}
