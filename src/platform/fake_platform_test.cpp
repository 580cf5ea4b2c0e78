// The in-memory platform's own promises. The fault and crash tests of the
// run lean on them: a rename that never replaces, a failure that lands on
// exactly the call it was aimed at and changes nothing, a write cut short
// that leaves half its block, and a stop that happens before its call.
#include "platform/fake_platform.h"

#include <gtest/gtest.h>

#include <functional>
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
  out->close();
  in.reset();  // dropped without a close: no longer open either
  EXPECT_TRUE(fake.open_files().empty());
  const long calls = fake.calls();
  EXPECT_EQ(fake.file_size("USERS.BBS"), 316u);
  EXPECT_EQ(fake.file_size("MAINT.TMP"), std::nullopt);
  EXPECT_EQ(fake.calls(), calls);  // looking at a size is not a fallible call
  EXPECT_EQ(fake.create("NOWHERE/talmer.asc", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
}
