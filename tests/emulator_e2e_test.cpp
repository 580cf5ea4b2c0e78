// The BBS as an emulator leaves its drive on the host: lower-case names,
// CONFIG.BBS holding a DOS path with a drive letter, the bulletin directory
// in another case; and the undo a sysop reaches for the morning after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/user_records.h"

using namespace e2e;

namespace {

// The literal texts further down depend on this count: "8 users", "the last run's 7" and "left 8
// records" must be changed along with it.
constexpr int USERS = 8;

// Eight callers, the third of whom Kil5 drops, in a directory named the way
// a DOS drive copied to the host often is.
struct DosBbs {
  // The default path carries a drive letter, so a Kil5 run on this fixture needs drive() or
  // --bulletin-dir among its words; without either it stops with status 1.
  explicit DosBbs(const std::string& config_path = "C:\\BBS\\BULL\\") {
    for (int i = 0; i < USERS; ++i) {
      TestUser u;
      u.name = "Caller " + std::to_string(i);
      // Only index 2 gets level 3 and the rest get 20, so a Kil5 run leaves 7 of the 8 records.
      u.level = static_cast<std::int16_t>(i == 2 ? 3 : 20);
      users += user_record(u, 200 + static_cast<unsigned>(i));
    }
    // The same bytes stay in the users member, so a test can still compare a backup with the
    // original after a run has replaced users.bbs.
    dir.put("users.bbs", users);
    // Each user has one 400-byte record here and one 200-byte record in combined.bbs, 3200 and
    // 1600 bytes in all. The three files must hold the same number of records.
    dir.put("lastread.bbs", random_bytes(USERS * 400, 3));
    dir.put("combined.bbs", random_bytes(USERS * 200, 4));
    dir.put("config.bbs", config_file(config_path));
    // The directories are lower case while CONFIG.BBS says BBS\BULL, so the bulletins arrive here
    // only if the path is matched without regard to case.
    fs::create_directories(dir / "bbs" / "bull");
  }
  // --drive C=DIR: drive C: is the scratch directory itself, so C:\BBS\ is
  // its bbs/ (found whatever its case).
  std::string drive() const { return "--drive=C=" + dir.path().string(); }

  ScratchDir dir;
  std::string users;
};

}  // namespace

TEST(Emulator, LowerCaseBbsWithADosPathRunsWithTheDriveMapped) {
  DosBbs bbs;
  const RunOutput r = run_program(bbs.dir.path(), {"Kil5", bbs.drive()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The bulletins land in bull/, the files are swapped, the backups are
  // named in the case of their pairs.
  EXPECT_TRUE(fs::is_regular_file(bbs.dir / "bbs/bull/talmer.asc"));
  EXPECT_TRUE(fs::is_regular_file(bbs.dir / "bbs/bull/talmer.ans"));
  // Seven records of 158 bytes make 1106; the two companion files below must shrink by the same
  // one record.
  EXPECT_EQ(bbs.dir.get("users.bbs").size(), (USERS - 1) * 158u);
  EXPECT_EQ(bbs.dir.get("users.bak"), bbs.users);
  EXPECT_EQ(bbs.dir.get("lastread.bbs").size(), (USERS - 1) * 400u);
  EXPECT_EQ(bbs.dir.get("combined.bbs").size(), (USERS - 1) * 200u);
  // The full listing also catches leftovers, since a temporary file still lying there would fail
  // it. The maint.und in it is the record of the swap that --undo relies on.
  EXPECT_EQ(bbs.dir.names(), (std::vector<std::string>{"bbs", "combined.bak", "combined.bbs",
                                                       "config.bbs", "lastread.bak",
                                                       "lastread.bbs", "maint.und", "users.bak",
                                                       "users.bbs"}));
}

TEST(Emulator, DosPathWithAnUnmappedDriveStopsAndSaysWhatToAdd) {
  DosBbs bbs;
  const auto before = snapshot(bbs.dir.path());
  const RunOutput r = run_program(bbs.dir.path(), {"Kil5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("CONFIG.BBS"), std::string::npos) << r.err;
  // The message must quote the path as CONFIG.BBS spells it, backslashes and drive letter
  // included.
  EXPECT_NE(r.err.find("C:\\BBS\\BULL\\"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--drive C="), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(bbs.dir.path()), before);
}

TEST(Emulator, RelativeDosPathAndTheBulletinDirOption) {
  // With no drive letter the path is followed from the BBS directory, so this run needs no
  // --drive.
  DosBbs relative("BBS\\BULL\\");
  RunOutput r = run_program(relative.dir.path(), {"Kil5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(relative.dir / "bbs/bull/talmer.asc"));

  // This fixture names C: and the run maps no drive, which alone would stop it; --bulletin-dir
  // takes the place of the configured path, so the run succeeds.
  DosBbs overridden;
  fs::create_directory(overridden.dir / "elsewhere");
  r = run_program(overridden.dir.path(), {"Kil5", "--bulletin-dir", "elsewhere"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(overridden.dir / "elsewhere/talmer.asc"));
  // The option replaces the configured directory and does not add a second destination.
  EXPECT_FALSE(fs::exists(overridden.dir / "bbs/bull/talmer.asc"));
}

TEST(Emulator, TwoNamesForOneFileStopTheRun) {
  POSIX_ONLY("a Windows folder cannot hold two names that differ only in case");
  DosBbs bbs;
  // Both names hold identical bytes, so the refusal rests on the names alone and not on a
  // difference in content.
  bbs.dir.put("USERS.BBS", bbs.users);
  const auto before = snapshot(bbs.dir.path());
  const RunOutput r = run_program(bbs.dir.path(), {"Kil5", bbs.drive()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("USERS.BBS is here twice, as USERS.BBS and users.bbs"), std::string::npos)
      << r.err;
  EXPECT_EQ(snapshot(bbs.dir.path()), before);
}

// The morning after: the sysop undoes last night's run, and undoes the undo.
TEST(Undo, PutsTheBbsFilesBackByteForByteAndAgainRedoesTheRun) {
  DosBbs bbs;
  // These copies must be taken before the run replaces the files; the users file needs none
  // because the fixture keeps it.
  const std::string last_read = bbs.dir.get("lastread.bbs");
  const std::string combined = bbs.dir.get("combined.bbs");
  ASSERT_EQ(run_program(bbs.dir.path(), {"Kil5", bbs.drive()}).status, 0);
  // The run's own results are kept for the second undo, which has to bring them back.
  const std::string run_users = bbs.dir.get("users.bbs");
  const std::string run_last_read = bbs.dir.get("lastread.bbs");

  // The preview touches nothing.
  const auto after_run = snapshot(bbs.dir.path());
  RunOutput r = run_program(bbs.dir.path(), {"--undo", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "TALMERUNE undo, dry run: would put back 8 users; the last run's 7 become the "
            "backup.\nThe reports of that run, talmer.asc and talmer.ans in the bulletin "
            "directory, would stay as it wrote them.\nNothing was changed.\n");
  EXPECT_EQ(snapshot(bbs.dir.path()), after_run);

  // Undo exchanges the live files with their backups, so users.bak now holds the run's 7 records.
  // That is what lets the same command, given again, redo the run. Neither call needs --drive.
  r = run_program(bbs.dir.path(), {"--undo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bbs.dir.get("users.bbs"), bbs.users);
  EXPECT_EQ(bbs.dir.get("lastread.bbs"), last_read);
  EXPECT_EQ(bbs.dir.get("combined.bbs"), combined);
  EXPECT_EQ(bbs.dir.get("users.bak"), run_users);

  r = run_program(bbs.dir.path(), {"--undo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bbs.dir.get("users.bbs"), run_users);
  EXPECT_EQ(bbs.dir.get("lastread.bbs"), run_last_read);
  EXPECT_EQ(bbs.dir.get("users.bak"), bbs.users);
}

// What makes an undo unsafe stops it before it touches a file.
TEST(Undo, RefusesBackupsThatAreNoWholeEarlierVersion) {
  struct Case {
    const char* what;
    void (*spoil)(DosBbs&);
    const char* told;
  } cases[] = {
      {"no record of a swap", [](DosBbs& b) { fs::remove(b.dir / "maint.und"); },
       "Nothing to undo: maint.und cannot be opened"},
      {"a backup emptied by a run that stopped mid-pass",
       [](DosBbs& b) { b.dir.put("users.bak", b.users.substr(0, 3 * 158)); },
       "users.bak is not the backup the last swap left: it holds 3 records where that swap "
       "left 8 records"},
      {"a backup of the same length with other bytes",
       [](DosBbs& b) {
         std::string other = b.dir.get("lastread.bak");
         other[500] = static_cast<char>(other[500] ^ 1);
         b.dir.put("lastread.bak", other);
       },
       "lastread.bak is not the backup the last swap left: it holds 8 records where that swap "
       "left 8 records, with other bytes"},
      {"a record that is not one", [](DosBbs& b) { b.dir.put("maint.und", "hello\r\n"); },
       "maint.und is damaged: it is not a record of a swap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosBbs bbs;
    ASSERT_EQ(run_program(bbs.dir.path(), {"Kil5", bbs.drive()}).status, 0);
    c.spoil(bbs);
    const auto before = snapshot(bbs.dir.path());
    for (const char* extra : {"--dry-run", "--force"}) {
      const RunOutput r = run_program(bbs.dir.path(), {"--undo", extra});
      EXPECT_EQ(r.status, 1) << extra;
      EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
      EXPECT_EQ(snapshot(bbs.dir.path()), before) << extra;
    }
  }
}

// Callers logged in since the run: undoing would lose that, so it takes
// --force.
TEST(Undo, BbsFilesChangedSinceTheRunTakeForce) {
  DosBbs bbs;
  ASSERT_EQ(run_program(bbs.dir.path(), {"Kil5", bbs.drive()}).status, 0);
  TestUser newcomer;
  newcomer.name = "New Caller";
  // One record is appended to each of the three files, 158, 400 and 200 bytes, so they stay in
  // step at 7 + 1 = 8 records.
  bbs.dir.put("users.bbs", bbs.dir.get("users.bbs") + user_record(newcomer));
  bbs.dir.put("lastread.bbs", bbs.dir.get("lastread.bbs") + random_bytes(400, 8));
  bbs.dir.put("combined.bbs", bbs.dir.get("combined.bbs") + random_bytes(200, 9));
  const auto before = snapshot(bbs.dir.path());
  RunOutput r = run_program(bbs.dir.path(), {"--undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("users.bbs changed since the last swap: 7 records then, 8 records now: 1 record "
                       "added."),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--undo --force"), std::string::npos);
  EXPECT_EQ(snapshot(bbs.dir.path()), before);

  r = run_program(bbs.dir.path(), {"--undo", "--force"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The forced undo restores the base from before the run, so the new caller is no longer in
  // users.bbs.
  EXPECT_EQ(bbs.dir.get("users.bbs"), bbs.users);
  // The live file held 7 + 1 records when the undo was forced, so the backup made from it is 8 *
  // 158 = 1264 bytes.
  EXPECT_EQ(bbs.dir.get("users.bak").size(), 8u * 158);
}
