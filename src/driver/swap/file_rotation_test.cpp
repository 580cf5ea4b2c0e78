// Tests a pair's rotation by its first failing rename, a leftover MAINT.TMP
// stopping every later rotation, and where the failure report puts each file.
#include "driver/swap/file_rotation.h"

#include <gtest/gtest.h>

#include <optional>

#include "testing/fake_platform.h"

namespace {

// What each of the three names holds after a rotation: "previous",
// "rewritten", "stale" (a MAINT.TMP from before), or nothing.
struct Names {
  // An unset value means that no file has the name, which differs from a file that is there and
  // empty.
  std::optional<std::string> bbs, bak, temp;
};

Names names_in(const FakePlatform& fake) {
  auto at = [&](const char* name) -> std::optional<std::string> {
    if (!fake.exists(name)) return std::nullopt;
    return fake.contents(name);
  };
  return {at("USERS.BBS"), at("USERS.BAK"), at("MAINT.TMP")};
}

}  // namespace

TEST(FileRotation, OutcomesByFirstFailingRename) {
  const std::optional<std::string> none;
  struct Case {
    const char* what;
    bool bbs, bak, stale_temp;
    const char* failing_rename;  // rename whose source cannot be renamed
    // Compared with the third rename alone, not with complete(). With X.BAK missing, the second
    // rename fails but the third brings the previous file to X.BAK, so the result is true although
    // the rotation is incomplete.
    bool result;
    Names after;
  } cases[] = {
      {"all three renames", true, true, false, nullptr, true,
       {"rewritten", "previous", none}},
      {"MAINT.TMP already there: nothing changes", true, true, true, nullptr, false,
       {"previous", "rewritten", "stale"}},
      {"X.BBS cannot be renamed: nothing changes", true, true, false, "USERS.BBS", false,
       {"previous", "rewritten", none}},
      {"X.BBS missing: rewritten in place, no backup", false, true, false, nullptr, false,
       {"rewritten", none, none}},
      {"X.BAK cannot be renamed: previous under MAINT.TMP", true, true, false, "USERS.BAK",
       false, {none, "rewritten", "previous"}},
      {"X.BAK missing: previous back under X.BAK", true, false, false, nullptr, true,
       {none, "previous", none}},
      {"third rename fails: previous left under MAINT.TMP", true, true, false, "MAINT.TMP",
       false, {"rewritten", none, "previous"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    if (c.bbs) fake.add_file("USERS.BBS", "previous");
    if (c.bak) fake.add_file("USERS.BAK", "rewritten");
    if (c.stale_temp) fake.add_file("MAINT.TMP", "stale");
    // The failure is tied to the source name, and each of the three renames has a different
    // source, so one name picks out one rename: MAINT.TMP makes only the third fail.
    if (c.failing_rename) fake.fail_rename(c.failing_rename, "Permission denied");

    RotationResult result = rotate_file(fake, "USERS.BBS", "USERS.BAK");
    EXPECT_EQ(result.renamed[2], c.result);
    Names after = names_in(fake);
    EXPECT_EQ(after.bbs, c.after.bbs);
    EXPECT_EQ(after.bak, c.after.bak);
    // The content tells a leftover from this rotation's own file: "stale" must still be there when
    // MAINT.TMP existed before, and "previous" when a later rename failed.
    EXPECT_EQ(after.temp, c.after.temp);
    EXPECT_TRUE(fake.violations().empty());
    // rotate_file leaves reporting to its caller, so both output streams must stay empty even when
    // renames fail.
    EXPECT_TRUE(fake.fake_console().out.empty() && fake.fake_console().err.empty());
  }
}

TEST(FileRotation, LeftoverTempStopsEveryLaterRotation) {
  FakePlatform fake;
  fake.add_file("USERS.BBS", "previous users");
  fake.add_file("USERS.BAK", "rewritten users");
  fake.add_file("LASTREAD.BBS", "previous last read");
  fake.add_file("LASTREAD.BAK", "rewritten last read");
  // Lets the first pair's first two renames through and stops its third, which strands the
  // previous users file under MAINT.TMP.
  fake.fail_rename("MAINT.TMP", "Permission denied");

  EXPECT_FALSE(rotate_file(fake, "USERS.BBS", "USERS.BAK").renamed[2]);
  // This pair fails at once: MAINT.TMP is taken, then LASTREAD.BBS is still there as a target, and
  // the third rename has the refused source. Both its files must keep their contents.
  EXPECT_FALSE(rotate_file(fake, "LASTREAD.BBS", "LASTREAD.BAK").renamed[2]);
  EXPECT_EQ(fake.contents("MAINT.TMP"), "previous users");
  EXPECT_EQ(fake.contents("LASTREAD.BBS"), "previous last read");
  EXPECT_EQ(fake.contents("LASTREAD.BAK"), "rewritten last read");
}

TEST(FileRotation, FailureReportSaysWhereEachVersionIs) {
  struct Case {
    const char* what;
    // The results are written by hand, so the wording is tested without a platform; an error text
    // is given just for the renames marked as failed.
    RotationResult result;
    const char* report;
  } cases[] = {
      {"nothing changed",
       {{false, false, false}, {"File exists", "File exists", "File exists"}},
       "\nUnable to swap USERS.BBS and USERS.BAK: rename USERS.BBS to MAINT.TMP failed (File "
       "exists); rename USERS.BAK to USERS.BBS failed (File exists); rename MAINT.TMP to "
       "USERS.BAK failed (File exists).\nThe BBS's previous USERS.BBS is now USERS.BBS, the "
       "rewritten one USERS.BAK. Nothing changed for this file."},
      {"third rename failed",
       {{true, true, false}, {"", "", "Permission denied"}},
       "\nUnable to swap USERS.BBS and USERS.BAK: rename MAINT.TMP to USERS.BAK failed "
       "(Permission denied).\nThe BBS's previous USERS.BBS is now MAINT.TMP, the rewritten one "
       "USERS.BBS. Rename MAINT.TMP to USERS.BAK to keep the backup."},
      {"second rename failed",
       {{true, false, false}, {"", "Permission denied", "File exists"}},
       "\nUnable to swap USERS.BBS and USERS.BAK: rename USERS.BAK to USERS.BBS failed "
       "(Permission denied); rename MAINT.TMP to USERS.BAK failed (File exists).\nThe BBS's "
       "previous USERS.BBS is now MAINT.TMP, the rewritten one USERS.BAK. Rename USERS.BAK to "
       "USERS.BBS and MAINT.TMP to USERS.BAK to finish, or MAINT.TMP to USERS.BBS to go back."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No UndoResult is passed, so the default applies: nothing was reversed, and each rename
    // marked as made counts when the two versions are followed. The whole text is compared, line
    // feeds and the closing advice included.
    EXPECT_EQ(describe_failed_rotation("USERS.BBS", "USERS.BAK", c.result), c.report);
  }
}
