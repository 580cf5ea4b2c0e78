// The store's part of a replacement on the in-memory platform: the .BAK
// version moved in whole by rename, its reports copied, its record first in
// the journal; removed again whole; and a move or a removal cut at any call
// put right by a repair word and the next start.
#include "driver/store/store_moves.h"

#include <gtest/gtest.h>

#include "driver/command_line/exit_status.h"
#include "driver/commands/maintenance_run.h"
#include "driver/swap/replacement.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

std::string listed(const FakePlatform& fake) {
  std::string text;
  for (const std::string& name : fake.file_names()) text += name + " ";
  return text;
}

// The .BAK version moved into the store as a command's replacement moves
// it, with nothing else replaced: the folder it went into.
std::optional<std::string> store_the_backups(FakePlatform& fake,
                                             const std::vector<std::string>& reports) {
  const BbsNames names = canonical_bbs_names();
  std::optional<StorePlan> plan = plan_store(fake, names, 5, false);
  if (!plan || !prepare_store(fake, *plan, reports)) return std::nullopt;
  StoreMoves moves(fake, names, *plan);
  Replacement replacement(names, "run");
  replacement.add_part(moves);
  const int status = apply_replacement(fake, replacement).status;
  fake.release_stop_signals();
  if (status != EXIT_DONE) return std::nullopt;
  return plan->folder;
}

}  // namespace

// The .BAK version moved in whole, its reports copied, its record with it;
// then removed again, and nothing else touched.
TEST(StoreMoves, TheBackupsMoveInByRenameAndGoAgainWhole) {
  FakePlatform fake;
  add_sample_bbs(fake, 20);
  fake.host_clock = LocalTime{2026, 12, 21, 1, 4, 30, 0};
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  const auto before = snapshot(fake);
  const auto folder =
      store_the_backups(fake, {"BULL/talmer.asc", "BULL/talmer.ans", "RATIO.LOG"});
  ASSERT_TRUE(folder) << fake.fake_console().err;
  EXPECT_EQ(*folder, "20261221.001");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(fake.exists(BAK_FILES[i]));
    EXPECT_EQ(fake.contents(stored_path(*folder, STORED_USER_FILES[i])), *in(before, BAK_FILES[i]));
  }
  EXPECT_EQ(fake.contents(stored_path(*folder, "RATIO.LOG")), *in(before, "RATIO.LOG"));
  EXPECT_EQ(fake.contents("RATIO.LOG"), *in(before, "RATIO.LOG"));  // a copy
  EXPECT_FALSE(fake.exists("MAINT.JNL"));
  std::string why;
  const StoreListing listing = *list_store(fake, &why);
  ASSERT_EQ(listing.versions.size(), 1u);
  EXPECT_EQ(listing.versions[0].record->users, 20u);
  EXPECT_EQ(listing.versions[0].record->set_aside_by, "run");
  EXPECT_TRUE(check_version(fake, listing.versions[0]).matches);
  EXPECT_TRUE(fake.violations().empty());

  // Through a power cut it is all there.
  fake.power_cut();
  EXPECT_TRUE(check_version(fake, list_store(fake, &why)->versions.at(0)).matches);

  ASSERT_TRUE(remove_stored_version(fake, *folder));
  EXPECT_EQ(fake.entry_kind(stored_path(*folder)), EntryKind::none);
  EXPECT_EQ(fake.entry_kind(STORE_DIRECTORY), EntryKind::directory);
}

// A move into the store cut at any call, and a removal cut at any call:
// the repair word the journal asks for, then the next start, put the .BAK
// files back or store them whole, or finish the removal.
TEST(StoreMoves, ACutMoveOrRemovalIsPutRight) {
  FakePlatform clean;
  add_sample_bbs(clean, 6);
  ASSERT_EQ(run_maintenance(clean, FULL_RUN), EXIT_DONE);
  const auto after_run = snapshot(clean);
  const BbsNames names = canonical_bbs_names();
  long cuts = 0;
  for (const char* word : {"--go-back", "--finish-swap"}) {
    for (bool power : {false, true}) {
      for (long n = 1;; ++n) {
        SCOPED_TRACE(std::string(power ? "power cut at call " : "stopped at call ") +
                     std::to_string(n) + ", then " + word);
        FakePlatform fake;
        add_sample_bbs(fake, 6);
        ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
        fake.stop_at_call(fake.calls() + n);
        bool stopped = false, stored = false;
        try {
          const auto folder = store_the_backups(fake, {"", "", "RATIO.LOG"});
          ASSERT_TRUE(folder);
          stored = true;
          ASSERT_TRUE(remove_stored_version(fake, *folder));
        } catch (const ProcessStopped&) {
          stopped = true;
        }
        fake.stop_at_call(0);
        if (!stopped) break;
        ++cuts;
        if (power) fake.power_cut();
        if (fake.exists("MAINT.JNL")) {
          ASSERT_EQ(run_maintenance(fake, {"talmerune", word}), EXIT_DONE)
              << fake.fake_console().err;
        }
        ASSERT_TRUE(heal_store(fake, names)) << fake.fake_console().err;
        // Either the version is stored whole, or the backups are where they
        // were, or (once it was stored) its removal is finished.
        std::string why;
        const auto listing = list_store(fake, &why);
        ASSERT_TRUE(listing) << why;
        EXPECT_TRUE(listing->damaged.empty());
        if (listing->versions.empty() && stored) {
          for (const char* bak : BAK_FILES) EXPECT_FALSE(fake.exists(bak)) << bak;
        } else if (listing->versions.empty()) {
          for (const char* bak : BAK_FILES)
            EXPECT_TRUE(fake.contents(bak) == *in(after_run, bak))
                << bak << ": " << listed(fake) << fake.fake_console().err;
        } else {
          EXPECT_TRUE(check_version(fake, listing->versions[0]).matches);
          for (const char* bak : BAK_FILES) EXPECT_FALSE(fake.exists(bak)) << bak;
        }
        for (const char* bbs : BBS_FILES) EXPECT_EQ(fake.contents(bbs), *in(after_run, bbs));
        EXPECT_FALSE(fake.exists("MAINT.JNL"));
        EXPECT_TRUE(fake.violations().empty());
      }
    }
  }
  EXPECT_GT(cuts, 20);
}
