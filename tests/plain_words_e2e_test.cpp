// What the program tells a new sysop in the usual mistakes, as he reads it:
// twin directories DOS cannot tell apart, a swap cut short, the BBS's
// files spelled in lower case.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/user_records.h"

using namespace e2e;

namespace {

TestUser caller() {
  TestUser u;
  u.name = "Plain Speaker";
  u.level = 30;
  u.calls = 21;
  u.messages = 5;
  u.last_call = "12-15-26";
  return u;
}

TEST(PlainWords, TwinDirectoriesOnTheBulletinPathStopTheRun) {
  POSIX_ONLY("a Windows folder cannot hold two names that differ only in case");
  struct Case {
    const char* what;
    std::vector<std::string> directories;  // made under the drive's root
    const char* told;
  } cases[] = {
      {"bull and BULL side by side", {"BBS/BULL", "BBS/bull"}, "its directory BULL is there twice"},
      {"BBS and bbs one level up", {"BBS/BULL", "bbs"}, "its directory BBS is there twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir drive;
    for (const std::string& d : c.directories) fs::create_directories(drive / d);
    const fs::path bbs = drive / "BBS";
    write_file(bbs / "USERS.BBS", user_record(caller()));
    write_file(bbs / "LASTREAD.BBS", random_bytes(400, 1));
    write_file(bbs / "COMBINED.BBS", random_bytes(200, 2));
    write_file(bbs / "CONFIG.BBS", config_file("C:\\BBS\\BULL\\"));
    const auto before = snapshot(drive.path());
    const RunOutput r = run_program(bbs, {"Ram3", "--drive", "C=" + drive.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DOS cannot tell them apart"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(drive.path()), before);
  }
}

TEST(PlainWords, AUsersFileRenamedAwayByACutSwapNamesTheWordsThatHealIt) {
  ScratchDir dir;
  put_one_user_bbs(dir, caller());
  ASSERT_EQ(run_program(dir.path(), {"Ram3"}).status, 0);
  fs::rename(dir / "USERS.BBS", dir / "MAINT.TMP");
  const auto before = snapshot(dir.path());
  const RunOutput r = run_program(dir.path(), {"Ram3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("talmerune --go-back or --finish-swap"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Unable to open"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(PlainWords, ThePreviewSpellsTheFilesAsTheRunWillWriteThem) {
  // Made in lower case from the start: a rename that changes only the case
  // is not one on every file system (wine's keeps the old spelling).
  ScratchDir dir;
  dir.put("users.bbs", user_record(caller()));
  dir.put("lastread.bbs", random_bytes(400, 1));
  dir.put("combined.bbs", random_bytes(200, 2));
  dir.put("config.bbs", config_file(""));
  const RunOutput r = run_program(dir.path(), {"--dry-run", "Ram3"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = r.out;  // the prose as one line, whatever the width it is broken to
  for (char& ch : text)
    if (ch == '\n') ch = ' ';
  EXPECT_NE(text.find("would write its drafts (users.ba$, lastread.ba$, combined.ba$, "
                      "talmer.as$, talmer.an$, maint.un$) and sync them."),
            std::string::npos)
      << r.out;
  ASSERT_EQ(run_program(dir.path(), {"Ram3"}).status, 0);
  EXPECT_TRUE(dir.has("users.bak"));
}

}  // namespace
