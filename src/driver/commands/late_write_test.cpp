// A caller who writes the user files while the run puts its own in place:
// a DOS program that opened USERS.BBS, LASTREAD.BBS and COMBINED.BBS before
// the run appends a record to each through the files it holds, at every
// call of the swap from the journal's rename to its removal. The run
// stops with status 1, and the caller's records are in the BBS's files:
// before the first rename nothing is changed; after it every step is taken
// back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "driver/store/version_store.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

constexpr int USERS = 40;

// A second night: the first run's backups and its stored version there,
// and callers since.
void second_night(FakePlatform& fake) {
  add_sample_bbs(fake, USERS);
  fake.host_clock = LocalTime{2026, 12, 20, 0, 4, 30, 0};
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  fake.add_file("USERS.BBS", fake.contents("USERS.BBS") + user_record(sample_user(500), 4000u));
  fake.add_file("LASTREAD.BBS", fake.contents("LASTREAD.BBS") + random_bytes(400, 3));
  fake.add_file("COMBINED.BBS", fake.contents("COMBINED.BBS") + random_bytes(200, 4));
  fake.host_clock.day = 21;
  fake.fake_console() = FakeConsole{};
}

const std::vector<std::string> RUN_KEEPING_ONE = [] {
  std::vector<std::string> words = FULL_RUN;
  words.insert(words.end(), {"--keep", "1"});
  return words;
}();

// The calls of a clean run from the journal put in place to the last
// sync before its removal (a write comes just before the call).
std::vector<long> swap_calls(std::vector<std::string>* names) {
  FakePlatform fake;
  second_night(fake);
  const long start = fake.calls();
  EXPECT_EQ(run_maintenance(fake, RUN_KEEPING_ONE), EXIT_DONE) << fake.fake_console().err;
  std::vector<long> calls;
  bool in_swap = false;
  for (std::size_t i = static_cast<std::size_t>(start); i < fake.call_log().size(); ++i) {
    const std::string& call = fake.call_log()[i];
    if (call == "replace MAINT.JN$ MAINT.JNL") in_swap = true;
    if (call == "remove MAINT.JNL") break;
    if (!in_swap) continue;
    calls.push_back(static_cast<long>(i) + 1 - start);
    names->push_back(call);
  }
  return calls;
}

}  // namespace

TEST(LateWrite, ACallersRecordWrittenDuringTheSwapIsInTheBbsFilesAndTheRunExitsOne) {
  std::vector<std::string> names;
  const std::vector<long> calls = swap_calls(&names);
  ASSERT_GT(calls.size(), 12u);
  const std::string record[3] = {user_record(sample_user(900), 9000u), random_bytes(400, 11),
                                 random_bytes(200, 12)};
  // The last look before the first rename ends with this call.
  std::size_t last_look = 0;
  while (last_look < names.size() && names[last_look] != "info COMBINED.BBS") ++last_look;
  ASSERT_LT(last_look, names.size());
  for (std::size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE("written just before " + names[k]);
    FakePlatform fake;
    second_night(fake);
    std::vector<std::string> expected, backups;
    std::vector<FakePlatform::HeldFile> held;
    for (std::size_t i = 0; i < 3; ++i) {
      expected.push_back(fake.contents(BBS_FILES[i]) + record[i]);
      backups.push_back(fake.contents(BAK_FILES[i]));
      held.push_back(fake.file_named(BBS_FILES[i]));
    }
    std::string why;
    const std::size_t stored_before = list_store(fake, &why)->versions.size();
    fake.at_call(fake.calls() + calls[k], [&](FakePlatform& f) {
      for (std::size_t i = 0; i < 3; ++i) f.append_to(held[i], record[i]);
    });
    EXPECT_EQ(run_maintenance(fake, RUN_KEEPING_ONE), EXIT_FAILED);
    const std::string& err = fake.fake_console().err;
    EXPECT_NE(err.find("A caller wrote during the run: the BBS should take no callers"),
              std::string::npos)
        << err;
    // Before the first rename the run stops with nothing changed; after it
    // every step is taken back.
    EXPECT_NE(err.find(k <= last_look ? "stopped before anything was put in place"
                                      : "The renames that went through are taken back"),
              std::string::npos)
        << err;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(fake.contents(BBS_FILES[i]) == expected[i]) << BBS_FILES[i];
      EXPECT_TRUE(fake.contents(BAK_FILES[i]) == backups[i]) << BAK_FILES[i];
    }
    EXPECT_FALSE(fake.exists("MAINT.JNL"));
    EXPECT_FALSE(fake.exists("USERS.BA$"));
    EXPECT_FALSE(fake.exists("MAINT.UN$"));
    EXPECT_TRUE(fake.violations().empty());
    // The store as it was: no folder begun, every version whole.
    const auto listing = list_store(fake, &why);
    ASSERT_TRUE(listing) << why;
    EXPECT_EQ(listing->versions.size(), stored_before);
    EXPECT_TRUE(listing->damaged.empty());
    // The next night's run goes through, the caller's record read.
    fake.fake_console() = FakeConsole{};
    EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
  }
}
