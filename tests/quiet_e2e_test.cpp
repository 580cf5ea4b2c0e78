// The program as a nightly cron job runs it: --quiet leaves one summary
// line on standard output and sends only trouble to the error stream, so
// cron's mail brings exactly what needs the sysop; the repair words, run
// before the BBS starts, say nothing and succeed when there is nothing to
// heal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/user_records.h"

using namespace e2e;

namespace {

std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TestUser caller() {
  TestUser u;
  u.name = "Night Owl";
  u.level = 30;
  u.calls = 21;
  u.messages = 5;
  u.last_call = "12-15-26";
  return u;
}

TEST(QuietProgram, ASoundRunLeavesOneLineAndNothingOnTheErrorStream) {
  ScratchDir dir;
  put_one_user_bbs(dir, caller());
  const RunOutput r = run_program(dir.path(), {"--quiet", "Ram3", "Del30", "Log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines(r.out), 1u) << r.out;
  EXPECT_EQ(r.out,
            "2026-12-20 12:00:00 talmerune: Ram3 Del30 Kil0, levels not switched, flags not "
            "switched, exempt FvipA1, Log; users read 1, kept 1, exempt 0, dropped 0 (for level "
            "0, for inactivity 0, for both 0), levels raised 0, lowered 0, flags changed 0; exit "
            "0\n");
  // The run itself is the same as without --quiet.
  EXPECT_TRUE(dir.has("USERS.BAK"));
  EXPECT_TRUE(dir.has("RATIO.LOG"));
}

TEST(QuietProgram, ARunThatCannotStartSaysWhyOnTheErrorStreamOnly) {
  ScratchDir dir;
  put_one_user_bbs(dir, caller());
  dir.put("CONFIG.BBS", config_file("C:\\BBS\\BULL\\"));
  const auto before = snapshot(dir.path());
  const RunOutput r = run_program(dir.path(), {"--quiet", "Ram3", "Del30", "Log"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--drive C="), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(QuietProgram, EveryWordThatSaysOtherThanWhatTheRunTakesIsNamed) {
  ScratchDir dir;
  put_one_user_bbs(dir, caller());
  const RunOutput r =
      run_program(dir.path(), {"--quiet", "Dell30", "Kill5", "Ramm3", "Ram=3", "FnorE4"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "\nDell30: Del reads no number here, so Del is 1000, the default."
            "\nKill5: Kil reads no number here, so Kil is 0: no user is deleted for a low level."
            "\nRamm3: Ram reads no number here, so Ram is 10, the default."
            "\nRam=3: Ram is given more than once, and the first, Ramm3, decides; this word is "
            "not read."
            "\nFnorE4: Fnor takes a set letter A to D and a flag number 1 to 8 (as in FnorD4); E "
            "is no set letter, so the word is not read and Fnor switches no flag.\n");
  // The summary states the settings the run took.
  EXPECT_NE(r.out.find("talmerune: Ram10 Del1000 Kil0, levels not switched, flags not "
                       "switched,"),
            std::string::npos)
      << r.out;
}

TEST(QuietProgram, RepairWordsWithNothingCutSucceedSilently) {
  ScratchDir dir;
  put_one_user_bbs(dir, caller());
  const auto before = snapshot(dir.path());
  for (const char* word : {"--go-back", "--finish-swap"}) {
    SCOPED_TRACE(word);
    const RunOutput r = run_program(dir.path(), {word, "--quiet"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // Without --quiet it says there was nothing to do, and still succeeds.
    const RunOutput loud = run_program(dir.path(), {word});
    EXPECT_EQ(loud.status, 0);
    EXPECT_NE(loud.out.find("No swap is cut short here"), std::string::npos);
  }
  EXPECT_EQ(snapshot(dir.path()), before);
}

// The start hook lets the emulator start only on the BBS's files: in a
// directory without USERS.BBS, or an empty one, it fails, loudly.
TEST(QuietProgram, TheStartHookFailsWithoutTheUserFiles) {
  ScratchDir missing, empty;
  put_one_user_bbs(missing, caller());
  fs::remove(missing / "USERS.BBS");
  for (const ScratchDir* dir : {&missing, &empty}) {
    for (const char* word : {"--go-back", "--finish-swap"}) {
      SCOPED_TRACE(dir->path().string() + " " + word);
      const RunOutput r = run_program(dir->path(), {word, "--quiet"});
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("USERS.BBS is missing."), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("The BBS must not start"), std::string::npos) << r.err;
    }
  }
  EXPECT_FALSE(fs::exists(missing / "USERS.BBS"));
}

TEST(QuietProgram, GoBackHealsACutSwapSilently) {
  ScratchDir dir;
  put_one_user_bbs(dir, caller());
  const std::string users = dir.get("USERS.BBS");
  dir.put("USERS.BAK", users);
  dir.put("LASTREAD.BAK", dir.get("LASTREAD.BBS"));
  dir.put("COMBINED.BAK", dir.get("COMBINED.BBS"));
  // The power went out after the first rename of the swap.
  fs::rename(dir / "USERS.BBS", dir / "MAINT.TMP");
  const RunOutput r = run_program(dir.path(), {"--go-back", "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.get("USERS.BBS"), users);
  EXPECT_FALSE(dir.has("MAINT.TMP"));
}

}  // namespace
