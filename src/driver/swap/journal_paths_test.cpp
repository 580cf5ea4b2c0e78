// The names a journal may hold: every name the program writes, in any DOS
// case, and nothing else; a bulletin path held to the bulletin directory
// by identity, a link on the way refused.
#include "driver/swap/journal_paths.h"

#include <gtest/gtest.h>

#include "driver/command_line/exit_status.h"
#include "driver/commands/maintenance_run.h"
#include "driver/store/version_store.h"
#include "driver/swap/journaled_swap.h"
#include "testing/host_form.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

namespace {

TEST(JournalPaths, OnlyTheProgramsOwnNamesStandInAJournal) {
  struct Case {
    const char* path;
    JournalPlace place;          // in a step, a name or a may-replace line
    JournalPlace as_version;     // in a version line
  } cases[] = {
      {"USERS.BBS", JournalPlace::bbs_directory, JournalPlace::bbs_directory},
      {"lastread.bak", JournalPlace::bbs_directory, JournalPlace::bbs_directory},
      {"Combined.Ba$", JournalPlace::bbs_directory, JournalPlace::bbs_directory},
      {"MAINT.TMP", JournalPlace::bbs_directory, JournalPlace::bbs_directory},
      {"maint.tm7", JournalPlace::bbs_directory, JournalPlace::bbs_directory},
      {"MAINT.TM0", JournalPlace::refused, JournalPlace::refused},
      {"MAINT.TM10", JournalPlace::refused, JournalPlace::refused},
      {"MAINT.UN$", JournalPlace::bbs_directory, JournalPlace::refused},
      {"MAINT.JNL", JournalPlace::bbs_directory, JournalPlace::refused},
      {"ratio.lo$", JournalPlace::bbs_directory, JournalPlace::refused},
      {"talmer.as$", JournalPlace::bulletin, JournalPlace::refused},
      {"BULL/TALMER.ANS", JournalPlace::bulletin, JournalPlace::refused},
      {"/srv/dos/c/BULL/talmer.an$", JournalPlace::bulletin, JournalPlace::refused},
      {"MAINT.OLD/20261220.001/USERS.BAK", JournalPlace::store, JournalPlace::store},
      {"maint.old/20261220.001/version.re$", JournalPlace::store, JournalPlace::refused},
      {"MAINT.OLD/20261220.001/TALMER.ASC", JournalPlace::store, JournalPlace::refused},
      {"MAINT.OLD/2026122.001/USERS.BAK", JournalPlace::refused, JournalPlace::refused},
      {"MAINT.OLD/20261220.001/../USERS.BAK", JournalPlace::refused, JournalPlace::refused},
      {"MAINT.OLD/20261220.001/X/USERS.BAK", JournalPlace::refused, JournalPlace::refused},
      {"CONFIG.BBS", JournalPlace::refused, JournalPlace::refused},
      {"SHADOW.TXT", JournalPlace::refused, JournalPlace::refused},
      {"EVIL.BAT", JournalPlace::refused, JournalPlace::refused},
      {"../../../../HOST/important.conf", JournalPlace::refused, JournalPlace::refused},
      {"/etc/shadow", JournalPlace::refused, JournalPlace::refused},
      {"../USERS.BBS", JournalPlace::refused, JournalPlace::refused},
      {"./USERS.BBS", JournalPlace::refused, JournalPlace::refused},
      {"..", JournalPlace::refused, JournalPlace::refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(journal_place(c.path, false), c.place);
    EXPECT_EQ(journal_place(c.path, true), c.as_version);
    EXPECT_EQ(journal_path_problem(c.path, false).empty(), c.place != JournalPlace::refused);
  }
  EXPECT_EQ(journal_place(std::string("USERS.BBS\0", 10), false), JournalPlace::refused);
  EXPECT_EQ(journal_place(std::string("BULL\0/talmer.asc", 16), false), JournalPlace::refused);
  // The store's own names, as it spells them.
  for (const char* name : {"USERS.BAK", "TALMER.ANS", "VERSION.REC", VERSION_RECORD_GOING})
    EXPECT_EQ(journal_place(stored_path("20270101.999", name), false), JournalPlace::store) << name;
  EXPECT_EQ(journal_place(std::string(STORE_DIRECTORY) + "/20270101.001/USERS.BAK", true),
            JournalPlace::store);
  EXPECT_TRUE(may_hold_a_version("MAINT.TMP"));
  EXPECT_FALSE(may_hold_a_version("BULL/talmer.as$"));
}

struct Places : ::testing::Test {
  Places() {
    fake.add_directory("BULL");
    fake.add_directory("OTHER");
  }
  JournalConfinement confine(const std::vector<std::string>& paths, const BulletinPlace& place) {
    std::vector<JournalPathLine> lines;
    for (std::size_t i = 0; i < paths.size(); ++i) lines.push_back({paths[i], 4 + i});
    return confine_journal(fake, lines, place);
  }
  FakePlatform fake;
};

TEST_F(Places, ABulletinPathMustBeInTheVeryBulletinDirectory) {
  const BulletinPlace bull{true, "BULL/", ""};
  EXPECT_EQ(confine({"USERS.BBS", "BULL/talmer.as$", "BULL/talmer.asc"}, bull).damage, "");
  // The same directory by another name is the same directory.
  fake.add_directory("/srv/dos/c/BULL");
  fake.add_directory("/srv/dos/c2/BULL");
  fake.real_paths["/srv/dos/c/BULL"] = "/bbs/BULL";
  EXPECT_EQ(confine({"/srv/dos/c/BULL/talmer.as$"}, bull).damage, "");
  struct Case {
    const char* path;
    const char* told;
  } cases[] = {
      {"OTHER/talmer.asc", "line 5: OTHER/talmer.asc is outside"},
      {"talmer.asc", "line 5: talmer.asc is outside"},
      {"/srv/dos/c2/BULL/talmer.asc", "line 5: /srv/dos/c2/BULL/talmer.asc is outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(confine({"BULL/talmer.as$", c.path}, bull).damage.rfind(c.told, 0), 0u)
        << confine({"BULL/talmer.as$", c.path}, bull).damage;
  }
  // A link in place of the bulletin directory is no directory of its.
  fake.add_symlink("LINKED", "/host");
  EXPECT_NE(confine({"LINKED/talmer.asc"}, bull).damage, "");
  // Bare names when the bulletins go to the BBS directory.
  EXPECT_EQ(confine({"talmer.as$", "TALMER.ASC"}, BulletinPlace{true, "", ""}).damage, "");
  EXPECT_NE(confine({"BULL/talmer.as$"}, BulletinPlace{true, "", ""}).damage, "");
}

TEST_F(Places, WithoutTheBulletinDirectoryItsPathsAreLeftAlone) {
  const BulletinPlace unknown{false, "", "\nadd --drive C=DIR"};
  const JournalConfinement c =
      confine({"USERS.BBS", "/srv/dos/c/BULL/talmer.as$", "/srv/dos/c/BULL/talmer.asc",
               "/srv/dos/c/BULL/talmer.as$"},
              unknown);
  EXPECT_EQ(c.damage, "");
  EXPECT_EQ(c.unplaced, (std::vector<std::string>{"/srv/dos/c/BULL/talmer.as$",
                                                  "/srv/dos/c/BULL/talmer.asc"}));
  SwapJournal j;
  j.steps.push_back({JournalStep::Kind::rename, JournalStep::Phase::user, "USERS.BA$", "USERS.BBS"});
  j.steps.push_back({JournalStep::Kind::replace, JournalStep::Phase::last,
                     "/srv/dos/c/BULL/talmer.as$", "/srv/dos/c/BULL/talmer.asc"});
  j.names = {"MAINT.TMP", "/srv/dos/c/BULL/talmer.as$"};
  j.may_replace = {"/srv/dos/c/BULL/talmer.asc", "USERS.BAK"};
  j.command_steps = j.steps;  // a repair's journal keeps the command's too
  const SwapJournal kept = without_unplaced(j, c.unplaced);
  ASSERT_EQ(kept.steps.size(), 1u);
  EXPECT_EQ(kept.command_steps, kept.steps);
  EXPECT_EQ(kept.steps[0].to, "USERS.BBS");
  EXPECT_EQ(kept.names, std::vector<std::string>{"MAINT.TMP"});
  EXPECT_EQ(kept.may_replace, std::vector<std::string>{"USERS.BAK"});
}

}  // namespace

namespace {

// A DOS program swaps a link to a host directory in for the bulletin
// directory after the run has checked it and written its journal: the
// bulletin's step fails rather than follow the link, the user files are
// swapped all the same, and the host's directory is as it was.
TEST(JournalPaths, ALinkSwappedInForTheBulletinDirectoryTakesNoStepOutOfIt) {
  using namespace test_bbs;
  auto put = [](FakePlatform& f) {
    add_sample_bbs(f, 10);
    f.add_directory("/host");
    f.add_file("/host/talmer.asc", "the host's own file");
  };
  const long n = call_of(put, "replace BULL/talmer.as$ BULL/talmer.asc");
  ASSERT_GT(n, 0);
  FakePlatform fake;
  put(fake);
  const auto before = snapshot(fake);
  fake.at_call(fake.calls() + n,
               [](FakePlatform& f) { f.swap_in_link("BULL", "BULL.OLD", "/host"); });
  EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_NOT_ROTATED);
  const auto after = snapshot(fake);
  for (const auto& [name, bytes] : after) {
    if (name.rfind("/host/", 0) == 0) {
      EXPECT_EQ(in(before, name), bytes) << name;
    }
  }
  EXPECT_EQ(fake.contents("/host/talmer.asc"), "the host's own file");
  EXPECT_FALSE(fake.exists("/host/talmer.as$"));
  EXPECT_TRUE(fake.exists("BULL.OLD/talmer.as$"));  // the draft stays where it was made
  EXPECT_NE(in(after, "USERS.BBS"), in(before, "USERS.BBS"));  // the swap went through
  EXPECT_EQ(in(after, "USERS.BAK"), in(before, "USERS.BBS"));
  EXPECT_NE(fake.fake_console().err.find(host_form("Unable to rename BULL/talmer.as$ to BULL/talmer.asc")),
            std::string::npos)
      << fake.fake_console().err;
  EXPECT_TRUE(fake.violations().empty());
}

}  // namespace

namespace {

// Where a cut is told (at the start of any command), a version is looked
// for only in the BBS directory and the store: a file elsewhere that a
// journal names, of a version's very size, is never opened.
TEST(JournalPaths, AVersionIsNeverLookedForOutsideTheBbsDirectoryAndTheStore) {
  FakePlatform fake;
  fake.add_directory("/host");
  fake.add_file("/host/talmer.asc", "12345");
  fake.add_file("USERS.BAK", "12345");
  SwapJournal j;
  j.command = "run";
  j.made_by = "run";
  j.versions.push_back({0, false, "USERS.BBS", "USERS.BAK", {5, 1, ChecksumKind::xxh3}});
  j.steps.push_back({JournalStep::Kind::remove, JournalStep::Phase::last, "/host/talmer.asc", ""});
  (void)describe_cut(fake, j, canonical_bbs_names());
  bool opened_bak = false;
  for (const std::string& call : fake.call_log()) {
    EXPECT_EQ(call.find("/host"), std::string::npos) << call;
    opened_bak = opened_bak || call == "open USERS.BAK";
  }
  EXPECT_TRUE(opened_bak);  // the BBS directory's own name is looked at
}

}  // namespace
