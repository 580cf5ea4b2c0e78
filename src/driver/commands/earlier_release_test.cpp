// Tests that what an earlier release left beside the BBS's files, its sums
// XXH64 where this release writes XXH3, still serves: its MAINT.UND undoes
// (and still tells a changed file), a folder it stored restores, and a
// journal of its cut swap heals.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbsdata/undo_record.h"
#include "bbsdata/version_record.h"
#include "driver/commands/maintenance_run.h"
#include "driver/swap/swap_journal.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

FileDigest xxh64_of(const std::string& bytes) {
  Digester digester(ChecksumKind::xxh64);
  digester.update(bytes.data(), bytes.size());
  return digester.digest();
}

FileDigest xxh3_of(const std::string& bytes) {
  Digester digester;
  digester.update(bytes.data(), bytes.size());
  return digester.digest();
}

// MAINT.UND as the earlier release wrote it for the same files.
void make_undo_record_earlier(FakePlatform& fake) {
  std::string why;
  auto record = parse_undo_record(fake.contents("MAINT.UND"), &why);
  ASSERT_TRUE(record) << why;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(record->bbs[i].digest, xxh3_of(fake.contents(BBS_FILES[i])));
    record->bbs[i].digest = xxh64_of(fake.contents(BBS_FILES[i]));
    record->bak[i].digest = xxh64_of(fake.contents(BAK_FILES[i]));
  }
  // Its host clock was the local time, here in UTC.
  ASSERT_TRUE(host_clock_is_utc(*record));
  record->host_clock.pop_back();
  const std::string bytes = format_undo_record(*record);
  ASSERT_EQ(bytes.rfind("TALMERUNE undo record 3\r\n", 0), 0u) << bytes;
  fake.add_file("MAINT.UND", bytes);
}

const std::vector<std::string> UNDO = {"talmerune", "--undo"};

TEST(EarlierRelease, ItsUndoRecordUndoesAndStillTellsAChangedFile) {
  FakePlatform fake;
  add_sample_bbs(fake, 40);
  const auto original = snapshot(fake);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  const auto after_run = snapshot(fake);
  make_undo_record_earlier(fake);

  // A caller's record changed since: the XXH64 of the record tells it.
  FakePlatform changed = fake;
  std::string users = changed.contents("USERS.BBS");
  users[40] = static_cast<char>(users[40] ^ 1);
  changed.add_file("USERS.BBS", users);
  EXPECT_EQ(run_maintenance(changed, UNDO), EXIT_FAILED);
  EXPECT_NE(changed.fake_console().err.find("USERS.BBS"), std::string::npos)
      << changed.fake_console().err;
  EXPECT_EQ(changed.contents("USERS.BAK"), after_run.at("USERS.BAK"));

  ASSERT_EQ(run_maintenance(fake, UNDO), EXIT_DONE) << fake.fake_console().err;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fake.contents(BBS_FILES[i]), original.at(BBS_FILES[i])) << BBS_FILES[i];
    EXPECT_EQ(fake.contents(BAK_FILES[i]), after_run.at(BBS_FILES[i])) << BAK_FILES[i];
  }
  // The undo keeps the sums it checked with, named, in a record of this
  // release (its host clock in UTC), and the next undo redoes the run.
  EXPECT_EQ(fake.contents("MAINT.UND").rfind("TALMERUNE undo record 5\r\n", 0), 0u);
  EXPECT_NE(fake.contents("MAINT.UND").find(" xxh64:"), std::string::npos);
  ASSERT_EQ(run_maintenance(fake, UNDO), EXIT_DONE) << fake.fake_console().err;
  EXPECT_EQ(fake.contents("USERS.BBS"), after_run.at("USERS.BBS"));
  // A run of this release writes XXH3 sums again.
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
  EXPECT_EQ(fake.contents("MAINT.UND").rfind("TALMERUNE undo record 5\r\n", 0), 0u);
  EXPECT_EQ(fake.contents("MAINT.UND").find(" xxh64:"), std::string::npos);
  EXPECT_TRUE(fake.violations().empty());
}

TEST(EarlierRelease, AVersionItStoredIsRestoredAndADamagedOneRefused) {
  FakePlatform fake;
  add_sample_bbs(fake, 40);
  const auto original = snapshot(fake);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  // The first run's .BAK files go into the store with the next run, the
  // earlier release's MAINT.UND vouching for them by their XXH64.
  make_undo_record_earlier(fake);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  std::string folder;
  for (const auto& [name, bytes] : snapshot(fake))
    if (name.starts_with("MAINT.OLD/") && name.ends_with("/VERSION.REC"))
      folder = name.substr(0, name.size() - std::string("/VERSION.REC").size());
  ASSERT_FALSE(folder.empty());
  std::string why;
  auto record = parse_version_record(fake.contents(folder + "/VERSION.REC"), &why);
  ASSERT_TRUE(record) << why;
  EXPECT_EQ(record->state, VersionRecord::State::recorded);
  EXPECT_EQ(record->user_files[0]->kind, ChecksumKind::xxh64);
  // The record rewritten as the earlier release wrote it, all its sums XXH64.
  for (int i = 0; i < 3; ++i) {
    if (record->user_files[i])
      record->user_files[i] = xxh64_of(fake.contents(folder + "/" + STORED_USER_FILES[i]));
    if (record->reports[i])
      record->reports[i] = xxh64_of(fake.contents(folder + "/" + STORED_REPORTS[i]));
  }
  const std::string bytes = format_version_record(*record);
  ASSERT_EQ(bytes.rfind("TALMERUNE stored version 1\r\n", 0), 0u) << bytes;
  fake.add_file(folder + "/VERSION.REC", bytes);
  const std::string name = folder.substr(std::string("MAINT.OLD/").size());

  FakePlatform damaged = fake;
  std::string stored = damaged.contents(folder + "/USERS.BAK");
  stored[3] = static_cast<char>(stored[3] ^ 1);
  damaged.add_file(folder + "/USERS.BAK", stored);
  EXPECT_EQ(run_maintenance(damaged, {"talmerune", "--restore", name}), EXIT_FAILED);
  EXPECT_NE(damaged.fake_console().err.find("does not match its record"), std::string::npos)
      << damaged.fake_console().err;

  ASSERT_EQ(run_maintenance(fake, {"talmerune", "--restore", name}), EXIT_DONE)
      << fake.fake_console().err;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(fake.contents(BBS_FILES[i]), original.at(BBS_FILES[i])) << BBS_FILES[i];
  EXPECT_TRUE(fake.violations().empty());
}

TEST(EarlierRelease, ItsJournalOfACutSwapHeals) {
  for (const char* word : {"--go-back", "--finish-swap"}) {
    SCOPED_TRACE(word);
    auto put = [](FakePlatform& fake) {
      add_sample_bbs(fake, 40);
      ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    };
    FakePlatform fake;
    put(fake);
    const auto before = snapshot(fake);
    const long n = call_of(put, "rename LASTREAD.BA$ LASTREAD.BBS");
    ASSERT_GT(n, 0);
    (void)cut(fake, FULL_RUN, n, true);
    FakePlatform probe = fake;
    ASSERT_EQ(run_maintenance(probe, {"talmerune", "--finish-swap"}), EXIT_DONE);
    const auto after = snapshot(probe);

    // The journal as the earlier release wrote it: each version's sum the
    // XXH64 of the bytes its XXH3 names.
    std::string why;
    auto journal = parse_journal(fake.contents("MAINT.JNL"), &why);
    ASSERT_TRUE(journal) << why;
    std::map<std::uint64_t, FileDigest> earlier;
    for (const auto* files : {&before, &after})
      for (const auto& [name, bytes] : *files) earlier.emplace(xxh3_of(bytes).hash, xxh64_of(bytes));
    for (JournalVersion& v : journal->versions) {
      ASSERT_TRUE(earlier.count(v.digest.hash)) << v.start;
      v.digest = earlier.at(v.digest.hash);
    }
    const std::string bytes = format_journal(*journal);
    ASSERT_EQ(bytes.rfind("TALMERUNE journal 1\r\n", 0), 0u) << bytes;
    fake.add_file("MAINT.JNL", bytes);

    ASSERT_EQ(run_maintenance(fake, {"talmerune", word}), EXIT_DONE) << fake.fake_console().err;
    const auto& expected = std::string(word) == "--go-back" ? before : after;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(fake.contents(BBS_FILES[i]), expected.at(BBS_FILES[i])) << BBS_FILES[i];
      EXPECT_EQ(fake.contents(BAK_FILES[i]), expected.at(BAK_FILES[i])) << BAK_FILES[i];
    }
    EXPECT_FALSE(fake.exists("MAINT.JNL"));
  }
}

}  // namespace
