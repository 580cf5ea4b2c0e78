// A sysop's ordinary accidents, each made in a real BBS directory and run
// by the real program: links where the run writes, damaged user files,
// things in the way of the swap, closed standard streams, a caller's name
// full of escape sequences, a mistyped option. Each run either rewrites the
// BBS's three files correctly or stops with the directory exactly as it
// was.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/user_records.h"

using namespace e2e;

namespace {

constexpr int USERS = 12;

// A BBS of twelve callers, one of whom (the fifth) is dropped for his level
// with Kil5, so the rewritten files are shorter than the BBS's.
struct Bbs {
  Bbs() {
    users = callers_file(USERS);
    last_read = random_bytes(USERS * 400, 5);
    combined = random_bytes(USERS * 200, 6);
    dir.put("USERS.BBS", users);
    dir.put("LASTREAD.BBS", last_read);
    dir.put("COMBINED.BBS", combined);
    dir.put("CONFIG.BBS", config_file("BULL/"));
    fs::create_directory(dir / "BULL");
  }

  // The BBS's three files hold the rewritten base, whole and in step, and
  // the .BAK files the base as it was.
  void expect_rewritten() const {
    const std::string new_users = dir.get("USERS.BBS");
    EXPECT_EQ(new_users.size(), (USERS - 1) * 158u);
    EXPECT_EQ(dir.get("LASTREAD.BBS"), last_read.substr(0, 4 * 400) + last_read.substr(5 * 400));
    EXPECT_EQ(dir.get("COMBINED.BBS"), combined.substr(0, 4 * 200) + combined.substr(5 * 200));
    EXPECT_EQ(dir.get("USERS.BAK"), users);
    EXPECT_EQ(dir.get("LASTREAD.BAK"), last_read);
    EXPECT_EQ(dir.get("COMBINED.BAK"), combined);
    for (const char* name : {"USERS.BBS", "USERS.BAK", "LASTREAD.BBS", "LASTREAD.BAK",
                             "COMBINED.BBS", "COMBINED.BAK", "BULL/talmer.asc"})
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
  }

  ScratchDir dir;
  std::string users, last_read, combined;
};

const std::vector<std::string> WORDS = {"Kil5", "Log"};

}  // namespace

// What the directory holds where the run writes: the run writes only files
// of its own, so whatever stood under the name keeps what it held.
TEST(HostileDirectory, LinksWhereTheRunWritesAreNeverWrittenThrough) {
  struct Case {
    const char* what;
    std::function<void(Bbs&)> make;
    std::function<void(Bbs&)> check;
  } cases[] = {
  // Windows lets only an administrator (or a developer-mode account) make a
  // symbolic link, so no sysop's accident puts one there; the hard links
  // into a snapshot stand on both systems.
#ifndef _WIN32
      {"USERS.BAK a symbolic link to USERS.BBS",
       [](Bbs& b) { fs::create_symlink("USERS.BBS", b.dir / "USERS.BAK"); }, nullptr},
      {"USERS.BAK a hard link to USERS.BBS",
       [](Bbs& b) { fs::create_hard_link(b.dir / "USERS.BBS", b.dir / "USERS.BAK"); }, nullptr},
      // (Windows before 10, and wine, keep the name of a file that is open
      // under another name, USERS.BBS, which the run reads, until it is
      // closed: there the run stops at USERS.BAK, changing no file.)
#endif
      {"the .BAK files hard-linked into a snapshot",
       [](Bbs& b) {
         fs::create_directory(b.dir / "snapshot");
         for (const char* name : {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"}) {
           b.dir.put(name, std::string("an earlier backup of ") + name);
           fs::create_hard_link(b.dir / name, b.dir / "snapshot" / name);
         }
       },
       [](Bbs& b) {
         for (const char* name : {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"})
           EXPECT_EQ(b.dir.get(std::string("snapshot/") + name),
                     std::string("an earlier backup of ") + name);
       }},
#ifndef _WIN32
      {"talmer.asc a symbolic link to USERS.BBS",
       [](Bbs& b) { fs::create_symlink("../USERS.BBS", b.dir / "BULL/talmer.asc"); }, nullptr},
      {"talmer.ans and RATIO.LOG links to a file of another account",
       [](Bbs& b) {
         b.dir.put("victim", "another account's file");
         fs::create_symlink("../victim", b.dir / "BULL/talmer.ans");
         fs::create_symlink("victim", b.dir / "RATIO.LOG");
       },
       [](Bbs& b) { EXPECT_EQ(b.dir.get("victim"), "another account's file"); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    c.make(bbs);
    const RunOutput r = run_program(bbs.dir.path(), WORDS);
    EXPECT_EQ(r.status, 0) << r.err;
    bbs.expect_rewritten();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bbs.dir / "BULL/talmer.ans")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bbs.dir / "RATIO.LOG")));
    EXPECT_NE(bbs.dir.get("RATIO.LOG").find("Caller 11"), std::string::npos);
    if (c.check) c.check(bbs);
  }
}

// States no run may go on from: the run stops with exit status 1 before it
// touches a file, and says why.
TEST(HostileDirectory, StatesThatStopTheRunChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(Bbs&)> make;
    std::string told;  // part of the error stream
  } cases[] = {
      {"USERS.BBS shorter than its companions",
       [](Bbs& b) { b.dir.put("USERS.BBS", b.users.substr(0, 3 * 158)); },
       "LASTREAD.BBS holds 12 records and USERS.BBS 3 users"},
      {"USERS.BBS empty while its companions are not",
       [](Bbs& b) { b.dir.put("USERS.BBS", ""); }, "--drop-surplus"},
      {"USERS.BBS ending in a partial record",
       [](Bbs& b) { b.dir.put("USERS.BBS", b.users + std::string(57, 'x')); },
       "USERS.BBS ends in a partial record (57 bytes after its 12 users)"},
      {"COMBINED.BBS shorter than USERS.BBS",
       [](Bbs& b) { b.dir.put("COMBINED.BBS", b.combined.substr(0, 7 * 200 + 10)); },
       "users 8 to 12 have no COMBINED.BBS record"},
#ifndef _WIN32  // Windows has no FIFO that a directory lists
      {"LASTREAD.BBS a FIFO",
       [](Bbs& b) {
         fs::remove(b.dir / "LASTREAD.BBS");
         ASSERT_EQ(mkfifo((b.dir / "LASTREAD.BBS").c_str(), 0600), 0);
       },
       "\nUnable to open LASTREAD.BBS: Not a regular file\n"},
#endif
      {"CONFIG.BBS a directory",
       [](Bbs& b) {
         fs::remove(b.dir / "CONFIG.BBS");
         fs::create_directory(b.dir / "CONFIG.BBS");
       },
       "\nUnable to open CONFIG.BBS: Is a directory\n"},
      {"MAINT.TMP a directory", [](Bbs& b) { fs::create_directory(b.dir / "MAINT.TMP"); },
       "MAINT.TMP is in the way"},
#ifndef _WIN32
      {"MAINT.TMP a dangling link",
       [](Bbs& b) { fs::create_symlink("nowhere", b.dir / "MAINT.TMP"); },
       "MAINT.TMP is in the way"},
#endif
      {"MAINT.TMP a file", [](Bbs& b) { b.dir.put("MAINT.TMP", "left over"); },
       "MAINT.TMP is left from an interrupted run"},
      {"USERS.BAK a directory", [](Bbs& b) { fs::create_directory(b.dir / "USERS.BAK"); },
       "USERS.BAK is a directory"},
      {"the bulletin directory missing", [](Bbs& b) { fs::remove(b.dir / "BULL"); },
       "The bulletin directory " + shown_path("BULL/") + " cannot be written (" + NO_SUCH_FILE +
           ")"},
      {"talmer.asc a directory",
       [](Bbs& b) { fs::create_directory(b.dir / "BULL/talmer.asc"); },
       shown_path("BULL/talmer.asc") + " is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    c.make(bbs);
    const auto before = snapshot(bbs.dir.path());
    for (bool preview : {false, true}) {
      std::vector<std::string> words = WORDS;
      if (preview) words.push_back("--dry-run");
      const RunOutput r = run_program(bbs.dir.path(), words);
      EXPECT_EQ(r.status, 1) << (preview ? "preview" : "run") << r.err;
      EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
      EXPECT_EQ(snapshot(bbs.dir.path()), before) << (preview ? "preview" : "run");
    }
  }
}

// The sysop who knows the surplus is stale lets the run drop it.
TEST(HostileDirectory, DropSurplusLetsTheRunDropWhatUsersBbsLacks) {
  Bbs bbs;
  bbs.dir.put("USERS.BBS", bbs.users + std::string(57, 'x'));
  bbs.dir.put("LASTREAD.BBS", bbs.last_read + random_bytes(800, 9));
  const RunOutput r = run_program(bbs.dir.path(), {"Kil5", "--drop-surplus"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bbs.dir.get("USERS.BBS").size(), (USERS - 1) * 158u);
  EXPECT_EQ(bbs.dir.get("LASTREAD.BBS").size(), (USERS - 1) * 400u);
  EXPECT_EQ(bbs.dir.get("COMBINED.BBS").size(), (USERS - 1) * 200u);
}

TEST(HostileDirectory, MistypedOptionIsRefusedBeforeAnythingIsTouched) {
  for (const char* word : {"--dryrun", "-n", "/h", "--HELP", "-V", "--usage"}) {
    SCOPED_TRACE(word);
    Bbs bbs;
    const auto before = snapshot(bbs.dir.path());
    const RunOutput r = run_program(bbs.dir.path(), {"Kil5", word});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("\nUnknown option \"") + word +
                         "\": nothing was done. See talmerune --help for the options.\n");
    EXPECT_EQ(snapshot(bbs.dir.path()), before);
  }
}

// Some schedulers start their events with standard input and output
// closed: no BBS file may take their place and receive the listing.
TEST(HostileDirectory, ClosedStandardStreamsNeverBecomeABbsFile) {
  POSIX_ONLY("closes descriptors 0 and 1 in a forked child; Windows hands out no "
             "standard handle to a file opened later");
#ifndef _WIN32
  Bbs bbs;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(bbs.dir.path().c_str()) != 0) _exit(126);
    close(0);
    close(1);
    std::string now = std::string("--now=") + TEST_TIME;
    execl(TALMERUNE_BINARY, TALMERUNE_BINARY, "Kil5", "Log", now.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  bbs.expect_rewritten();
#endif
}

// The BBS runs as its own account with its files 0660; the nightly event
// runs the maintenance as root. The swapped-in files stay the BBS's.
TEST(HostileDirectory, RewrittenFilesKeepTheModeAndOwnerOfTheBbsFiles) {
  POSIX_ONLY("permission bits and owners; on Windows the folder gives the access rights "
             "(the kept attributes are the Windows platform's own test)");
#ifndef _WIN32
  Bbs bbs;
  const bool root = geteuid() == 0;
  for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"}) {
    ASSERT_EQ(chmod((bbs.dir / name).c_str(), 0660), 0);
    if (root) {
      ASSERT_EQ(chown((bbs.dir / name).c_str(), 12345, 12346), 0);
    }
  }
  const RunOutput r = run_program(bbs.dir.path(), WORDS);
  ASSERT_EQ(r.status, 0) << r.err;
  bbs.expect_rewritten();
  for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(stat((bbs.dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    if (root) {
      EXPECT_EQ(st.st_uid, 12345u);
      EXPECT_EQ(st.st_gid, 12346u);
    }
  }
#endif
}

// A caller may choose a name that is a string of escape sequences and
// other control bytes (a carriage return, a line feed, a backspace, a form
// feed): it is shown on the sysop's console and written into every caller's
// bulletin and the log, but never obeyed by a terminal, and never breaks a
// row.
TEST(HostileDirectory, EscapeSequencesInANameAreShownNotObeyed) {
  Bbs bbs;
  TestUser u;
  u.name = "\x1b]0;owned\x07\x1b[2J\r\n\b\x0c\x7f";
  u.calls = 90;
  u.messages = 1;
  u.last_call = "12-15-26";
  bbs.users = user_record(u) + bbs.users.substr(158);
  bbs.dir.put("USERS.BBS", bbs.users);
  const RunOutput r = run_program(bbs.dir.path(), {"Log"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  > User : ?]0;owned??[2J?????"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  for (const char* name : {"BULL/talmer.asc", "BULL/talmer.ans", "RATIO.LOG"}) {
    SCOPED_TRACE(name);
    const std::string text = bbs.dir.get(name);
    EXPECT_NE(text.find("?]0;owned??[2J?????"), std::string::npos);
    for (char c : {'\x07', '\b', '\x0c', '\x7f'}) EXPECT_EQ(text.find(c), std::string::npos);
  }
  EXPECT_EQ(bbs.dir.get("BULL/talmer.asc").find('\x1b'), std::string::npos);
  EXPECT_EQ(bbs.dir.get("RATIO.LOG").find('\x1b'), std::string::npos);
#ifndef _WIN32  // on Windows the console's code page decides, not the locale
  // The preview under a UTF-8 locale shows the PC's glyphs for them.
  const RunOutput preview =
      run_program(bbs.dir.path(), {"--dry-run"}, TEST_TIME, {"LC_ALL=C.UTF-8"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_NE(preview.out.find("\xe2\x86\x90]0;owned\xe2\x80\xa2\xe2\x86\x90[2J"),
            std::string::npos)
      << preview.out;
  EXPECT_EQ(preview.out.find('\x1b'), std::string::npos);
#endif
  // The colour bulletin keeps its own escapes, and only those.
  EXPECT_EQ(bbs.dir.get("BULL/talmer.ans").find("\x1b]"), std::string::npos);
}

// A CONFIG.BBS written by a program inside the emulator may name a
// bulletin directory that climbs out of the drive: DOS keeps ".." at the
// drive's root, and a path that would still lead off the drive (through a
// link) is refused before anything is touched. A CONFIG.BBS cut short in
// its field is read as far as it goes, with a word of where the bulletins go.
TEST(HostileDirectory, ABulletinDirectoryNeverLeadsOffItsDrive) {
  struct Case {
    const char* what;
    const char* dos_path;
    int status;
    const char* bulletins;  // where they go, under the drive; or what is told
  } cases[] = {
      {"climbing above the root", "C:\\..\\..\\..\\OUT\\", 0, "OUT/"},
      {"climbing from the BBS directory", "..\\..\\..\\OUT\\", 0, "OUT/"},
#ifndef _WIN32  // links are an administrator's to make on Windows
      {"through a link off the drive", "C:\\BBS\\AWAY\\", 1, "outside"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir drive, elsewhere;
    fs::create_directories(drive / "BBS");
    fs::create_directories(drive / "OUT");
#ifndef _WIN32
    fs::create_directory_symlink(elsewhere.path(), drive / "BBS" / "AWAY");
#endif
    Bbs bbs;
    for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"})
      write_file(drive / "BBS" / name, bbs.dir.get(name));
    write_file(drive / "BBS" / "CONFIG.BBS", config_file(c.dos_path));
    const fs::path here = drive / "BBS";
    const auto had = snapshot(drive.path());
    const RunOutput r = run_program(here, {"Kil5", "--drive", "C=" + drive.path().string()});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    if (c.status == 0) {
      EXPECT_TRUE(fs::exists(drive / c.bulletins / "talmer.asc")) << r.err;
    } else {
      EXPECT_NE(r.err.find(std::string("CONFIG.BBS names the bulletin directory ") + c.dos_path),
                std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.bulletins), std::string::npos) << r.err;
      EXPECT_TRUE(snapshot(drive.path()) == had) << "files changed";
    }
  }
  // Without --drive, a relative path may not climb above the BBS directory.
  Bbs bbs;
  bbs.dir.put("CONFIG.BBS", config_file("..\\OUT\\"));
  const auto had = snapshot(bbs.dir.path());
  const RunOutput r = run_program(bbs.dir.path(), {"Kil5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("climbs above the BBS directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--drive"), std::string::npos) << r.err;
  EXPECT_TRUE(snapshot(bbs.dir.path()) == had);
}

TEST(HostileDirectory, AConfigCutShortInItsFieldIsReadWithAWarning) {
  for (std::size_t size : {std::size_t{425}, std::size_t{100}}) {
    SCOPED_TRACE(size);
    Bbs bbs;
    bbs.dir.put("CONFIG.BBS", config_file("BULL/").substr(0, size));
    fs::create_directory(bbs.dir / "BU");
    const RunOutput r = run_program(bbs.dir.path(), {"Kil5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: CONFIG.BBS holds " + std::to_string(size) + " bytes and ends " +
                         (size > 422 ? "inside" : "before") + " its bulletin directory field"),
              std::string::npos)
        << r.err;
    // 425 bytes hold the count and two letters, "BU"; 100 bytes nothing.
    EXPECT_NE(r.err.find(size > 422 ? "the bulletins go to BU/" : "the bulletins go to the BBS "
                                                                  "directory"),
              std::string::npos)
        << r.err;
  }
}
