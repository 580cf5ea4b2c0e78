// The store of earlier versions on the in-memory platform: its names, its
// listing by age (never by date), its checks, the choice of the surplus,
// the .BAK version as it stands, and a version checked.
#include "driver/store/version_store.h"

#include <gtest/gtest.h>

#include <functional>

#include "driver/store/store_access.h"
#include "driver/swap/undo_record_file.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

// A stored version as a command leaves it: files and a record.
void add_version(FakePlatform& fake, const std::string& folder, std::uint64_t sequence,
                 const std::string& users = std::string(158, 'u')) {
  fake.add_directory(STORE_DIRECTORY);
  fake.add_directory(stored_path(folder));
  VersionRecord record;
  record.sequence = sequence;
  // Stored on the day the folder is named by.
  record.stored = folder.substr(0, 4) + "-" + folder.substr(4, 2) + "-" + folder.substr(6, 2) +
                  "T04:30:00";
  record.users = users.size() / 158;
  record.set_aside_by = "run";
  record.set_aside_when = "2026-12-20T04:30:00";
  const std::string companions[3] = {users, std::string(400 * record.users, 'l'),
                                     std::string(200 * record.users, 'c')};
  for (int i = 0; i < 3; ++i) {
    fake.add_file(stored_path(folder, STORED_USER_FILES[i]), companions[i]);
    Digester d;
    d.update(companions[i].data(), companions[i].size());
    record.user_files[i] = d.digest();
  }
  fake.add_file(stored_path(folder, VERSION_RECORD_NAME), format_version_record(record));
}

// Keeps the order of the listing, so that comparing the result checks the sorting too; damaged
// folders are not in it.
std::vector<std::string> folders(const StoreListing& listing) {
  std::vector<std::string> names;
  for (const StoredVersion& v : listing.versions) names.push_back(v.folder);
  return names;
}

}  // namespace

TEST(VersionStore, FolderNamesAreDosNamesOfTheDateAndTheSequence) {
  EXPECT_EQ(version_folder_name(LocalTime{2026, 12, 20, 0, 4, 30, 0}, 3), "20261220.003");
  // A DOS extension has room for three characters, so the sequence 1234 keeps its last three
  // digits, 234, while 3 is padded to 003. The name alone therefore does not give the sequence;
  // the record does.
  EXPECT_EQ(version_folder_name(LocalTime{1970, 1, 1, 4, 0, 0, 0}, 1234), "19700101.234");
  EXPECT_TRUE(is_version_folder_name("20261220.003"));
  // Each name misses the pattern in one way: a date of seven digits, an extension of two, no dot,
  // a letter among the digits, one character too many, and the record's own name.
  for (const char* name : {"2026122.003", "20261220.03", "20261220003", "2026122a.003",
                           "20261220.003x", "VERSION.REC"})
    EXPECT_FALSE(is_version_folder_name(name)) << name;
}

// Age is the sequence: a folder dated in 2099 by a wrong clock is not the
// newest. Folders whose record cannot be read are listed apart.
TEST(VersionStore, ListingIsNewestFirstByItsSequenceNeverByItsDate) {
  FakePlatform fake;
  add_version(fake, "20991231.001", 1);
  add_version(fake, "20261219.002", 2);
  add_version(fake, "19700101.003", 3);
  fake.add_directory(stored_path("20261220.004"));
  fake.add_file(stored_path("20261220.004", VERSION_RECORD_NAME), "damaged");
  fake.add_file(stored_path("NOTES.TXT"), "the sysop's own");
  std::string why;
  const auto listing = list_store(fake, &why);
  ASSERT_TRUE(listing) << why;
  EXPECT_EQ(folders(*listing),
            (std::vector<std::string>{"19700101.003", "20261219.002", "20991231.001"}));
  ASSERT_EQ(listing->damaged.size(), 1u);
  EXPECT_EQ(listing->damaged[0].folder, "20261220.004");
  EXPECT_EQ(listing->next_sequence, 4u);
  EXPECT_TRUE(store_checks(fake, std::nullopt).empty());
}

TEST(VersionStore, AStoreThatIsNoDirectoryStopsTheCommand) {
  struct Case {
    const char* what;
    void (*make)(FakePlatform&);
    bool stops;
  } cases[] = {
      {"none yet", [](FakePlatform&) {}, false},
      {"a directory", [](FakePlatform& f) { f.add_directory(STORE_DIRECTORY); }, false},
      {"a file", [](FakePlatform& f) { f.add_file(STORE_DIRECTORY, "x"); }, true},
      {"a link", [](FakePlatform& f) { f.add_symlink(STORE_DIRECTORY, "/elsewhere"); }, true},
      {"a FIFO", [](FakePlatform& f) { f.add_special(STORE_DIRECTORY); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    c.make(fake);
    const std::string problems = store_checks(fake, std::nullopt);
    EXPECT_EQ(!problems.empty(), c.stops) << problems;
    if (c.stops) {
      EXPECT_NE(problems.find("MAINT.OLD"), std::string::npos);
    }
  }
}

TEST(VersionStore, SurplusGoesOldestFirstAndBelowWhatIsStoredOnlyWithForce) {
  FakePlatform fake;
  // The one digit appended to "00" makes a valid three-digit extension for sequences up to 9 only.
  for (int i = 1; i <= 5; ++i) add_version(fake, "20261220.00" + std::to_string(i), i);
  std::string why;
  const StoreListing listing = *list_store(fake, &why);
  using Names = std::vector<std::string>;
  // With five versions stored, the surplus is 5 + adding - keep, taken from the oldest. Without
  // force no more go than are added: 1 added with keep 3 leaves a surplus of 3, but only 1 is
  // removed. With force all 3 go.
  struct Case {
    std::uint64_t adding, keep;
    bool force;
    Names removed;
    bool noted;
  } cases[] = {
      {1, 7, false, {}, false},
      {1, 6, false, {}, false},
      {1, 5, false, {"20261220.001"}, false},
      {1, 3, false, {"20261220.001"}, true},  // no fewer than were there
      {1, 3, true, {"20261220.001", "20261220.002", "20261220.003"}, false},
      {0, 3, false, {}, true},                 // --keep 0 stores nothing, keeps all
      {0, 0, true, {"20261220.001", "20261220.002", "20261220.003", "20261220.004",
                    "20261220.005"}, false},
      {0, 5, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.adding) + " added, --keep " + std::to_string(c.keep) +
                 (c.force ? " --force" : ""));
    const Surplus surplus = choose_surplus(listing, c.adding, c.keep, c.force);
    EXPECT_EQ(surplus.remove, c.removed);
    // The note is expected only where the lack of force held something back. For 1 added and keep
    // 5 the surplus is 1 and is removed in full, so there is none; for 0 added and keep 3 two are
    // surplus, none goes, and the note says so.
    EXPECT_EQ(!surplus.note.empty(), c.noted) << surplus.note;
  }
}

TEST(VersionStore, AVersionIsCheckedAgainstItsRecord) {
  FakePlatform fake;
  add_version(fake, "20261220.001", 1, std::string(316, 'u'));
  std::string why;
  const StoreListing listing = *list_store(fake, &why);
  EXPECT_TRUE(check_version(fake, listing.versions[0]).matches);
  fake.add_file(stored_path("20261220.001", "USERS.BAK"), std::string(316, 'v'));
  VersionCheck damaged = check_version(fake, listing.versions[0]);
  EXPECT_FALSE(damaged.matches);
  EXPECT_EQ(damaged.differences,
            "\nUSERS.BAK holds the 316 bytes its record says, but other bytes: its checksum "
            "differs.");
  fake.add_file(stored_path("20261220.001", "USERS.BAK"), std::string(158, 'u'));
  EXPECT_EQ(check_version(fake, listing.versions[0]).differences,
            "\nUSERS.BAK holds 158 bytes where its record says 316: its size differs.");
  std::string error;
  ASSERT_TRUE(fake.remove(stored_path("20261220.001", "COMBINED.BAK"), &error));
  damaged = check_version(fake, listing.versions[0]);
  EXPECT_NE(damaged.differences.find("COMBINED.BAK cannot be read"), std::string::npos);
}

// Backups not in step, or that MAINT.UND does not vouch for, are stored all
// the same, marked so; names that are no file are named for removal.
TEST(VersionStore, WhatStandsUnderTheBakNamesDecidesTheMark) {
  struct Case {
    const char* what;
    void (*change)(FakePlatform&);
    VersionRecord::State state;
    std::size_t not_files;
  } cases[] = {
      {"as the last swap left them", [](FakePlatform&) {}, VersionRecord::State::recorded, 0},
      {"one changed, still in step",
       [](FakePlatform& f) { f.add_file("USERS.BAK", std::string(158 * 6, 'x')); },
       VersionRecord::State::unrecorded, 0},
      {"out of step",
       [](FakePlatform& f) { f.add_file("USERS.BAK", std::string(158 * 4, 'x')); },
       VersionRecord::State::out_of_step, 0},
      {"a link under one",
       [](FakePlatform& f) {
         // The file has to go first to free its name for the link. The link leads to a real file
         // and still counts as no file.
         std::string e;
         (void)f.remove("LASTREAD.BAK", &e);
         f.add_symlink("LASTREAD.BAK", "USERS.BBS");
       },
       VersionRecord::State::out_of_step, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    add_sample_bbs(fake, 6);
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    c.change(fake);
    std::string why, error;
    const BbsNames names = canonical_bbs_names();
    const auto backup =
        read_backup_version(fake, names, read_undo_record(fake, names, &why), &error);
    // A doubtful set of backups is a result with a mark, not an error, so a value is expected in
    // each case.
    ASSERT_TRUE(backup) << error;
    EXPECT_EQ(backup->state, c.state);
    EXPECT_EQ(backup->not_files.size(), c.not_files);
  }
}

namespace {

// A record or a file of a version as a guest forged it, and what
// --backups then says of the version.
struct ForgedVersion {
  const char* what;
  std::string folder;  // the forged version
  std::function<void(FakePlatform&)> forge;
  const char* told;
};

// The folder's record rewritten as `forge` changes it.
void rewrite(FakePlatform& f, const std::string& folder,
             const std::function<void(VersionRecord&)>& forge) {
  const std::string path = stored_path(folder, VERSION_RECORD_NAME);
  VersionRecord r = *parse_version_record(f.contents(path), nullptr);
  forge(r);
  f.rewrite_in_place(path, format_version_record(r));
}

std::vector<ForgedVersion> forged_versions() {
  return {
      {"a sequence no next version could follow", "20261220.807",
       [](FakePlatform& f) {
         rewrite(f, "20261220.807", [](VersionRecord& r) { r.sequence = 9223372036854775807ull; });
       },
       "its sequence 9223372036854775807 is none"},
      {"a sequence not the folder's", "20261220.009",
       [](FakePlatform& f) { rewrite(f, "20261220.009", [](VersionRecord& r) { r.sequence = 500; }); },
       "is not that of the folder's name"},
      {"another version's record in a folder of another day", "20270105.002",
       [](FakePlatform& f) {
         f.rewrite_in_place(stored_path("20270105.002", VERSION_RECORD_NAME),
                            f.contents(stored_path("20261220.002", VERSION_RECORD_NAME)));
       },
       "not on the date of the folder's name"},
      {"a count of users its files contradict", "20261220.009",
       [](FakePlatform& f) { rewrite(f, "20261220.009", [](VersionRecord& r) { r.users = 99; }); },
       "it counts 99 users"},
      {"a stored file a link", "20261220.009",
       [](FakePlatform& f) {
         std::string error;
         ASSERT_TRUE(f.remove(stored_path("20261220.009", "USERS.BAK"), &error));
         f.add_symlink(stored_path("20261220.009", "USERS.BAK"), "/root/secret");
       },
       "USERS.BAK is a symbolic link"},
      {"a stored file of another size", "20261220.009",
       [](FakePlatform& f) {
         f.rewrite_in_place(stored_path("20261220.009", "LASTREAD.BAK"), "short");
       },
       "LASTREAD.BAK is not the file its record says"},
  };
}

}  // namespace

// A guest's forged records and links in the store: each makes its version
// damaged, listed apart; it sets no sequence and counts toward no --keep.
TEST(VersionStore, AForgedOrLinkedVersionIsDamagedAndCountsForNothing) {
  for (const ForgedVersion& c : forged_versions()) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    add_version(fake, "20261220.001", 1);
    add_version(fake, "20261220.002", 2);
    add_version(fake, c.folder, c.folder == "20261220.009" ? 9 : c.folder == "20261220.807" ? 807 : 3);
    c.forge(fake);
    std::string why;
    const auto listing = list_store(fake, &why);
    ASSERT_TRUE(listing) << why;
    EXPECT_EQ(folders(*listing), (std::vector<std::string>{"20261220.002", "20261220.001"}));
    ASSERT_EQ(listing->damaged.size(), 1u);
    EXPECT_EQ(listing->damaged[0].folder, c.folder);
    EXPECT_NE(listing->damaged[0].problem.find(c.told), std::string::npos)
        << listing->damaged[0].problem;
    EXPECT_EQ(listing->next_sequence, 3u);
    // Two kept, one to come: the oldest genuine version goes, never the forged one.
    EXPECT_EQ(choose_surplus(*listing, 1, 2, false).remove,
              std::vector<std::string>{"20261220.001"});
  }
  // A folder that is a link is no version either.
  FakePlatform fake;
  add_version(fake, "20261220.001", 1);
  fake.add_symlink(stored_path("20261220.002"), "/root");
  std::string why;
  const auto listing = list_store(fake, &why);
  ASSERT_TRUE(listing) << why;
  ASSERT_EQ(listing->damaged.size(), 1u);
  EXPECT_NE(listing->damaged[0].problem.find("the folder is a symbolic link"), std::string::npos);
  EXPECT_EQ(listing->next_sequence, 2u);
}
