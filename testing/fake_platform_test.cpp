// The in-memory platform's own promises. The fault and crash tests of the
// run lean on them: a rename that never replaces, a failure that lands on
// exactly the call it was aimed at and changes nothing, a write cut short
// that leaves half its block, a stop that happens before its call, and a
// power cut that keeps only what was synced.
#include "testing/fake_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

bool stops(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProcessStopped&) {
    return true;
  }
  return false;
}

}  // namespace

TEST(FakePlatform, RenameNeverReplacesAFile) {
  struct Case {
    const char* what;
    bool from_exists, to_exists;
    bool renamed;
    const char* error;
  } cases[] = {
      {"free name", true, false, true, ""},
      {"the new name is taken", true, true, false, "File exists"},
      {"no file by the old name", false, false, false, "No such file or directory"},
      {"neither", false, true, false, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    if (c.from_exists) fake.add_file("USERS.BBS", "users");
    if (c.to_exists) fake.add_file("MAINT.TMP", "earlier");
    std::string error;
    EXPECT_EQ(fake.rename_noreplace("USERS.BBS", "MAINT.TMP", &error), c.renamed);
    if (!c.renamed) {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(fake.exists("USERS.BBS"), c.from_exists && !c.renamed);
    if (c.renamed) {
      EXPECT_EQ(fake.contents("MAINT.TMP"), "users");
    }
    if (c.to_exists) {
      EXPECT_EQ(fake.contents("MAINT.TMP"), "earlier");
    }
    if (c.from_exists && !c.renamed) {
      EXPECT_EQ(fake.contents("USERS.BBS"), "users");
    }
  }
  FakePlatform fake;
  fake.add_file("USERS.BBS", "users");
  fake.add_directory("BULL");
  std::string error;
  EXPECT_FALSE(fake.rename_noreplace("USERS.BBS", "BULL", &error));
  EXPECT_EQ(fake.contents("USERS.BBS"), "users");
}

TEST(FakePlatform, AnOpenFileFollowsItsRename) {
  FakePlatform fake;
  fake.add_file("USERS.BAK", "");
  std::string error;
  auto file = fake.create("USERS.BAK", &error);
  ASSERT_TRUE(file);
  ASSERT_TRUE(fake.rename_noreplace("USERS.BAK", "USERS.OLD", &error));
  ASSERT_TRUE(file->write("abc", 3));
  EXPECT_EQ(fake.contents("USERS.OLD"), "abc");
  EXPECT_FALSE(fake.exists("USERS.BAK"));
}

// Each kind of call, made to fail by its number: it reports the failure with
// the system's text and changes nothing; the calls around it are untouched.
TEST(FakePlatform, InjectedErrorHitsOnlyItsCallAndChangesNothing) {
  struct Case {
    const char* call;
    std::function<bool(FakePlatform&, File&, File&)> make;  // false when it failed
    std::function<void(const FakePlatform&)> unchanged;
  } cases[] = {
      {"read USERS.BBS",
       [](FakePlatform&, File& in, File&) {
         char b[4];
         std::size_t got = 99;
         bool ok = in.read(b, 4, &got);
         if (!ok) {
           EXPECT_EQ(got, 0u);
         }
         return ok;
       },
       [](const FakePlatform&) {}},
      {"write USERS.BAK", [](FakePlatform&, File&, File& out) { return out.write("abcd", 4); },
       [](const FakePlatform& f) { EXPECT_EQ(f.contents("USERS.BAK"), ""); }},
      {"seek USERS.BBS", [](FakePlatform&, File& in, File&) { return in.seek(2); },
       [](const FakePlatform&) {}},
      {"sync USERS.BAK", [](FakePlatform&, File&, File& out) { return out.sync(); },
       [](const FakePlatform&) {}},
      {"close USERS.BAK", [](FakePlatform&, File&, File& out) { return out.close(); },
       [](const FakePlatform&) {}},
      {"rename USERS.BBS MAINT.TMP",
       [](FakePlatform& f, File&, File&) {
         std::string e;
         return f.rename_noreplace("USERS.BBS", "MAINT.TMP", &e);
       },
       [](const FakePlatform& f) {
         EXPECT_TRUE(f.exists("USERS.BBS"));
         EXPECT_FALSE(f.exists("MAINT.TMP"));
       }},
      {"sync directory .",
       [](FakePlatform& f, File&, File&) {
         std::string e;
         return f.sync_directory(".", &e);
       },
       [](const FakePlatform&) {}},
      {"create LASTREAD.BAK",
       [](FakePlatform& f, File&, File&) {
         std::string e;
         bool ok = f.create("LASTREAD.BAK", &e) != nullptr;
         if (!ok) {
           EXPECT_EQ(e, "Input/output error");
         }
         return ok;
       },
       [](const FakePlatform& f) { EXPECT_EQ(f.contents("LASTREAD.BAK"), "old backup"); }},
      {"open LASTREAD.BBS",
       [](FakePlatform& f, File&, File&) {
         std::string e;
         return f.open_read("LASTREAD.BBS", &e) != nullptr;
       },
       [](const FakePlatform&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    for (bool inject : {false, true}) {
      FakePlatform fake;
      fake.add_file("USERS.BBS", "previous");
      fake.add_file("LASTREAD.BBS", "last read");
      fake.add_file("LASTREAD.BAK", "old backup");
      std::string error;
      auto in = fake.open_read("USERS.BBS", &error);  // call 1
      auto out = fake.create("USERS.BAK", &error);    // call 2
      ASSERT_TRUE(in && out);
      if (inject) fake.fail_call(3);
      bool ok = c.make(fake, *in, *out);  // call 3
      EXPECT_EQ(ok, !inject);
      ASSERT_EQ(fake.calls(), 3);
      EXPECT_EQ(fake.call_log().back(), c.call);
      if (inject) c.unchanged(fake);
      // The next call goes through.
      EXPECT_TRUE(in->seek(0));
    }
  }
}

TEST(FakePlatform, ShortWriteLeavesHalfTheBlockAndFails) {
  FakePlatform fake;
  std::string error;
  auto out = fake.create("USERS.BAK", &error);
  ASSERT_TRUE(out);
  fake.fail_call(3, FakePlatform::Failure::short_write);
  EXPECT_TRUE(out->write("0123", 4));
  EXPECT_FALSE(out->write("abcdefgh", 8));
  EXPECT_EQ(out->error(), "No space left on device");
  EXPECT_EQ(fake.contents("USERS.BAK"), "0123abcd");
  EXPECT_TRUE(out->write("!", 1));
  EXPECT_EQ(fake.contents("USERS.BAK"), "0123abcd!");
}

TEST(FakePlatform, StopComesJustBeforeItsCall) {
  FakePlatform fake;
  fake.add_file("USERS.BBS", "previous");
  fake.add_file("USERS.BAK", "rewritten");
  fake.stop_at_call(2);
  std::string error;
  EXPECT_FALSE(stops([&] { fake.rename_noreplace("USERS.BBS", "MAINT.TMP", &error); }));
  EXPECT_TRUE(stops([&] { fake.rename_noreplace("USERS.BAK", "USERS.BBS", &error); }));
  // The first rename was made, the second not: the disk is as a power
  // failure between them would leave it.
  EXPECT_FALSE(fake.exists("USERS.BBS"));
  EXPECT_EQ(fake.contents("MAINT.TMP"), "previous");
  EXPECT_EQ(fake.contents("USERS.BAK"), "rewritten");
  EXPECT_EQ(fake.calls(), 2);
  EXPECT_EQ(fake.call_log(), std::vector<std::string>{"rename USERS.BBS MAINT.TMP"});
}

TEST(FakePlatform, WhatTheRunMustNeverDoIsRecorded) {
  FakePlatform fake;
  fake.add_file("USERS.BBS", "previous");
  std::string error;
  auto in = fake.open_read("USERS.BBS", &error);
  ASSERT_TRUE(in);
  EXPECT_FALSE(in->write("x", 1));  // a file opened for reading takes no write
  EXPECT_EQ(fake.contents("USERS.BBS"), "previous");
  EXPECT_TRUE(fake.violations().empty());
  EXPECT_TRUE(fake.create("USERS.BBS", &error));  // the BBS's own file emptied
  EXPECT_EQ(fake.violations(), std::vector<std::string>{"create USERS.BBS"});
}

TEST(FakePlatform, OpenFilesAndSizesAreTracked) {
  FakePlatform fake;
  fake.add_file("USERS.BBS", std::string(316, 'u'));
  std::string error;
  auto in = fake.open_read("USERS.BBS", &error);
  auto out = fake.create("USERS.BAK", &error);
  EXPECT_EQ(fake.open_files(), (std::vector<std::string>{"USERS.BAK", "USERS.BBS"}));
  EXPECT_TRUE(out->close());
  in.reset();  // dropped without a close: no longer open either
  EXPECT_TRUE(fake.open_files().empty());
  const long calls = fake.calls();
  EXPECT_EQ(fake.file_size("USERS.BBS"), 316u);
  EXPECT_EQ(fake.file_size("MAINT.TMP"), std::nullopt);
  EXPECT_EQ(fake.calls(), calls);  // looking at a size is not a fallible call
  EXPECT_EQ(fake.create("NOWHERE/talmer.asc", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
}

namespace {

// Every file of the fake with its bytes, to compare with a literal disk.
std::map<std::string, std::string> disk(const FakePlatform& fake) {
  std::map<std::string, std::string> files;
  for (const std::string& name : fake.file_names()) files[name] = fake.contents(name);
  return files;
}

}  // namespace

// What a power cut leaves of a file's data: the bytes of its last sync, and
// nothing written after it. USERS.BAK is created anew over an old one; its
// new name is synced first, except where said, and a name never synced
// brings the old file back.
TEST(FakePlatformPowerCut, FileDataSurvivesUpToItsLastSync) {
  struct Case {
    const char* what;
    std::function<void(FakePlatform&, File&)> act;  // on USERS.BAK, just created over "old"
    std::string kept;
    bool name_synced = true;
  } cases[] = {
      {"written, then synced", [](FakePlatform&, File& f) {
         ASSERT_TRUE(f.write("new", 3));
         ASSERT_TRUE(f.sync());
       }, "new"},
      {"written after the sync", [](FakePlatform&, File& f) {
         ASSERT_TRUE(f.write("new", 3));
         ASSERT_TRUE(f.sync());
         ASSERT_TRUE(f.write("er", 2));
       }, "new"},
      {"synced and closed", [](FakePlatform&, File& f) {
         ASSERT_TRUE(f.write("new", 3));
         ASSERT_TRUE(f.sync());
         ASSERT_TRUE(f.close());
       }, "new"},
      {"written, never synced: empty as created", [](FakePlatform&, File& f) {
         ASSERT_TRUE(f.write("new", 3));
       }, ""},
      {"written and synced, its new name not: the old file", [](FakePlatform&, File& f) {
         ASSERT_TRUE(f.write("new", 3));
         ASSERT_TRUE(f.sync());
       }, "old", false},
      {"closed without a sync is not synced", [](FakePlatform&, File& f) {
         ASSERT_TRUE(f.write("new", 3));
         ASSERT_TRUE(f.close());
       }, ""},
      {"a failed sync keeps nothing", [](FakePlatform& fake, File& f) {
         ASSERT_TRUE(f.write("new", 3));
         fake.fail_call(fake.calls() + 1);
         ASSERT_FALSE(f.sync());
       }, ""},
      {"stopped just before its sync", [](FakePlatform& fake, File& f) {
         ASSERT_TRUE(f.write("new", 3));
         fake.stop_at_call(fake.calls() + 1);
         EXPECT_TRUE(stops([&] { (void)f.sync(); }));
       }, ""},
      {"the directory synced, the data not", [](FakePlatform& fake, File& f) {
         ASSERT_TRUE(f.write("new", 3));
         std::string error;
         ASSERT_TRUE(fake.sync_directory(".", &error));
       }, ""},
      {"emptied and synced", [](FakePlatform&, File& f) { ASSERT_TRUE(f.sync()); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.add_file("USERS.BAK", "old");
    std::string error;
    auto file = fake.create("USERS.BAK", &error);
    ASSERT_TRUE(file);
    if (c.name_synced) {
      ASSERT_TRUE(fake.sync_directory(".", &error));
    }
    c.act(fake, *file);
    fake.power_cut();
    EXPECT_EQ(disk(fake), (std::map<std::string, std::string>{{"USERS.BAK", c.kept}}));
  }
}

// What a power cut leaves of the names: each directory as its last sync saw
// it. Every create of a new name and every rename since is undone.
TEST(FakePlatformPowerCut, NamesSurviveUpToTheirDirectorysLastSync) {
  using Disk = std::map<std::string, std::string>;
  auto rename = [](FakePlatform& fake, const char* from, const char* to) {
    std::string error;
    ASSERT_TRUE(fake.rename_noreplace(from, to, &error)) << from << " " << error;
  };
  auto sync = [](FakePlatform& fake, const char* directory) {
    std::string error;
    ASSERT_TRUE(fake.sync_directory(directory, &error));
  };
  auto create_synced = [](FakePlatform& fake, const char* name, const char* bytes) {
    std::string error;
    auto file = fake.create(name, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write(bytes, std::strlen(bytes)));
    ASSERT_TRUE(file->sync());
  };
  auto swap = [&](FakePlatform& fake) {
    rename(fake, "USERS.BBS", "MAINT.TMP");
    rename(fake, "USERS.BAK", "USERS.BBS");
    rename(fake, "MAINT.TMP", "USERS.BAK");
  };
  const Disk before = {{"USERS.BAK", "rewritten"}, {"USERS.BBS", "previous"}};
  const Disk swapped = {{"USERS.BAK", "previous"}, {"USERS.BBS", "rewritten"}};
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> act;
    Disk kept;
  } cases[] = {
      {"nothing done", [](FakePlatform&) {}, before},
      {"a swap, then the directory synced", [&](FakePlatform& f) { swap(f); sync(f, "."); },
       swapped},
      {"the directory given as ./", [&](FakePlatform& f) { swap(f); sync(f, "./"); }, swapped},
      {"a swap never synced: every rename undone", swap, before},
      {"a rename after the sync is undone, the one before kept",
       [&](FakePlatform& f) {
         rename(f, "USERS.BBS", "MAINT.TMP");
         sync(f, ".");
         rename(f, "USERS.BAK", "USERS.BBS");
       },
       {{"MAINT.TMP", "previous"}, {"USERS.BAK", "rewritten"}}},
      {"a failed directory sync keeps nothing",
       [&](FakePlatform& f) {
         swap(f);
         f.fail_call(f.calls() + 1);
         std::string error;
         EXPECT_FALSE(f.sync_directory(".", &error));
       },
       before},
      {"a new name never synced is gone", [&](FakePlatform& f) { create_synced(f, "NEW", "x"); },
       before},
      {"a new name synced keeps its synced data",
       [&](FakePlatform& f) { create_synced(f, "NEW", "x"); sync(f, "."); },
       {{"NEW", "x"}, {"USERS.BAK", "rewritten"}, {"USERS.BBS", "previous"}}},
      {"a new name synced, its data not, is empty",
       [&](FakePlatform& f) {
         std::string error;
         ASSERT_TRUE(f.create("NEW", &error)->write("x", 1));
         sync(f, ".");
       },
       {{"NEW", ""}, {"USERS.BAK", "rewritten"}, {"USERS.BBS", "previous"}}},
      {"a sync of another directory keeps only its own names",
       [&](FakePlatform& f) {
         swap(f);
         create_synced(f, "BULL/talmer.asc", "bulletin");
         sync(f, "BULL/");
       },
       {{"BULL/talmer.asc", "bulletin"}, {"USERS.BAK", "rewritten"}, {"USERS.BBS", "previous"}}},
      {"a sync of the current directory keeps none of another's",
       [&](FakePlatform& f) {
         swap(f);
         create_synced(f, "BULL/talmer.asc", "bulletin");
         sync(f, ".");
       },
       swapped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.add_directory("BULL/");
    fake.add_file("USERS.BBS", "previous");
    fake.add_file("USERS.BAK", "rewritten");
    c.act(fake);
    fake.power_cut();
    EXPECT_EQ(disk(fake), c.kept);
  }
}

// The process that had files open is gone with the power: its files take no
// call, count as closed, and change nothing of what came back.
TEST(FakePlatformPowerCut, FilesOpenBeforeTheCutAreDead) {
  FakePlatform fake;
  fake.add_file("USERS.BBS", "previous");
  std::string error;
  auto in = fake.open_read("USERS.BBS", &error);
  auto out = fake.create("USERS.BAK", &error);
  ASSERT_TRUE(in && out);
  ASSERT_TRUE(out->write("new", 3));
  ASSERT_TRUE(out->sync());
  ASSERT_TRUE(fake.sync_directory(".", &error));
  fake.power_cut();
  EXPECT_TRUE(fake.open_files().empty());
  const long calls = fake.calls();
  char b[4];
  std::size_t got = 99;
  EXPECT_FALSE(in->read(b, 4, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(out->write("lost", 4));
  EXPECT_FALSE(out->sync());
  EXPECT_FALSE(out->close());
  EXPECT_EQ(out->error(), "Bad file descriptor");
  EXPECT_EQ(fake.calls(), calls);
  EXPECT_EQ(disk(fake), (std::map<std::string, std::string>{{"USERS.BAK", "new"},
                                                            {"USERS.BBS", "previous"}}));
  // The next process opens them afresh.
  auto again = fake.open_read("USERS.BAK", &error);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->read(b, 4, &got));
  EXPECT_EQ(std::string(b, got), "new");
  in.reset();
  out.reset();
  EXPECT_EQ(fake.open_files(), std::vector<std::string>{"USERS.BAK"});
}

// Directories as the store of earlier versions uses them: made, listed,
// removed when empty, and files moved into them and out.
TEST(FakePlatform, DirectoriesAreMadeListedAndRemovedWhenEmpty) {
  FakePlatform fake;
  fake.add_file("USERS.BAK", "previous");
  std::string error;
  ASSERT_TRUE(fake.make_directory("MAINT.OLD", &error)) << error;
  EXPECT_EQ(fake.entry_kind("MAINT.OLD"), EntryKind::directory);
  EXPECT_FALSE(fake.make_directory("MAINT.OLD", &error));
  EXPECT_EQ(error, "File exists");
  EXPECT_FALSE(fake.make_directory("USERS.BAK", &error));
  EXPECT_FALSE(fake.make_directory("NOWHERE/X", &error));
  EXPECT_EQ(error, "No such file or directory");
  ASSERT_TRUE(fake.make_directory("MAINT.OLD/20261220.001", &error));
  ASSERT_TRUE(fake.rename_noreplace("USERS.BAK", "MAINT.OLD/20261220.001/USERS.BAK", &error));
  EXPECT_FALSE(fake.rename_noreplace("MAINT.OLD/20261220.001/USERS.BAK", "NOWHERE/USERS.BAK",
                                     &error));
  EXPECT_EQ(fake.list_directory("MAINT.OLD"), std::vector<std::string>{"20261220.001"});
  EXPECT_EQ(fake.list_directory("MAINT.OLD/20261220.001"), std::vector<std::string>{"USERS.BAK"});
  EXPECT_EQ(fake.contents("MAINT.OLD/20261220.001/USERS.BAK"), "previous");
  EXPECT_FALSE(fake.remove_directory("MAINT.OLD/20261220.001", &error));
  EXPECT_EQ(error, "Directory not empty");
  EXPECT_FALSE(fake.remove("MAINT.OLD/20261220.001", &error));  // a file's remove takes no directory
  ASSERT_TRUE(fake.remove("MAINT.OLD/20261220.001/USERS.BAK", &error));
  ASSERT_TRUE(fake.remove_directory("MAINT.OLD/20261220.001", &error)) << error;
  EXPECT_EQ(fake.entry_kind("MAINT.OLD/20261220.001"), EntryKind::none);
  EXPECT_FALSE(fake.remove_directory("MISSING", &error));
  EXPECT_FALSE(fake.sync_directory("MISSING", &error));
}

// What a power cut leaves of directories and of moves between them: a new
// directory only once its parent is synced, a move only once both of its
// directories are; until then the file is back under its old name only.
TEST(FakePlatformPowerCut, DirectoriesAndMovesBetweenThemSurviveOnlyWhenSynced) {
  using Disk = std::map<std::string, std::string>;
  const char* const STORED = "MAINT.OLD/V/USERS.BAK";
  auto ok = [](bool done, const std::string& error) { ASSERT_TRUE(done) << error; };
  auto sync = [&](FakePlatform& f, const char* directory) {
    std::string error;
    ok(f.sync_directory(directory, &error), error);
  };
  // MAINT.OLD and MAINT.OLD/V made, USERS.BAK moved into V.
  auto store = [&](FakePlatform& f) {
    std::string error;
    ok(f.make_directory("MAINT.OLD", &error), error);
    ok(f.make_directory("MAINT.OLD/V", &error), error);
    ok(f.rename_noreplace("USERS.BAK", STORED, &error), error);
  };
  const Disk before = {{"USERS.BAK", "previous"}};
  const Disk moved = {{STORED, "previous"}};
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> act;
    Disk kept;
    EntryKind store_kind;  // what MAINT.OLD is after the cut
  } cases[] = {
      {"nothing synced", store, before, EntryKind::none},
      {"only the new directories synced",
       [&](FakePlatform& f) { store(f); sync(f, "MAINT.OLD"); sync(f, "MAINT.OLD/V"); },
       before, EntryKind::none},
      {"the parents synced, the move's source too, its target not",
       [&](FakePlatform& f) { store(f); sync(f, "."); sync(f, "MAINT.OLD"); },
       before, EntryKind::directory},
      {"the move's target synced, its source not",
       [&](FakePlatform& f) {
         store(f);
         sync(f, "MAINT.OLD");
         sync(f, "MAINT.OLD/V");
       },
       before, EntryKind::none},
      {"everything synced, the target last",
       [&](FakePlatform& f) {
         store(f);
         sync(f, ".");
         sync(f, "MAINT.OLD");
         sync(f, "MAINT.OLD/V");
       },
       moved, EntryKind::directory},
      {"everything synced, the source last",
       [&](FakePlatform& f) {
         store(f);
         sync(f, "MAINT.OLD/V");
         sync(f, "MAINT.OLD");
         sync(f, ".");
       },
       moved, EntryKind::directory},
      {"moved back out before the syncs",
       [&](FakePlatform& f) {
         store(f);
         std::string error;
         ok(f.rename_noreplace(STORED, "USERS.BAK", &error), error);
         sync(f, ".");
         sync(f, "MAINT.OLD");
         sync(f, "MAINT.OLD/V");
       },
       before, EntryKind::directory},
      {"a directory removed, its parent synced",
       [&](FakePlatform& f) {
         store(f);
         sync(f, ".");
         sync(f, "MAINT.OLD");
         sync(f, "MAINT.OLD/V");
         std::string error;
         ok(f.rename_noreplace(STORED, "USERS.BAK", &error), error);
         sync(f, "MAINT.OLD/V");
         sync(f, ".");
         ok(f.remove_directory("MAINT.OLD/V", &error), error);
         ok(f.remove_directory("MAINT.OLD", &error), error);
         sync(f, ".");
       },
       before, EntryKind::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.add_file("USERS.BAK", "previous");
    c.act(fake);
    fake.power_cut();
    EXPECT_EQ(disk(fake), c.kept);
    EXPECT_EQ(fake.entry_kind("MAINT.OLD"), c.store_kind);
  }
}

// A move into another directory not yet kept holds back a later rename onto
// the name it freed: the disk never shows the later without the earlier.
TEST(FakePlatformPowerCut, ALostMoveTakesTheRenamesAfterItOnItsNamesWithIt) {
  FakePlatform fake;
  fake.add_directory("MAINT.OLD");
  fake.add_file("USERS.BAK", "backup");
  fake.add_file("USERS.BBS", "previous");
  std::string error;
  ASSERT_TRUE(fake.rename_noreplace("USERS.BAK", "MAINT.OLD/USERS.BAK", &error));
  ASSERT_TRUE(fake.rename_noreplace("USERS.BBS", "USERS.BAK", &error));
  ASSERT_TRUE(fake.sync_directory(".", &error));  // MAINT.OLD not synced
  fake.power_cut();
  EXPECT_EQ(disk(fake), (std::map<std::string, std::string>{{"USERS.BAK", "backup"},
                                                            {"USERS.BBS", "previous"}}));
}
