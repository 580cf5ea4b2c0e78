// Tests whole runs on the fake platform: a completed swap keeps every byte,
// the screens, and each failure before the swap leaving the BBS's files alone.
#include "driver/commands/maintenance_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"
#include "testing/screens.h"
#include "testing/user_records.h"

namespace {

const std::string& START_SCREEN = screens::START;
const std::string& END_SCREEN = screens::END;

const char* const BBS_FILES[] = {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"};
const char* const BAK_FILES[] = {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"};

// A BBS directory in memory with three users of random bytes, dated so that
// a run on 20 December 2026 with the default settings keeps them all.
class MaintenanceRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.clock = LocalTime{2026, 12, 20, 0, 3, 14, 15};
    std::string users;
    for (unsigned i = 0; i < 3; ++i) {
      TestUser u;
      u.name = "User " + std::to_string(i);
      users += user_record(u, 10 + i);
    }
    fake.add_file("USERS.BBS", users);
    fake.add_file("LASTREAD.BBS", random_bytes(3 * 400, 1));
    fake.add_file("COMBINED.BBS", random_bytes(3 * 200, 2));
    fake.add_file("CONFIG.BBS", config_file("BULL/"));
    fake.add_directory("BULL/");
    for (const char* name : BBS_FILES) before[name] = fake.contents(name);
  }

  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "talmerune");
    return run_maintenance(fake, words);
  }

  bool bbs_files_unchanged() const {
    for (const char* name : BBS_FILES)
      if (!fake.exists(name) || fake.contents(name) != before.at(name)) return false;
    return true;
  }

  bool renamed_anything() const {
    for (const std::string& call : fake.call_log())
      if (call.rfind("rename ", 0) == 0 || call.rfind("replace ", 0) == 0) return true;
    return false;
  }

  FakePlatform fake;
  std::map<std::string, std::string> before;
};

}  // namespace

TEST_F(MaintenanceRunTest, CompletedRunSwapsEveryFileWithEveryBytePreserved) {
  EXPECT_EQ(run({"nothing"}), EXIT_DONE);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(BBS_FILES[i]);
    EXPECT_EQ(fake.contents(BBS_FILES[i]), before[BBS_FILES[i]]);
    EXPECT_EQ(fake.contents(BAK_FILES[i]), before[BBS_FILES[i]]);
  }
  EXPECT_FALSE(fake.exists("MAINT.TMP"));
  EXPECT_TRUE(fake.exists("BULL/talmer.asc"));
  EXPECT_TRUE(fake.exists("BULL/talmer.ans"));
  EXPECT_FALSE(fake.exists("RATIO.LOG"));
  EXPECT_TRUE(fake.violations().empty());
  EXPECT_TRUE(fake.open_files().empty());
  EXPECT_EQ(fake.clock_reads, 1);
  // A word that names no option runs with the defaults, and is named.
  EXPECT_EQ(fake.fake_console().err,
            "\nIgnored: \"nothing\" is no option word (see talmerune --help).\n");
}

TEST_F(MaintenanceRunTest, StartAndEndScreensAroundTheListing) {
  ASSERT_EQ(run({"Ram3"}), EXIT_DONE);
  const std::string& out = fake.fake_console().out;
  ASSERT_GT(out.size(), START_SCREEN.size() + END_SCREEN.size());
  EXPECT_EQ(out.substr(0, START_SCREEN.size()), START_SCREEN);
  EXPECT_EQ(out.substr(out.size() - END_SCREEN.size()), END_SCREEN);
  const std::string& screen = fake.fake_console().screen;
  EXPECT_EQ(screen.rfind("<clear>\n\n\t\tTALMERUNE", 0), 0u);
  EXPECT_NE(screen.find("<clear>\n\n\t\t        Thanks"), std::string::npos);
  EXPECT_NE(screen.find("comments<attribute 31>\xc4\xc4\xc5\xc4\xc4\n\n"), std::string::npos);
}

TEST_F(MaintenanceRunTest, EmptyCommandLineShowsUsageAndTouchesNoFile) {
  EXPECT_EQ(run({}), EXIT_DONE);
  EXPECT_TRUE(fake.call_log().empty());
  const std::string& out = fake.fake_console().out;
  EXPECT_EQ(out.rfind(START_SCREEN + "\nSyntax:", 0), 0u);
}

// The BBS's own files are all opened, and checked, before the run creates
// anything: a file of the BBS that cannot be opened leaves the directory as
// it was. A draft of the run's own that cannot be created stops the run:
// every draft made so far is removed again, and the previous backups, the
// bulletin and the log are as they were.
// The line after the report of a BBS file that cannot be opened; the fake
// cannot tell its directory's name.
const std::string LOOKED_IN =
    "The BBS's files are looked for in the directory the program runs in: nothing was "
    "changed.\n";

TEST_F(MaintenanceRunTest, OpenFailureReportsAndEndsBeforeAnyRename) {
  const std::string STOPPED =
      "\nThe run stopped before anything was put in place: nothing was changed. USERS.BBS, "
      "LASTREAD.BBS, COMBINED.BBS, their backups, the bulletins and RATIO.LOG are as they were, "
      "and the run's drafts are removed.\n";
  struct Case {
    const char* file;     // the file that cannot be opened
    const char* message;  // the report's first part
    int creates;          // files the run tried to create, the failing one included
  } cases[] = {
      {"USERS.BBS", "\nUnable to open USERS.BBS", 0},
      {"LASTREAD.BBS", "\nUnable to open LASTREAD.BBS", 0},
      {"COMBINED.BBS", "\nUnable to open COMBINED.BBS", 0},
      {"CONFIG.BBS", "\nUnable to open CONFIG.BBS", 0},
      {"USERS.BA$", "\nUnable to open USERS.BA$", 1},
      {"LASTREAD.BA$", "\nUnable to open LASTREAD.BA$", 2},
      {"COMBINED.BA$", "\nUnable to open COMBINED.BA$", 3},
      {"BULL/talmer.as$", "\nUnable to open TALMER.ASC", 4},
      {"BULL/talmer.an$", "\nUnable to open TALMER.ANS", 5},
      {"RATIO.LO$", "\nUnable to open RATIO.LOG", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fake = FakePlatform();
    SetUp();
    fake.add_file("BULL/talmer.asc", "the previous bulletin");
    fake.add_file("RATIO.LOG", "the previous log");
    for (const char* bak : {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"})
      fake.add_file(bak, std::string("the previous ") + bak);
    fake.fail_open(c.file, "Permission denied");
    EXPECT_EQ(run({"Log"}), EXIT_FAILED);
    EXPECT_EQ(fake.fake_console().err, std::string(c.message) + ": Permission denied\n" +
                                           (c.creates > 0 ? STOPPED : LOOKED_IN));
    EXPECT_EQ(fake.fake_console().out, START_SCREEN);
    EXPECT_TRUE(bbs_files_unchanged());
    EXPECT_FALSE(renamed_anything());
    EXPECT_TRUE(fake.open_files().empty());
    for (const char* bak : {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"})
      EXPECT_EQ(fake.contents(bak), std::string("the previous ") + bak);
    for (const char* draft : {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$", "BULL/talmer.as$",
                              "BULL/talmer.an$", "RATIO.LO$", "MAINT.UN$", "MAINT.JNL"})
      EXPECT_FALSE(fake.exists(draft)) << draft;
    EXPECT_EQ(fake.contents("BULL/talmer.asc"), "the previous bulletin");
    EXPECT_EQ(fake.contents("RATIO.LOG"), "the previous log");
    int created = 0;
    for (const std::string& call : fake.call_log()) created += call.rfind("create ", 0) == 0;
    EXPECT_EQ(created, c.creates);
  }
}

// A read that fails in the middle of the pass names the file as this
// directory spells it.
TEST(MaintenanceRunNames, AReadFailureNamesTheFileAsSpelledHere) {
  FakePlatform fake;
  test_bbs::add_sample_bbs(fake, 4);
  for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS", "CONFIG.BBS"}) {
    std::string lower = name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    fake.add_file(lower, fake.contents(name));
    std::string error;
    ASSERT_TRUE(fake.remove(name, &error));
  }
  FakePlatform probe = fake;
  ASSERT_EQ(run_maintenance(probe, {"talmerune", "Ram3"}), EXIT_DONE);
  long read_at = 0;
  for (std::size_t i = 0; i < probe.call_log().size() && !read_at; ++i)
    if (probe.call_log()[i] == "read lastread.bbs") read_at = static_cast<long>(i) + 1;
  ASSERT_GT(read_at, 0);
  fake.fail_call(read_at);
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "Ram3"}), EXIT_FAILED);
  const std::string& err = fake.fake_console().err;
  EXPECT_NE(err.find("\nUnable to read lastread.bbs at user 1: "), std::string::npos) << err;
  EXPECT_EQ(err.find("LASTREAD.BBS"), std::string::npos) << err;
}

TEST_F(MaintenanceRunTest, MissingUsersFileCreatesNothing) {
  fake = FakePlatform();
  EXPECT_EQ(run({"Ram3"}), EXIT_FAILED);
  EXPECT_EQ(fake.fake_console().err,
            "\nUnable to open USERS.BBS: No such file or directory\n" + LOOKED_IN);
  EXPECT_TRUE(fake.file_names().empty());
}

TEST_F(MaintenanceRunTest, BulletinDirectoryThatDoesNotExist) {
  fake.add_file("CONFIG.BBS", config_file("NOWHERE/"));
  fake.add_file("USERS.BAK", "old backup");
  EXPECT_EQ(run({"Ram3"}), EXIT_FAILED);
  // Known before the first file is created: the backup is kept.
  EXPECT_EQ(fake.contents("USERS.BAK"), "old backup");
  EXPECT_NE(fake.fake_console().err.find(
                "\nThe bulletin directory NOWHERE/ cannot be written (No such file or directory)"),
            std::string::npos);
  EXPECT_TRUE(bbs_files_unchanged());
  EXPECT_FALSE(renamed_anything());
}

TEST_F(MaintenanceRunTest, EmptyBulletinDirectoryMeansTheCurrentOne) {
  fake.add_file("CONFIG.BBS", config_file(""));
  EXPECT_EQ(run({"Ram3"}), EXIT_DONE);
  EXPECT_TRUE(fake.exists("talmer.asc"));
  EXPECT_TRUE(fake.exists("talmer.ans"));
}

TEST_F(MaintenanceRunTest, EmptyUserFileCompletes) {
  for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"}) fake.add_file(name, "");
  EXPECT_EQ(run({"Ram3"}), EXIT_DONE);
  for (const char* name : {"USERS.BBS", "USERS.BAK", "LASTREAD.BBS", "LASTREAD.BAK"})
    EXPECT_EQ(fake.contents(name), "") << name;
}

// An empty USERS.BBS beside companion files that still hold records is a
// user file that lost its users, not a BBS without any: nothing is done.
TEST_F(MaintenanceRunTest, EmptyUserFileBesideFullCompanionsChangesNothing) {
  fake.add_file("USERS.BBS", "");
  const auto left = fake.file_names();
  EXPECT_EQ(run({"Ram3"}), EXIT_FAILED);
  EXPECT_NE(fake.fake_console().err.find("run again with --drop-surplus"), std::string::npos);
  EXPECT_EQ(fake.file_names(), left);
  EXPECT_EQ(fake.contents("LASTREAD.BBS"), before["LASTREAD.BBS"]);
}

// A MAINT.TMP would make every swap fail: known before the run starts, so
// nothing is emptied for a swap that cannot be made.
TEST_F(MaintenanceRunTest, LeftoverTempFileStopsTheRunBeforeItTouchesAFile) {
  fake.add_file("MAINT.TMP", "left from before");
  const auto left = fake.file_names();
  EXPECT_EQ(run({"Ram3"}), EXIT_FAILED);
  EXPECT_TRUE(bbs_files_unchanged());
  EXPECT_EQ(fake.file_names(), left);
  EXPECT_EQ(fake.contents("MAINT.TMP"), "left from before");
  EXPECT_EQ(fake.fake_console().out.find("Thanks for using"), std::string::npos);
  EXPECT_NE(fake.fake_console().err.find("MAINT.TMP is left from an interrupted run"),
            std::string::npos);
  EXPECT_NE(fake.fake_console().err.find("MAINT.TMP is in the way"), std::string::npos);
}

TEST_F(MaintenanceRunTest, AFailedRenameOfTheSwapIsTakenBackAndEnds255) {
  fake.fail_rename("USERS.BA$", "Permission denied");
  EXPECT_EQ(run({"Ram3"}), EXIT_NOT_ROTATED);
  const std::string& err = fake.fake_console().err;
  EXPECT_NE(err.find("Unable to rename USERS.BA$ to USERS.BBS: Permission denied."),
            std::string::npos) << err;
  EXPECT_NE(err.find("USERS.BBS, LASTREAD.BBS and COMBINED.BBS are as they were before the run"),
            std::string::npos)
      << err;
  EXPECT_TRUE(bbs_files_unchanged());
  EXPECT_FALSE(fake.exists("MAINT.JNL"));
  EXPECT_FALSE(fake.exists("USERS.BA$"));
}

TEST_F(MaintenanceRunTest, CompanionFileEndingEarlyStopsTheRunBeforeItStarts) {
  struct Case {
    const char* file;
    std::size_t keep;
    const char* told;
  } cases[] = {
      {"LASTREAD.BBS", 2 * 400 + 399,
       "holds 2 records and USERS.BBS 3 users: user 3 has no LASTREAD.BBS record, and a run "
       "would drop that user."},
      {"COMBINED.BBS", 200,
       "holds 1 record and USERS.BBS 3 users: users 2 to 3 have no COMBINED.BBS record, and a "
       "run would drop them."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fake = FakePlatform();
    SetUp();
    fake.add_file(c.file, before[c.file].substr(0, c.keep));
    before[c.file] = fake.contents(c.file);
    EXPECT_EQ(run({"Ram3"}), EXIT_FAILED);
    EXPECT_TRUE(bbs_files_unchanged());
    EXPECT_FALSE(renamed_anything());
    const std::string& err = fake.fake_console().err;
    EXPECT_NE(err.find(c.file), std::string::npos) << err;
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    EXPECT_FALSE(fake.exists("USERS.BAK"));
    EXPECT_TRUE(fake.open_files().empty());
  }
}

TEST_F(MaintenanceRunTest, FailedWriteOrSyncOrCloseStopsBeforeTheSwap) {
  // Each file the run writes, made to fail at each of the three ways a
  // written file can fail.
  struct Written {
    const char* file;
    const char* label;
  } written[] = {{"USERS.BAK", "USERS.BAK"},          {"LASTREAD.BAK", "LASTREAD.BAK"},
                 {"COMBINED.BAK", "COMBINED.BAK"},    {"BULL/talmer.asc", "TALMER.ASC"},
                 {"BULL/talmer.ans", "TALMER.ANS"},   {"RATIO.LOG", "RATIO.LOG"}};
  const char* actions[] = {"write ", "sync ", "close "};
  for (const char* action : actions) {
    for (const auto& [file, label] : written) {
      std::string target = std::string(action) + file;
      SCOPED_TRACE(target);
      fake = FakePlatform();
      SetUp();
      ASSERT_EQ(run({"Log"}), EXIT_DONE);  // find the call's number in a good run
      long n = 0;
      for (std::size_t i = 0; i < fake.call_log().size(); ++i)
        if (fake.call_log()[i] == target) n = static_cast<long>(i) + 1;
      if (n == 0) continue;  // the bulletins and the log are not synced
      fake = FakePlatform();
      SetUp();
      fake.fail_call(n);
      EXPECT_EQ(run({"Log"}), EXIT_FAILED);
      EXPECT_TRUE(bbs_files_unchanged());
      EXPECT_FALSE(renamed_anything());
      EXPECT_NE(fake.fake_console().err.find(label), std::string::npos)
          << fake.fake_console().err;
    }
  }
}
