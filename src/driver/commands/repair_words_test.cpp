// Tests that each repair word puts the files in step from every cut, leaves
// other traces to the sysop, does nothing when no swap is cut short, and
// reads a journal of any length.
#include "driver/commands/repair_words.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

struct Versions {
  std::string previous[3], rewritten[3];
};

// A swap of the earlier release, which kept no journal, cut just before its
// `n`-th rename (1 to 9): its run had written the rewritten files as the
// .BAK files, then swapped each pair through MAINT.TMP.
Versions cut_before_rename(FakePlatform& fake, int n) {
  Versions v;
  FakePlatform clean;
  add_sample_bbs(clean, 40);
  for (int i = 0; i < 3; ++i) v.previous[i] = clean.contents(BBS_FILES[i]);
  EXPECT_EQ(run_maintenance(clean, FULL_RUN), EXIT_DONE);
  for (int i = 0; i < 3; ++i) v.rewritten[i] = clean.contents(BBS_FILES[i]);
  add_sample_bbs(fake, 40);
  for (int i = 0; i < 3; ++i) fake.add_file(BAK_FILES[i], v.rewritten[i]);
  int made = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string from[3] = {BBS_FILES[i], BAK_FILES[i], TEMP};
    const std::string to[3] = {TEMP, BBS_FILES[i], BAK_FILES[i]};
    for (int k = 0; k < 3; ++k) {
      if (++made >= n) return v;
      std::string error;
      EXPECT_TRUE(fake.rename_noreplace(from[k], to[k], &error));
    }
  }
  return v;
}

// At every gap of such a swap where the files are not in step, each word
// puts them in step: --go-back as they were, --finish-swap as the run made
// them.
TEST(SwapRepair, EachWordPutsTheFilesInStepFromEveryCut) {
  for (int n = 2; n <= 9; ++n) {
    for (const char* word : {"--go-back", "--finish-swap"}) {
      SCOPED_TRACE(std::string(word) + " after a cut before rename " + std::to_string(n));
      FakePlatform fake;
      const Versions v = cut_before_rename(fake, n);
      // The preview names the renames and makes none.
      FakePlatform preview = fake;
      const std::size_t before = preview.call_log().size();
      EXPECT_EQ(run_maintenance(preview, {"talmerune", word, "--dry-run"}), EXIT_DONE);
      EXPECT_NE(preview.fake_console().out.find("would rename "), std::string::npos);
      for (std::size_t i = before; i < preview.call_log().size(); ++i)
        EXPECT_NE(preview.call_log()[i].rfind("rename ", 0), 0u) << preview.call_log()[i];

      ASSERT_EQ(run_maintenance(fake, {"talmerune", word}), EXIT_DONE)
          << fake.fake_console().err;
      const bool back = std::string(word) == "--go-back";
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake.contents(BBS_FILES[i]), back ? v.previous[i] : v.rewritten[i]) << i;
        EXPECT_EQ(fake.contents(BAK_FILES[i]), back ? v.rewritten[i] : v.previous[i]) << i;
      }
      EXPECT_FALSE(fake.exists(TEMP));
      EXPECT_TRUE(fake.violations().empty());
      // And the next night's run goes as ever.
      fake.fake_console() = FakeConsole{};
      EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
    }
  }
}

// A backup deleted by hand beside a stray MAINT.TMP looks like a swap cut
// after its second rename; but going back would put the stray file in the
// BBS's place, out of step with the others, so it is refused. (Finishing
// would only name the stray file USERS.BAK, and the BBS's files stay.)
TEST(SwapRepair, TracesThatAreNoCutSwapAreLeftToTheSysop) {
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  std::string error;
  ASSERT_TRUE(fake.remove("USERS.BAK", &error));
  fake.add_file("MAINT.TMP", "not a user file at all");
  const auto left = snapshot(fake);
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--go-back"}), EXIT_FAILED);
  EXPECT_NE(fake.fake_console().err.find("would not leave USERS.BBS, LASTREAD.BBS and "
                                         "COMBINED.BBS whole and in step"),
            std::string::npos)
      << fake.fake_console().err;
  EXPECT_TRUE(snapshot(fake) == left);
}

TEST(SwapRepair, NothingToDoWhenNoSwapIsCutShort) {
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  const auto left = snapshot(fake);
  // Nothing to heal is no failure, so a start script goes on to the BBS.
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--finish-swap"}), EXIT_DONE);
  EXPECT_NE(fake.fake_console().out.find("No swap is cut short here"), std::string::npos);
  EXPECT_EQ(fake.fake_console().err, "");
  EXPECT_TRUE(snapshot(fake) == left);
}

// With nothing cut short, the start hook lets the BBS start only on its
// three files: there, plain, in step. Three empty files are a BBS with no
// users yet.
TEST(SwapRepair, NothingCutShortPassesOnlyWhenTheBbsCanStart) {
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> change;
    int status;
    const char* said;
  } cases[] = {
      {"a whole base", [](FakePlatform&) {}, EXIT_DONE, ""},
      {"three empty files",
       [](FakePlatform& f) {
         for (const char* name : BBS_FILES) f.add_file(name, "");
       },
       EXIT_DONE, ""},
      {"USERS.BBS missing",
       [](FakePlatform& f) {
         std::string error;
         ASSERT_TRUE(f.remove("USERS.BBS", &error));
       },
       EXIT_FAILED, "\nUSERS.BBS is missing."},
      {"an empty directory",
       [](FakePlatform& f) {
         std::string error;
         for (const char* name : BBS_FILES) ASSERT_TRUE(f.remove(name, &error));
       },
       EXIT_FAILED, "\nUSERS.BBS is missing.\nLASTREAD.BBS is missing.\nCOMBINED.BBS is missing."},
      {"COMBINED.BBS a link",
       [](FakePlatform& f) {
         std::string error;
         ASSERT_TRUE(f.remove("COMBINED.BBS", &error));
         f.add_symlink("COMBINED.BBS", "/etc/shadow");
       },
       EXIT_FAILED, "COMBINED.BBS is a link"},
      {"a companion short of a record",
       [](FakePlatform& f) { f.add_file("LASTREAD.BBS", std::string(400 * 9, '\0')); },
       EXIT_FAILED, "LASTREAD.BBS holds 9 records and USERS.BBS 10 users"},
  };
  for (const Case& c : cases) {
    for (const char* word : {"--go-back", "--finish-swap"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + word);
      FakePlatform fake;
      add_sample_bbs(fake, 10);
      c.change(fake);
      const auto left = snapshot(fake);
      EXPECT_EQ(run_maintenance(fake, {"talmerune", word, "--quiet"}), c.status);
      EXPECT_NE(fake.fake_console().err.find(c.said), std::string::npos)
          << fake.fake_console().err;
      if (c.status == EXIT_DONE) {
        EXPECT_EQ(fake.fake_console().err, "");
      }
      EXPECT_TRUE(snapshot(fake) == left);
    }
  }
}

}  // namespace

namespace {

// The traces the release before leaves after its first rename of USERS.BBS
// (USERS.BBS gone, MAINT.TMP there), but MAINT.TMP holds a base of another
// size than the companions: going back would pair 5 users with 20 records.
TEST(SwapRepair, GoingBackNeverPairsAUserFileWithCompanionsOfAnotherCount) {
  FakePlatform fake;
  add_sample_bbs(fake, 20);
  for (int i = 0; i < 3; ++i) fake.add_file(BAK_FILES[i], fake.contents(BBS_FILES[i]));
  std::string error;
  ASSERT_TRUE(fake.remove("USERS.BBS", &error));
  FakePlatform five;
  add_sample_bbs(five, 5);
  fake.add_file("MAINT.TMP", five.contents("USERS.BBS"));
  const auto left = snapshot(fake);
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--go-back"}), EXIT_FAILED);
  EXPECT_NE(fake.fake_console().err.find("whole and in step"), std::string::npos)
      << fake.fake_console().err;
  EXPECT_TRUE(snapshot(fake) == left);
}

}  // namespace

namespace {

// A run whose bulletins go to a directory of a long name in another script,
// killed after its journal: each byte of the name is escaped in the journal,
// which grows past the blocks it is read in, and each word still heals.
TEST(SwapRepair, ALongJournalOfABulletinDirectoryInAnotherScriptHealsWithBothWords) {
  std::string directory;
  for (int level = 0; level < 3; ++level) {
    std::string component;
    for (int i = 0; i < 120; ++i) component += "\xc3\xa4";  // ä
    directory += component + "/";
  }
  auto put = [&](FakePlatform& fake) {
    add_sample_bbs(fake, 40);
    for (std::size_t at = directory.find('/'); at != std::string::npos;
         at = directory.find('/', at + 1))
      fake.add_directory(directory.substr(0, at + 1));
  };
  std::vector<std::string> words = FULL_RUN;
  words.insert(words.end(), {"--bulletin-dir", directory});
  FakePlatform clean;
  put(clean);
  const auto before = snapshot(clean);
  const std::size_t start = clean.call_log().size();
  ASSERT_EQ(run_maintenance(clean, words), EXIT_DONE) << clean.fake_console().err;
  const auto after = snapshot(clean);
  long first_step = 0;
  for (std::size_t i = start; i < clean.call_log().size() && !first_step; ++i)
    if (clean.call_log()[i] == "replace MAINT.JN$ MAINT.JNL") first_step = static_cast<long>(i - start) + 3;
  ASSERT_GT(first_step, 0);
  for (const char* word : {"--go-back", "--finish-swap"}) {
    SCOPED_TRACE(word);
    FakePlatform fake;
    put(fake);
    (void)cut(fake, words, first_step, false);
    ASSERT_GT(fake.contents("MAINT.JNL").size(), 8192u);
    // The repair is told the bulletin directory as the run was.
    EXPECT_EQ(run_maintenance(fake, {"talmerune", word, "--bulletin-dir", directory}), EXIT_DONE)
        << fake.fake_console().err;
    EXPECT_FALSE(fake.exists("MAINT.JNL"));
    const bool back = std::string(word) == "--go-back";
    for (const char* name : BBS_FILES)
      EXPECT_TRUE(in(snapshot(fake), name) == in(back ? before : after, name)) << name;
    EXPECT_TRUE(in(snapshot(fake), directory + "talmer.asc") ==
                in(back ? before : after, directory + "talmer.asc"));
    fake.fake_console() = FakeConsole{};
    EXPECT_EQ(run_maintenance(fake, words), EXIT_DONE) << fake.fake_console().err;
  }
}

}  // namespace
