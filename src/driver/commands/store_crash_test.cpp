// The store of earlier versions through every cut: a run that stores the
// backups and removes the oldest version past --keep, and a restore of a
// stored version, each stopped at every one of its fallible calls, with and
// without the power going out there. After each cut, and after whichever
// repair word the journal then needs, the BBS's three files are one whole
// version, the store holds no damaged folder, no version that was complete
// before the cut is lost (the oldest goes only once the new one is
// complete), and the backups the command set aside are under their names
// or stored whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "driver/store/version_store.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

constexpr int USERS = 60;

// A version of the three user files, by their bytes.
using Triple = std::vector<std::string>;

Triple files_at(const FakePlatform& fake, const char* const (&names)[3]) {
  Triple t;
  for (const char* name : names) t.push_back(fake.exists(name) ? fake.contents(name) : "<none>");
  return t;
}

// The complete versions in the store, each as its three files, checked
// against its record; a damaged folder fails the test.
std::vector<Triple> stored(FakePlatform& fake) {
  std::string why;
  const auto listing = list_store(fake, &why);
  EXPECT_TRUE(listing) << why;
  std::vector<Triple> versions;
  if (!listing) return versions;
  for (const StoredVersion& v : listing->damaged)
    ADD_FAILURE() << "damaged " << v.folder << ": " << v.problem;
  for (const StoredVersion& v : listing->versions) {
    EXPECT_TRUE(check_version(fake, v).matches) << v.folder << check_version(fake, v).differences;
    Triple t;
    for (const char* name : STORED_USER_FILES)
      t.push_back(fake.contents(stored_path(v.folder, name)));
    versions.push_back(t);
  }
  return versions;
}

bool holds(const std::vector<Triple>& versions, const Triple& t) {
  return std::find(versions.begin(), versions.end(), t) != versions.end();
}

// Two nights' runs, callers in between: one version stored, the second
// night's backups under the .BAK names.
void two_nights(FakePlatform& fake) {
  add_sample_bbs(fake, USERS);
  fake.host_clock = LocalTime{2026, 12, 20, 0, 4, 30, 0};
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  for (int night = 0; night < 2; ++night) {
    std::string users = fake.contents("USERS.BBS");
    for (int i = 0; i < 10; ++i) users += user_record(sample_user(100 * night + i), 3000u + i);
    fake.add_file("USERS.BBS", users);
    fake.add_file("LASTREAD.BBS", fake.contents("LASTREAD.BBS") + random_bytes(10 * 400, 5));
    fake.add_file("COMBINED.BBS", fake.contents("COMBINED.BBS") + random_bytes(10 * 200, 6));
    if (night == 0) {
      fake.host_clock.day = 21;
      ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
    }
  }
  fake.host_clock.day = 22;
  fake.fake_console() = FakeConsole{};
}

struct Scenario {
  const char* what;
  std::function<std::vector<std::string>(FakePlatform&)> words;  // on the two nights' BBS
};

std::string oldest_folder(FakePlatform& fake) {
  std::string why;
  return list_store(fake, &why)->versions.back().folder;
}

const Scenario SCENARIOS[] = {
    {"a run keeping one version",
     [](FakePlatform&) {
       std::vector<std::string> words = FULL_RUN;
       words.insert(words.end(), {"--keep", "1"});
       return words;
     }},
    {"a restore of the stored version",
     [](FakePlatform& fake) {
       return std::vector<std::string>{"talmerune", "--restore", oldest_folder(fake)};
     }},
};

}  // namespace

TEST(StoreCrash, EveryCutOfARunOrARestoreKeepsEveryCompleteVersion) {
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.what);
    FakePlatform clean;
    two_nights(clean);
    const std::vector<std::string> words = s.words(clean);
    const Triple bbs_before = files_at(clean, BBS_FILES);
    const Triple bak_before = files_at(clean, BAK_FILES);
    const std::vector<Triple> store_before = stored(clean);
    ASSERT_EQ(store_before.size(), 1u);
    const long start = clean.calls();
    ASSERT_EQ(run_maintenance(clean, words), EXIT_DONE) << clean.fake_console().err;
    const long count = clean.calls() - start;
    const Triple bbs_after = files_at(clean, BBS_FILES);
    ASSERT_TRUE(holds(stored(clean), bak_before)) << "the clean command stored the backups";

    long cuts = 0;
    for (long n = 1; n <= count + 1; ++n) {
      for (bool power : {false, true}) {
        for (const char* repair : {"--go-back", "--finish-swap"}) {
          SCOPED_TRACE("cut before call " + std::to_string(n) + (power ? ", power cut" : "") +
                       ", then " + repair);
          FakePlatform fake;
          two_nights(fake);
          (void)cut(fake, words, n > count ? 0 : n, power);
          if (fake.exists("MAINT.JNL")) {
            EXPECT_EQ(run_maintenance(fake, {"talmerune", repair}), EXIT_DONE)
                << fake.fake_console().err;
          }
          ++cuts;
          // The next command's start puts right what the store's own steps
          // outside the journal left.
          ASSERT_TRUE(heal_store(fake, canonical_bbs_names())) << fake.fake_console().err;
          EXPECT_TRUE(fake.violations().empty());

          const Triple bbs = files_at(fake, BBS_FILES);
          ASSERT_TRUE(bbs == bbs_before || bbs == bbs_after) << "the BBS's files out of step";
          const std::vector<Triple> now = stored(fake);
          const bool backups_stored = holds(now, bak_before);
          // The backups are never lost: stored whole, or where they were.
          EXPECT_TRUE(backups_stored || files_at(fake, BAK_FILES) == bak_before);
          if (bbs == bbs_after) {
            EXPECT_TRUE(backups_stored);
          }
          // The version stored before goes only once the new one is whole.
          for (const Triple& version : store_before)
            EXPECT_TRUE(holds(now, version) || backups_stored);
        }
      }
    }
    EXPECT_GT(cuts, 4 * count);
  }
}
