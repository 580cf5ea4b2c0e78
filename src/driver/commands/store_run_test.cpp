// What a run does with the store, by what it finds: --keep 0 stores
// nothing, a link under a .BAK name is removed as a name with a warning and
// the rest stored, MAINT.OLD that is no directory stops the run with
// nothing changed, a --keep below what is stored keeps them and says so;
// the next run puts right what a cut left; the preview tells it all;
// --backups says whether the .BAK files are in step, and a version past
// --keep goes without the sysop's own files in its folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "driver/store/version_store.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

std::vector<std::string> words_with(std::vector<std::string> more) {
  std::vector<std::string> words = FULL_RUN;
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

std::size_t versions(FakePlatform& fake) {
  std::string why;
  const auto listing = list_store(fake, &why);
  return listing ? listing->versions.size() : 0;
}

}  // namespace

TEST(StoreRun, WhatTheRunFindsDecidesWhatItStores) {
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> before;  // after a first run
    std::vector<std::string> more;
    int status;
    std::size_t stored;
    const char* said;  // on the error stream, or null
  } cases[] = {
      {"the backups stored", [](FakePlatform&) {}, {}, EXIT_DONE, 1, nullptr},
      {"--keep 0 stores nothing", [](FakePlatform&) {}, {"--keep", "0"}, EXIT_DONE, 0, nullptr},
      {"a link under a .BAK name",
       [](FakePlatform& f) {
         std::string e;
         ASSERT_TRUE(f.remove("LASTREAD.BAK", &e));
         f.add_symlink("LASTREAD.BAK", "/etc/passwd");
       },
       {}, EXIT_DONE, 1, "\nWarning: LASTREAD.BAK was no file"},
      {"MAINT.OLD a file", [](FakePlatform& f) { f.add_file("MAINT.OLD", "x"); }, {}, EXIT_FAILED, 0,
       "MAINT.OLD is not a directory"},
      {"MAINT.OLD a link",
       [](FakePlatform& f) { f.add_symlink("MAINT.OLD", "/tmp"); }, {}, EXIT_FAILED, 0,
       "MAINT.OLD is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    add_sample_bbs(fake, 30);
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    c.before(fake);
    fake.fake_console() = FakeConsole{};
    const auto before = snapshot(fake);
    EXPECT_EQ(run_maintenance(fake, words_with(c.more)), c.status) << fake.fake_console().err;
    if (c.said) {
      EXPECT_NE(fake.fake_console().err.find(c.said), std::string::npos)
          << fake.fake_console().err;
    }
    if (c.status == EXIT_FAILED) {
      EXPECT_TRUE(snapshot(fake) == before) << "a stopped run changed files";
      continue;
    }
    EXPECT_EQ(versions(fake), c.stored);
    EXPECT_EQ(fake.symlink_target("LASTREAD.BAK"), std::nullopt);  // a name no more
    EXPECT_TRUE(fake.violations().empty());
  }
}

TEST(StoreRun, AKeepBelowWhatIsStoredKeepsThemUnlessForced) {
  FakePlatform fake;
  add_sample_bbs(fake, 30);
  for (int night = 0; night < 4; ++night)
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
  ASSERT_EQ(versions(fake), 3u);
  fake.fake_console() = FakeConsole{};
  ASSERT_EQ(run_maintenance(fake, words_with({"--keep", "1"})), EXIT_DONE);
  EXPECT_EQ(versions(fake), 3u);  // one stored, the oldest gone: no fewer than were there
  // The note says what the run did, as the preview says what it would do.
  EXPECT_NE(fake.fake_console().err.find("holds 3 earlier versions, more than --keep 1 asks: it "
                                         "keeps as many as it holds, so 20261220.001, the oldest, "
                                         "goes to make room for the new one and the other 2 stay. "
                                         "Run with --force as well to bring it down to --keep 1."),
            std::string::npos)
      << fake.fake_console().err;
  ASSERT_EQ(run_maintenance(fake, words_with({"--keep", "1", "--force"})), EXIT_DONE);
  EXPECT_EQ(versions(fake), 1u);
}

// What a cut left in the store outside a journal is put right by the next
// command that changes files: a folder whose record never went in place
// goes, a removal cut short is finished; the version a cut left whole stays.
TEST(StoreRun, TheNextRunPutsRightWhatACutLeftInTheStore) {
  FakePlatform fake;
  add_sample_bbs(fake, 30);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  ASSERT_EQ(versions(fake), 1u);
  // A folder made for a run stopped before its journal, and a removal cut
  // after its record was renamed away.
  fake.add_directory("MAINT.OLD/20261221.007");
  fake.add_file("MAINT.OLD/20261221.007/VERSION.RE$", "draft");
  fake.add_file("MAINT.OLD/20261221.007/TALMER.ASC", "copy");
  fake.add_directory("MAINT.OLD/20261219.000");
  fake.add_file("MAINT.OLD/20261219.000/VERSION.DEL", "going");
  fake.add_file("MAINT.OLD/20261219.000/USERS.BAK", std::string(158, 'u'));
  // And a folder of that form the sysop made himself: never touched.
  fake.add_directory("MAINT.OLD/20260101.001");
  fake.add_file("MAINT.OLD/20260101.001/NOTES.TXT", "mine");
  std::string why;
  ASSERT_EQ(list_store(fake, &why)->damaged.size(), 3u);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
  const auto listing = list_store(fake, &why);
  ASSERT_EQ(listing->damaged.size(), 1u);
  EXPECT_EQ(fake.contents("MAINT.OLD/20260101.001/NOTES.TXT"), "mine");
  EXPECT_EQ(listing->versions.size(), 2u);
  EXPECT_EQ(fake.entry_kind("MAINT.OLD/20261221.007"), EntryKind::none);
  EXPECT_EQ(fake.entry_kind("MAINT.OLD/20261219.000"), EntryKind::none);
  EXPECT_NE(fake.fake_console().err.find("had been cut short: it is finished"), std::string::npos)
      << fake.fake_console().err;
}

// The preview says where the backups would go and which version past
// --keep would go with them, and touches nothing.
TEST(StoreRun, ThePreviewSaysWhatTheStoreWouldKeep) {
  FakePlatform fake;
  add_sample_bbs(fake, 30);
  for (int night = 0; night < 3; ++night) ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  std::string why;
  const std::string oldest = list_store(fake, &why)->versions.back().folder;
  const auto before = snapshot(fake);
  struct Case {
    std::vector<std::string> more;
    std::string said;
  } cases[] = {
      {{}, "The .BAK files of now would go into MAINT.OLD as its newest version."},
      {{"--keep", "2"}, "The .BAK files of now would go into MAINT.OLD as its newest version; then " +
                            oldest + " goes, past --keep 2."},
      {{"--keep", "0"}, "The .BAK files of now would go as names: --keep 0 stores nothing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> preview = words_with(c.more);
    preview.push_back("--dry-run");
    fake.fake_console() = FakeConsole{};
    EXPECT_EQ(run_maintenance(fake, preview), EXIT_DONE) << fake.fake_console().err;
    // Prose is broken at blanks to fit the screen: read it as one line.
    std::string out = fake.fake_console().out;
    std::replace(out.begin(), out.end(), '\n', ' ');
    EXPECT_NE(out.find(c.said), std::string::npos) << fake.fake_console().out;
    EXPECT_TRUE(snapshot(fake) == before) << "the preview changed files";
  }
}

// A swap that fails at its first user rename (an immutable USERS.BBS, a
// backup that cannot be moved into the store) over an earlier run's
// backups: everything is taken back, every backup is under its name again
// or stored whole, and the sysop hears that a backup is gone only when one
// is: under --keep 0, where the swap had removed them as names.
TEST(StoreRun, AFailedSwapSaysABackupIsGoneOnlyWhenOneIs) {
  struct Case {
    const char* what;
    const char* fails;  // the rename from this name fails
    std::vector<std::string> more;
    const char* said;
  } cases[] = {
      {"USERS.BBS immutable", "USERS.BBS", {},
       "are as they were before the run, and so are their backups.\n"},
      {"USERS.BAK not movable into the store", "USERS.BAK", {},
       "are as they were before the run, and so are their backups.\n"},
      {"USERS.BBS immutable under --keep 0", "USERS.BBS", {"--keep", "0"},
       "are as they were before the run; the backups USERS.BAK, LASTREAD.BAK and COMBINED.BAK, "
       "which it had removed as names, are gone.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    add_sample_bbs(fake, 30);
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    const auto before = snapshot(fake);
    std::string why;
    const std::size_t stored_before = list_store(fake, &why)->versions.size();
    fake.fake_console() = FakeConsole{};
    fake.fail_rename(c.fails, "Operation not permitted");
    EXPECT_EQ(run_maintenance(fake, words_with(c.more)), EXIT_NOT_ROTATED);
    const std::string& err = fake.fake_console().err;
    EXPECT_NE(err.find(std::string("\nUnable to rename ") + c.fails), std::string::npos) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_EQ(err.find("gone") == std::string::npos, c.more.empty()) << err;
    // The BBS's files, and the backups unless they were removed, byte for
    // byte as before; the store as before; nothing of the run left.
    const auto after = snapshot(fake);
    for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS", "MAINT.UND",
                             "BULL/talmer.asc", "BULL/talmer.ans", "RATIO.LOG"})
      EXPECT_TRUE(in(after, name) == in(before, name)) << name;
    for (const char* name : BAK_FILES)
      EXPECT_TRUE(in(after, name) == (c.more.empty() ? in(before, name) : std::nullopt)) << name;
    const auto listing = list_store(fake, &why);
    EXPECT_EQ(listing->versions.size(), stored_before);
    EXPECT_TRUE(listing->damaged.empty());
    for (const char* gone : {"MAINT.JNL", "MAINT.TMP", "USERS.BA$", "MAINT.UN$", "RATIO.LO$"})
      EXPECT_FALSE(fake.exists(gone)) << gone;
    EXPECT_TRUE(fake.violations().empty());
  }
}

namespace {

FileInfo bbs_account() {
  FileInfo owner;
  owner.regular = true;
  owner.mode = 0660;
  owner.owner = 1000;
  owner.group = 1001;
  return owner;
}

}  // namespace

// Root's run leaves everything it makes to the BBS's account: the store, its
// folders and files, MAINT.UND, the reports, the rewritten files.
TEST(StoreRun, WhatRootMakesGoesToTheOwnerOfUsersBbs) {
  FakePlatform fake;
  fake.as_root = true;
  add_sample_bbs(fake, 30);
  fake.set_owner_and_mode("USERS.BBS", bbs_account());
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
  ASSERT_EQ(versions(fake), 1u);
  std::string why;
  const std::string folder = std::string("MAINT.OLD/") + list_store(fake, &why)->versions[0].folder;
  std::vector<std::string> made = {"MAINT.UND",      "BULL/talmer.asc", "BULL/talmer.ans",
                                   "RATIO.LOG",      "USERS.BBS",       "USERS.BAK",
                                   "MAINT.OLD",      folder,            folder + "/VERSION.REC",
                                   folder + "/USERS.BAK", folder + "/TALMER.ASC"};
  for (const std::string& name : made) {
    SCOPED_TRACE(name);
    const std::optional<FileInfo> owner = fake.entry_owner(name);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->owner, 1000u);
    EXPECT_EQ(owner->group, 1001u);
  }
}

// A store this account cannot write stops the run before its pass, naming
// the owner and the chown that mends it, with nothing changed.
TEST(StoreRun, AStoreThisAccountCannotWriteStopsTheRunBeforeItsPass) {
  FakePlatform fake;
  add_sample_bbs(fake, 30);
  fake.set_owner_and_mode("USERS.BBS", bbs_account());
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  fake.make_read_only("MAINT.OLD");
  const auto before = snapshot(fake);
  fake.fake_console() = FakeConsole{};
  const std::size_t calls = fake.call_log().size();
  EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_FAILED);
  const std::string& err = fake.fake_console().err;
  EXPECT_NE(err.find("MAINT.OLD cannot be written (Permission denied): it belongs to user 0, "
                     "group 0."),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("as root: chown -R 1000:1001 MAINT.OLD (the owner of USERS.BBS)"),
            std::string::npos)
      << err;
  EXPECT_TRUE(snapshot(fake) == before);
  for (std::size_t i = calls; i < fake.call_log().size(); ++i)
    EXPECT_EQ(fake.call_log()[i].rfind("create", 0), std::string::npos) << fake.call_log()[i];
}

namespace {

// A change a row makes to the .BAK files: `name` cut short by `bytes`.
std::function<void(FakePlatform&)> cut_down(const char* name, std::size_t bytes) {
  return [name, bytes](FakePlatform& f) {
    const std::string had = f.contents(name);
    f.add_file(name, had.substr(0, had.size() - bytes));
  };
}

const std::vector<std::string> BACKUPS = {"talmerune", "--backups"};
const std::vector<std::string> KEEP_1 = words_with({"--keep", "1", "--force"});
// The two versions three nights store, as the rows name them: "<oldest>"
// and "<newer>" stand for their folders.
const std::string OLDEST = "<oldest>";
const std::string NEWER = "<newer>";

struct StoreCase {
  const char* what;
  std::function<void(FakePlatform&)> change;  // after three nights' runs
  std::vector<std::string> words;
  int status;
  std::string said;  // on standard output or the error stream
  std::vector<std::pair<std::string, std::string>> stand;  // each name with its bytes
  std::vector<std::string> gone;
};

const StoreCase STORE_CASES[] = {
    {"the backups as the last swap left them", [](FakePlatform&) {}, BACKUPS, EXIT_DONE,
     "  match MAINT.UND\n", {}, {}},
    {"USERS.BAK changed, still in step",
     [](FakePlatform& f) {
       std::string users = f.contents("USERS.BAK");
       users[100] = static_cast<char>(users[100] ^ 1);
       f.add_file("USERS.BAK", users);
     },
     BACKUPS, EXIT_DONE, "  in step, not the ones MAINT.UND names\n", {}, {}},
    {"USERS.BAK ending in a partial record",
     [](FakePlatform& f) { f.add_file("USERS.BAK", f.contents("USERS.BAK") + "x"); }, BACKUPS,
     EXIT_DONE, "  NOT in step: no whole version\n", {}, {}},
    {"LASTREAD.BAK a record short", cut_down("LASTREAD.BAK", 400), BACKUPS, EXIT_DONE,
     "  NOT in step: no whole version\n", {}, {}},
    {"COMBINED.BAK a record short", cut_down("COMBINED.BAK", 200), BACKUPS, EXIT_DONE,
     "  NOT in step: no whole version\n", {}, {}},
    {"COMBINED.BAK a record long",
     [](FakePlatform& f) {
       f.add_file("COMBINED.BAK", f.contents("COMBINED.BAK") + std::string(200, 'c'));
     },
     BACKUPS, EXIT_DONE, "  NOT in step: no whole version\n", {}, {}},
    {"versions past --keep", [](FakePlatform&) {}, KEEP_1, EXIT_DONE, "", {},
     {OLDEST + "/USERS.BAK", OLDEST + "/VERSION.REC", NEWER + "/USERS.BAK"}},
    {"a file of the sysop's in a version past --keep",
     [](FakePlatform& f) {
       std::string why;
       f.add_file(stored_path(list_store(f, &why)->versions.back().folder, "NOTES.TXT"), "mine");
     },
     KEEP_1,
     EXIT_NOT_ROTATED,
     "\n" + OLDEST + " went past --keep: the version in it is removed, but NOTES.TXT, which "
     "TALMERUNE never puts there, stays; move it away, then remove the folder.\n",
     {{OLDEST + "/NOTES.TXT", "mine"}},
     {OLDEST + "/USERS.BAK", OLDEST + "/TALMER.ASC", OLDEST + "/VERSION.REC",
      OLDEST + "/VERSION.DEL", NEWER + "/USERS.BAK"}},
};

}  // namespace

// What the store says of the .BAK files and does with its folders, by what
// it finds: --backups calls the three files in step only when each holds as
// many records as USERS.BAK has users, and a version that goes past --keep
// takes with it only the files the program put in its folder.
TEST(StoreRun, WhatTheStoreFindsItTellsAndKeeps) {
  for (const StoreCase& c : STORE_CASES) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    add_sample_bbs(fake, 30);
    for (int night = 0; night < 3; ++night) ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
    std::string why;
    const auto listing = list_store(fake, &why);
    ASSERT_TRUE(listing && listing->versions.size() == 2u) << why;
    auto named = [&](std::string text) {
      for (const auto& [mark, folder] : {std::pair{OLDEST, listing->versions[1].folder},
                                         std::pair{NEWER, listing->versions[0].folder}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
          text.replace(at, mark.size(), stored_path(folder));
      return text;
    };
    c.change(fake);
    fake.fake_console() = FakeConsole{};
    EXPECT_EQ(run_maintenance(fake, c.words), c.status) << fake.fake_console().err;
    const std::string told = fake.fake_console().out + fake.fake_console().err;
    EXPECT_NE(told.find(named(c.said)), std::string::npos) << told;
    for (const auto& [name, bytes] : c.stand) {
      EXPECT_TRUE(fake.exists(named(name))) << named(name);
      EXPECT_EQ(fake.contents(named(name)), bytes) << named(name);
    }
    for (const std::string& name : c.gone) EXPECT_FALSE(fake.exists(named(name))) << named(name);
    EXPECT_TRUE(fake.violations().empty());
  }
}
