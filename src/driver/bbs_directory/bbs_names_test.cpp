// Tests that the BBS's names are found whatever their case, that two spellings
// of one name are a clash, and that a cut swap is found in lower case too.
#include "driver/bbs_directory/bbs_names.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

namespace {

// Each test sets up a directory in a FakePlatform and checks what is made of it. The first two
// look only at the result of find_bbs_names: the names it chose, or its clash text. The third
// starts a whole run_maintenance on a directory left halfway through a swap, and compares
// snapshots from before and after, so a refusal that still touched a file would fail.
TEST(BbsNames, FoundWhateverTheirCaseAndTheNewOnesFollowTheirPair) {
  struct Case {
    const char* what;
    std::vector<std::string> present;
    std::string users_bbs, users_bak, last_read_bak, temp, undo_record;
  } cases[] = {
      {"as the BBS writes them", {"USERS.BBS", "LASTREAD.BBS"}, "USERS.BBS", "USERS.BAK",
       "LASTREAD.BAK", "MAINT.TMP", "MAINT.UND"},
      {"all in lower case", {"users.bbs", "lastread.bbs", "users.bak"}, "users.bbs",
       "users.bak", "lastread.bak", "maint.tmp", "maint.und"},
      {"as a DOS tool capitalises", {"Users.Bbs", "LastRead.Bbs"}, "Users.Bbs", "Users.Bak",
       "LastRead.Bak", "Maint.Tmp", "Maint.Und"},
      {"a backup already there keeps its spelling", {"users.bbs", "USERS.BAK", "Maint.tmp"},
       "users.bbs", "USERS.BAK", "lastread.bak", "Maint.tmp", "maint.und"},
      {"a missing file spelled as its pair", {"lastread.bbs", "Users.Bak"}, "Users.Bbs",
       "Users.Bak", "lastread.bak", "Maint.Tmp", "Maint.Und"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    for (const std::string& name : c.present) fake.add_file(name, "");
    const NamesResult found = find_bbs_names(fake);
    EXPECT_EQ(found.clash, "");
    // In the last case USERS.BBS is absent, so its name is expected in the case of Users.Bak,
    // giving Users.Bbs; the temp and undo names follow that spelling and not lastread.bbs.
    EXPECT_EQ(found.names.bbs[0], c.users_bbs);
    EXPECT_EQ(found.names.bak[0], c.users_bak);
    EXPECT_EQ(found.names.bak[1], c.last_read_bak);
    EXPECT_EQ(found.names.temp, c.temp);
    EXPECT_EQ(found.names.undo_record, c.undo_record);
  }
}

TEST(BbsNames, TwoSpellingsOfOneNameAreAClash) {
  FakePlatform fake;
  fake.add_file("USERS.BBS", "");
  fake.add_file("users.bbs", "");
  EXPECT_EQ(find_bbs_names(fake).clash,
            "\nUSERS.BBS is here twice, as USERS.BBS and users.bbs: DOS cannot tell them apart, "
            "so the run cannot know which the BBS uses. Keep one (move the other away) and run "
            "again.\n");
}

// A swap cut short in a directory kept in lower case is found as surely as
// one in upper case: its maint.tmp stops the next run.
TEST(BbsNames, ACutSwapIsFoundInLowerCaseToo) {
  FakePlatform fake;
  test_bbs::add_sample_bbs(fake, 20);
  for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS", "CONFIG.BBS"}) {
    std::string lower = name;
    // std::tolower is undefined for a negative value other than EOF, which a plain char can hold,
    // hence the unsigned char.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The copy comes before the removal because the contents are read from the upper-case entry.
    fake.add_file(lower, fake.contents(name));
    std::string error;
    ASSERT_TRUE(fake.remove(name, &error));
  }
  std::string error;
  // From here no users.bbs exists: the old file sits in maint.tmp and the rewritten ones still
  // wait under their .bak names.
  ASSERT_TRUE(fake.rename_noreplace("users.bbs", "maint.tmp", &error));
  for (const char* bak : {"users.bak", "lastread.bak", "combined.bak"})
    fake.add_file(bak, std::string("the rewritten ") + bak);
  // Taken once the setup is complete, so the last check covers only what the run does.
  const auto left = test_bbs::snapshot(fake);
  EXPECT_EQ(run_maintenance(fake, test_bbs::FULL_RUN), EXIT_FAILED);
  EXPECT_NE(fake.fake_console().err.find(
                "\nusers.bbs is missing: maint.tmp holds the previous users.bbs"),
            std::string::npos)
      << fake.fake_console().err;
  EXPECT_TRUE(test_bbs::snapshot(fake) == left);
}

}  // namespace
