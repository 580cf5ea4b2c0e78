// The guard against a mass deletion: its limit, exactly at it and one past
// it, the small base, and a run that stops for it before the swap while the
// preview shows the same figure.
#include "driver/commands/drop_guard.h"

#include <gtest/gtest.h>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/user_records.h"

namespace {

// A BBS of `users` users of which the first `low` have level 3 (dropped by
// Kil5 for their level).
void add_base(FakePlatform& fake, int users, int low) {
  fake.clock = LocalTime{2026, 12, 20, 0, 3, 14, 15};
  std::string records;
  for (int i = 0; i < users; ++i) {
    TestUser u;
    u.name = "Caller " + std::to_string(i);
    u.level = static_cast<std::int16_t>(i < low ? 3 : 20);
    records += user_record(u, 100u + i);
  }
  fake.add_file("USERS.BBS", records);
  fake.add_file("LASTREAD.BBS", random_bytes(static_cast<std::size_t>(users) * 400, 1));
  fake.add_file("COMBINED.BBS", random_bytes(static_cast<std::size_t>(users) * 200, 2));
  fake.add_file("CONFIG.BBS", config_file("BULL/"));
  fake.add_directory("BULL/");
}

}  // namespace

TEST(DropGuard, StopsPastItsLimitNeverAtIt) {
  struct Case {
    std::uint64_t users, dropped, limit;
    bool stops;
  } cases[] = {
      {10, 5, 50, false},   // exactly 50%
      {10, 6, 50, true},    // one past
      {2000, 1000, 50, false},
      {2000, 1001, 50, true},
      {2000, 1544, 100, false},
      {2000, 2000, 100, false},  // --max-drop 100 lets even every user go
      {2000, 0, 0, false},
      {2000, 1, 0, true},
      {9, 8, 50, false},    // a base under ten users: only all of it counts
      {9, 9, 50, true},
      {1, 1, 50, true},
      {1, 1, 100, false},
      {0, 0, 50, false},    // an empty base drops nobody
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dropped) + " of " + std::to_string(c.users) + ", limit " +
                 std::to_string(c.limit));
    DropCounts counts;
    counts.users = c.users;
    counts.dropped = counts.for_level = c.dropped;
    EXPECT_EQ(drops_too_many(counts, c.limit), c.stops);
  }
}

// At the limit the run goes through; one user past it the run stops before
// anything is replaced, says how many for each reason and how to go on, and
// the preview says the same.
TEST(DropGuard, ARunPastTheLimitStopsBeforeTheSwapAndThePreviewSaysSo) {
  const std::vector<std::string> WORDS = {"talmerune", "Kil5", "Del1000"};
  for (int low : {5, 6}) {
    SCOPED_TRACE(std::to_string(low) + " of 10 dropped");
    FakePlatform fake;
    add_base(fake, 10, low);
    const std::string before[3] = {fake.contents("USERS.BBS"), fake.contents("LASTREAD.BBS"),
                                   fake.contents("COMBINED.BBS")};
    const int status = run_maintenance(fake, WORDS);
    const std::string& err = fake.fake_console().err;
    if (low == 5) {
      EXPECT_EQ(status, 0) << err;
      EXPECT_EQ(fake.contents("USERS.BBS").size(), 5u * 158);
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("\nThe run would drop 6 of 10 users (60%): 6 for their level, 0 for not "
                       "calling, 0 of them for both, more than --max-drop 50 allows. It stopped "
                       "before replacing anything."),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("--dry-run"), std::string::npos);
    EXPECT_NE(err.find("--max-drop 100"), std::string::npos);
    EXPECT_EQ(fake.contents("USERS.BBS"), before[0]);
    EXPECT_EQ(fake.contents("LASTREAD.BBS"), before[1]);
    EXPECT_EQ(fake.contents("COMBINED.BBS"), before[2]);
    EXPECT_FALSE(fake.exists("MAINT.UND"));
    EXPECT_FALSE(fake.exists("BULL/talmer.asc"));
    EXPECT_TRUE(fake.violations().empty());

    std::vector<std::string> preview = WORDS;
    preview.push_back("--dry-run");
    FakePlatform look;
    add_base(look, 10, low);
    EXPECT_EQ(run_maintenance(look, preview), 0);
    EXPECT_NE(look.fake_console().out.find("A run with these words would stop: it would drop 6 "
                                           "of 10 users (60%)"),
              std::string::npos)
        << look.fake_console().out;
    // It promises no drafts and no renames of a run that would stop.
    const std::string& shown = look.fake_console().out;
    EXPECT_EQ(shown.substr(shown.rfind("\n\n") + 2),
              "Nothing was written, and a run with these words would replace nothing.\n");

    std::vector<std::string> allowed = WORDS;
    allowed.push_back("--max-drop=100");
    EXPECT_EQ(run_maintenance(fake, allowed), 0) << fake.fake_console().err;
    EXPECT_EQ(fake.contents("USERS.BBS").size(), 4u * 158);
  }
}
