// Tests the POSIX platform on a real temporary directory: renames that never
// replace, files made anew and written whole, links and FIFOs refused.
#include "platform/posix/posix_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <csignal>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "testing/child_process.h"
#include "testing/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

class PosixPlatformTest : public ScratchDirectoryTest {
 protected:
  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  PosixPlatform platform_;

};


// Run as root, a child becomes the unprivileged user "nobody" (65534), a
// member of the group 12346 besides its own, to see what the platform does
// for a sysop who is not root. False when it could not.
constexpr uid_t NOBODY = 65534;
constexpr gid_t BBS_GROUP = 12346;
bool become_nobody() {
  const gid_t groups[] = {BBS_GROUP};
  return ::setgroups(1, groups) == 0 && ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0;
}

std::string read_all(File& file) {
  std::string bytes;
  char buffer[64];
  std::size_t got = 0;
  do {
    if (!file.read(buffer, sizeof buffer, &got)) return "<read failed: " + file.error() + ">";
    bytes.append(buffer, got);
  } while (got == sizeof buffer);
  return bytes;
}

}  // namespace

TEST_F(PosixPlatformTest, RenameNeverReplaces) {
  struct Case {
    const char* what;
    bool from_exists, to_exists;
    bool renamed;
  } cases[] = {
      {"plain rename", true, false, true},
      {"target exists: nothing changes", true, true, false},
      {"source missing: nothing changes", false, false, false},
      {"both missing", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("A");
    fs::remove("B");
    if (c.from_exists) put("A", "from");
    if (c.to_exists) put("B", "to");
    std::string error;
    EXPECT_EQ(platform_.rename_noreplace("A", "B", &error), c.renamed);
    if (c.renamed) {
      EXPECT_FALSE(fs::exists("A"));
      EXPECT_EQ(get("B"), "from");
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(fs::exists("A"), c.from_exists);
      if (c.from_exists) {
        EXPECT_EQ(get("A"), "from");
      }
      if (c.to_exists) {
        EXPECT_EQ(get("B"), "to");
      }
    }
  }
}

TEST_F(PosixPlatformTest, CreateEmptiesAndFileRoundTrips) {
  put("USERS.BAK", "old contents");
  std::string error;
  auto out = platform_.create("USERS.BAK", &error);
  ASSERT_NE(out, nullptr) << error;
  EXPECT_EQ(get("USERS.BAK"), "");
  ASSERT_TRUE(out->write("0123456789", 10));
  ASSERT_TRUE(out->sync());
  ASSERT_TRUE(out->close());
  EXPECT_TRUE(out->close());
  EXPECT_EQ(platform_.file_size("USERS.BAK"), 10u);
  EXPECT_EQ(platform_.file_size("MAINT.TMP"), std::nullopt);

  auto in = platform_.open_read("USERS.BAK", &error);
  ASSERT_NE(in, nullptr);
  char buffer[16];
  std::size_t got = 0;
  ASSERT_TRUE(in->seek(4));
  ASSERT_TRUE(in->read(buffer, sizeof buffer, &got));
  EXPECT_EQ(std::string(buffer, got), "456789");
  EXPECT_TRUE(platform_.sync_directory(".", &error)) << error;
}

// Skipping moves on as reading does, never past the end the file has now:
// cut shorter after it was opened, it ends where it now ends.
TEST_F(PosixPlatformTest, SkipMovesOnAsAReadWouldToTheFilesEndNow) {
  put("LASTREAD.BBS", "0123456789abcdefghij");
  std::string error;
  auto in = platform_.open_read("LASTREAD.BBS", &error);
  ASSERT_NE(in, nullptr) << error;
  char room[8];
  std::size_t got = 99;
  ASSERT_TRUE(in->skip(room, 8, &got));
  EXPECT_EQ(got, 8u);
  ASSERT_TRUE(in->read(room, 2, &got));
  EXPECT_EQ(std::string(room, got), "89");
  fs::resize_file("LASTREAD.BBS", 15);
  ASSERT_TRUE(in->skip(room, 8, &got));
  EXPECT_EQ(got, 5u);
  ASSERT_TRUE(in->skip(room, 8, &got));
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(in->read(room, 8, &got));
  EXPECT_EQ(got, 0u);
  // Whatever comes after the skips starts where they left the file.
  ASSERT_TRUE(in->seek(2));
  ASSERT_TRUE(in->skip(room, 3, &got));
  ASSERT_TRUE(in->skip(room, 4, &got));
  std::string rest;
  ASSERT_TRUE(in->read_all([&](const void* p, std::size_t n) { rest.append(static_cast<const char*>(p), n); }));
  EXPECT_EQ(rest, "9abcde");
  ASSERT_TRUE(in->seek(0));
  ASSERT_TRUE(in->skip(room, 6, &got));
  ASSERT_TRUE(in->seek(1));
  ASSERT_TRUE(in->read(room, 3, &got));
  EXPECT_EQ(std::string(room, got), "123");
}

// Passed over block after block, a file cut shorter meanwhile ends where it
// now ends: its size is looked at again at least every MiB.
TEST_F(PosixPlatformTest, SkipOverALargeFileCutShorterEndsWhereItNowEnds) {
  put("COMBINED.BBS", std::string(3 * 1024 * 1024, 'c'));
  std::string error;
  auto in = platform_.open_read("COMBINED.BBS", &error);
  ASSERT_NE(in, nullptr) << error;
  std::vector<char> room(64 * 1024);
  std::size_t got = 0, skipped = 0;
  ASSERT_TRUE(in->skip(room.data(), room.size(), &got));
  skipped += got;
  fs::resize_file("COMBINED.BBS", 1024 * 1024 + 100);
  for (int block = 0; block < 60 && got > 0; ++block) {
    ASSERT_TRUE(in->skip(room.data(), room.size(), &got));
    skipped += got;
  }
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(skipped, 1024u * 1024 + 100);
}

TEST_F(PosixPlatformTest, LargeFileIsWrittenWholeWhileHandedToTheDiskAsItGoes) {
  // Far past the point where the written part starts going to the disk, in
  // blocks that do not line up with it.
  std::string bytes(20 * 1024 * 1024 + 12345, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  std::string error;
  auto out = platform_.create("LASTREAD.BAK", &error);
  ASSERT_NE(out, nullptr) << error;
  constexpr std::size_t BLOCK = 256 * 1024 + 13;
  for (std::size_t at = 0; at < bytes.size(); at += BLOCK)
    ASSERT_TRUE(out->write(bytes.data() + at, std::min(BLOCK, bytes.size() - at)));
  ASSERT_TRUE(out->sync());
  ASSERT_TRUE(out->close());
  EXPECT_TRUE(get("LASTREAD.BAK") == bytes);
}

// A write the kernel takes only part of: with the file size limited, a block
// that crosses the limit is written up to it, and the rest of the block then
// fails with EFBIG. The file must report that failure, not the part that
// went. The limit is set in a child process, which reports what it saw
// through a pipe, so that it holds for nothing else in the tests.
TEST_F(PosixPlatformTest, WriteCutShortByTheKernelFails) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    constexpr rlim_t LIMIT = 1000;  // not a whole number of blocks
    const rlimit limit{LIMIT, LIMIT};
    std::string seen;
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      seen = "no limit";
    } else {
      PosixPlatform platform;
      std::string error;
      auto out = platform.create("USERS.BAK", &error);
      if (!out) {
        seen = "create: " + error;
      } else {
        const std::string block(4096, 'u');
        const bool written = out->write(block.data(), block.size());
        seen = std::string(written ? "written" : "failed: " + out->error()) + ", " +
               std::to_string(get("USERS.BAK").size()) + " bytes";
      }
    }
    (void)!::write(report[1], seen.data(), seen.size());
    _exit(0);
  }
  close(report[1]);
  std::string seen;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(seen, "failed: File too large, 1000 bytes");
}

namespace {

// What stands under a name before the run reads or writes it.
enum class Before { nothing, file, link_to_other, dangling_link, hard_link_to_other, directory };

// Puts `before` under `name`; OTHER, when made, holds "the other file".
void make(const std::string& name, Before before) {
  auto other = [] { std::ofstream("OTHER", std::ios::binary) << "the other file"; };
  switch (before) {
    case Before::nothing: break;
    case Before::file: std::ofstream(name, std::ios::binary) << "old bytes"; break;
    case Before::link_to_other: other(); fs::create_symlink("OTHER", name); break;
    case Before::dangling_link: fs::create_symlink("OTHER", name); break;
    case Before::hard_link_to_other: other(); fs::create_hard_link("OTHER", name); break;
    case Before::directory: fs::create_directory(name); break;
  }
}

std::string octal(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%o", mode);
  return text;
}

}  // namespace

// Only a regular file is read as one of the BBS's, whatever the name leads
// to; the refusals carry the texts the sysop is shown.
TEST_F(PosixPlatformTest, OpenReadTakesRegularFilesOnly) {
  struct Case {
    const char* what;
    Before before;
    const char* name;
    const char* error;  // null: opened, reads `bytes`
    const char* bytes;
  } cases[] = {
      {"a file", Before::file, "USERS.BBS", nullptr, "old bytes"},
      {"a link to a file, never followed", Before::link_to_other, "USERS.BBS",
       "a symbolic link, which the program never reads through", nullptr},
      {"a directory", Before::directory, "USERS.BBS", "Is a directory", nullptr},
      {"a device", Before::nothing, "/dev/null", "Not a regular file", nullptr},
      {"nothing", Before::nothing, "USERS.BBS", "No such file or directory", nullptr},
      {"a link to nowhere", Before::dangling_link, "USERS.BBS",
       "a symbolic link, which the program never reads through", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("USERS.BBS");
    fs::remove_all("OTHER");
    make("USERS.BBS", c.before);
    std::string error;
    auto in = platform_.open_read(c.name, &error);
    if (c.error) {
      EXPECT_EQ(in, nullptr);
      EXPECT_EQ(error, c.error);
    } else {
      ASSERT_NE(in, nullptr) << error;
      EXPECT_EQ(read_all(*in), c.bytes);
    }
  }
}

// A FIFO under a BBS name would hold the run at the open until something
// wrote to it; it must be refused at once. The open runs in a child, whose
// alarm turns a blocked open into a failure.
TEST_F(PosixPlatformTest, OpenReadRefusesAFifoWithoutWaiting) {
  ASSERT_EQ(::mkfifo("USERS.BBS", 0600), 0);
  const std::string seen = in_child([] {
    PosixPlatform platform;
    std::string error;
    auto in = platform.open_read("USERS.BBS", &error);
    return in ? std::string("opened") : "refused: " + error;
  });
  EXPECT_EQ(seen, "refused: Not a regular file");
}

// The run creates USERS.BAK and the rest anew under their names. Whatever
// stood there goes as a name: a link's target and a hard link's other name
// keep their bytes, and the name ends up a regular file of its own.
TEST_F(PosixPlatformTest, CreateMakesANewFileAndWritesThroughNothing) {
  struct Case {
    const char* what;
    Before before;
    const char* error;  // null: created
  } cases[] = {
      {"nothing there", Before::nothing, nullptr},
      {"an old file", Before::file, nullptr},
      {"a link to another file", Before::link_to_other, nullptr},
      {"a link to nowhere", Before::dangling_link, nullptr},
      {"a hard link to another name", Before::hard_link_to_other, nullptr},
      {"a directory", Before::directory, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("USERS.BAK");
    fs::remove_all("OTHER");
    make("USERS.BAK", c.before);
    std::string error;
    auto out = platform_.create("USERS.BAK", &error);
    if (c.error) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(fs::is_directory(fs::symlink_status("USERS.BAK")));
      continue;
    }
    ASSERT_NE(out, nullptr) << error;
    ASSERT_TRUE(out->write("new", 3));
    ASSERT_TRUE(out->close());
    struct stat st;
    ASSERT_EQ(::lstat("USERS.BAK", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(get("USERS.BAK"), "new");
    if (c.before == Before::link_to_other || c.before == Before::hard_link_to_other) {
      EXPECT_EQ(get("OTHER"), "the other file");
    }
    if (c.before == Before::dangling_link) {
      EXPECT_FALSE(fs::exists(fs::symlink_status("OTHER")));
    }
  }
  std::string error;
  EXPECT_EQ(platform_.create("NO/SUCH/DIR/talmer.asc", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
}

// The reports go under a name of their own first, then over the old one.
// The rename replaces the name: a link there is replaced, never its target.
TEST_F(PosixPlatformTest, RenameReplacingReplacesTheNameOnly) {
  struct Case {
    const char* what;
    bool from_exists;
    Before before;
    const char* error;  // null: renamed
  } cases[] = {
      {"nothing there", true, Before::nothing, nullptr},
      {"an old report", true, Before::file, nullptr},
      {"a link to another file", true, Before::link_to_other, nullptr},
      {"a directory", true, Before::directory, "Is a directory"},
      {"nothing to rename", false, Before::file, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("TALMER.ASC");
    fs::remove_all("OTHER");
    fs::remove("TALMER.NEW");
    if (c.from_exists) put("TALMER.NEW", "new report");
    make("TALMER.ASC", c.before);
    std::string error;
    const bool renamed = platform_.rename_replacing("TALMER.NEW", "TALMER.ASC", &error);
    if (c.error) {
      EXPECT_FALSE(renamed);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(fs::exists("TALMER.NEW"), c.from_exists);
      if (c.before == Before::file) {
        EXPECT_EQ(get("TALMER.ASC"), "old bytes");
      }
      continue;
    }
    EXPECT_TRUE(renamed) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status("TALMER.NEW")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("TALMER.ASC")));
    EXPECT_EQ(get("TALMER.ASC"), "new report");
    if (c.before == Before::link_to_other) {
      EXPECT_EQ(get("OTHER"), "the other file");
    }
  }
}

TEST_F(PosixPlatformTest, RemoveTakesAwayANameOnly) {
  struct Case {
    const char* what;
    Before before;
    const char* error;  // null: removed
  } cases[] = {
      {"a file", Before::file, nullptr},
      {"a link to another file", Before::link_to_other, nullptr},
      {"a link to nowhere", Before::dangling_link, nullptr},
      {"nothing there", Before::nothing, nullptr},
      {"a directory", Before::directory, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("TALMER.NEW");
    fs::remove_all("OTHER");
    make("TALMER.NEW", c.before);
    std::string error;
    const bool removed = platform_.remove("TALMER.NEW", &error);
    if (c.error) {
      EXPECT_FALSE(removed);
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(fs::is_directory(fs::symlink_status("TALMER.NEW")));
      continue;
    }
    EXPECT_TRUE(removed) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status("TALMER.NEW")));
    if (c.before == Before::link_to_other) {
      EXPECT_EQ(get("OTHER"), "the other file");
    }
  }
}

TEST_F(PosixPlatformTest, EntryKindLooksAtTheNameNotWhereItLeads) {
  ASSERT_EQ(::mkfifo("FIFO", 0600), 0);
  make("FILE", Before::file);
  make("DIR", Before::directory);
  fs::create_symlink("FILE", "LINK");
  fs::create_symlink("NOWHERE", "DANGLING");
  fs::create_directory_symlink("DIR", "DIRLINK");
  struct Case {
    const char* name;
    EntryKind kind;
  } cases[] = {
      {"FILE", EntryKind::file},         {"DIR", EntryKind::directory},
      {"LINK", EntryKind::link},         {"DANGLING", EntryKind::link},
      {"DIRLINK", EntryKind::link},      {"FIFO", EntryKind::other},
      {"MISSING", EntryKind::none},      {"FILE/UNDER", EntryKind::none},
      {"/dev/null", EntryKind::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform_.entry_kind(c.name), c.kind);
  }
}

TEST_F(PosixPlatformTest, ListDirectoryGivesEveryNameButDotAndDotDot) {
  make("USERS.BBS", Before::file);
  make("MAINT.TMP", Before::dangling_link);
  make("SUB", Before::directory);
  put("SUB/INSIDE", "x");
  auto names = platform_.list_directory(".");
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"MAINT.TMP", "SUB", "USERS.BBS"}));
  EXPECT_EQ(platform_.list_directory("SUB"), (std::vector<std::string>{"INSIDE"}));
  EXPECT_EQ(platform_.list_directory("MISSING"), std::nullopt);
  EXPECT_EQ(platform_.list_directory("USERS.BBS"), std::nullopt);
}

TEST_F(PosixPlatformTest, DirectoryWritableOnlyForADirectoryTheRunMayWriteIn) {
  make("USERS.BBS", Before::file);
  fs::create_directory("SUB");
  fs::create_directory_symlink("SUB", "LINKED");
  struct Case {
    const char* name;
    const char* error;  // null: writable
  } cases[] = {
      {".", nullptr},
      {"SUB", nullptr},
      {"LINKED", "a symbolic link stands where a directory should be on the way, and the "
                 "program never goes through one"},
      {"MISSING", "No such file or directory"},
      {"USERS.BBS", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(platform_.directory_writable(c.name, &error), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error, c.error);
    }
  }
}

// A sysop who is not root, in a directory he may only read: the run must
// find out before it writes anything. Root may write anywhere, so a child
// becomes an unprivileged user to see it.
TEST_F(PosixPlatformTest, DirectoryNotWritableForAnUnprivilegedSysop) {
  fs::permissions(dir_, fs::perms(0755));
  fs::create_directory("READONLY");
  fs::permissions("READONLY", fs::perms(0555));
  fs::create_directory("OPEN");
  fs::permissions("OPEN", fs::perms(0777));
  const std::string seen = in_child([] {
    if (::geteuid() == 0 && !become_nobody()) return std::string("could not drop root");
    PosixPlatform platform;
    std::string error, open_error;
    const bool read_only = platform.directory_writable("READONLY", &error);
    const bool open = platform.directory_writable("OPEN", &open_error);
    return std::string(read_only ? "read-only writable" : "read-only: " + error) + ", " +
           (open ? "open writable" : "open: " + open_error);
  });
  EXPECT_EQ(seen, "read-only: Permission denied, open writable");
}

// The rewritten user files take the permission bits, owner and group of
// the BBS's own, so the BBS (and its doors) can still open them after the
// swap. The model is read through File::info of the open file.
TEST_F(PosixPlatformTest, NewFileTakesTheModelsModeAndOwner) {
  const bool root = ::geteuid() == 0;
  put("USERS.BBS", "0123456789");
  ASSERT_EQ(::chmod("USERS.BBS", 0640), 0);
  if (root) {
    ASSERT_EQ(::chown("USERS.BBS", 12345, BBS_GROUP), 0);
  }
  std::string error;
  auto model_file = platform_.open_read("USERS.BBS", &error);
  ASSERT_NE(model_file, nullptr) << error;
  FileInfo model;
  ASSERT_TRUE(model_file->info(&model)) << model_file->error();
  EXPECT_TRUE(model.regular);
  EXPECT_EQ(model.size, 10u);
  EXPECT_EQ(model.mode, 0640u);
  if (root) {
    EXPECT_EQ(model.owner, 12345u);
    EXPECT_EQ(model.group, BBS_GROUP);
  }

  auto out = platform_.create("USERS.BAK", &error);
  ASSERT_NE(out, nullptr) << error;
  ASSERT_TRUE(out->take_owner_and_mode(model)) << out->error();
  ASSERT_TRUE(out->close());
  struct stat st;
  ASSERT_EQ(::lstat("USERS.BAK", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {  // only root may give a file away
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, BBS_GROUP);
  }
}

// A sysop who is not root keeps the new files as his own, but in the BBS's
// group where he belongs to it; a group he is not in fails the call.
TEST_F(PosixPlatformTest, UnprivilegedSysopKeepsOwnershipAndSetsTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a member of a group of its own";
  fs::permissions(dir_, fs::perms(0755));
  fs::create_directory("OPEN");
  fs::permissions("OPEN", fs::perms(0777));
  const std::string seen = in_child([] {
    if (!become_nobody()) return std::string("could not drop root");
    PosixPlatform platform;
    std::string seen, error;
    for (const gid_t group : {BBS_GROUP, gid_t{12347}, gid_t{NOBODY}}) {
      const std::string name = "OPEN/" + std::to_string(group);
      auto out = platform.create(name, &error);
      if (!out) return "create: " + error;
      FileInfo model;
      model.regular = true;
      model.mode = 0604;
      model.owner = 12345;
      model.group = group;
      const bool taken = out->take_owner_and_mode(model);
      struct stat st;
      if (::lstat(name.c_str(), &st) != 0) return "lstat: " + name;
      seen += std::to_string(group) + ": " + (taken ? "taken" : out->error()) + " " +
              std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
              octal(st.st_mode & 07777) + "; ";
    }
    return seen;
  });
  EXPECT_EQ(seen,
            "12346: taken 65534:12346 604; "
            "12347: Operation not permitted 65534:65534 604; "
            "65534: taken 65534:65534 604; ");
}

// One run at a time in a directory: the lock is held by the process and
// given up with it, and taking it leaves nothing on the disk.
TEST_F(PosixPlatformTest, LockDirectoryLetsOneRunAtATime) {
  auto second_run = [] {
    return in_child([] {
      PosixPlatform platform;
      std::string error;
      return platform.lock_directory(".", &error) ? std::string("locked") : error;
    });
  };
  const std::string busy = "another run of TALMERUNE is at work in this directory";
  {
    PosixPlatform first;
    std::string error;
    ASSERT_TRUE(first.lock_directory(".", &error)) << error;
    EXPECT_EQ(second_run(), busy);
    EXPECT_EQ(platform_.lock_directory(".", &error), false);
    EXPECT_EQ(error, busy);
    EXPECT_EQ(platform_.list_directory("."), std::vector<std::string>{});
  }
  EXPECT_EQ(second_run(), "locked");

  // A run that holds the lock, ended any way it may: its lock ends with it.
  int held[2], go[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(held[0]);
    ::close(go[1]);
    PosixPlatform platform;
    std::string error;
    const char answer = platform.lock_directory(".", &error) ? 'y' : 'n';
    (void)!::write(held[1], &answer, 1);
    char ignored;
    (void)!::read(go[0], &ignored, 1);  // until the test lets go
    _exit(0);
  }
  ::close(held[1]);
  ::close(go[0]);
  char answer = 0;
  EXPECT_EQ(::read(held[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  EXPECT_EQ(second_run(), busy);
  ::close(go[1]);
  ::close(held[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_EQ(second_run(), "locked");
  std::string error;
  EXPECT_TRUE(platform_.lock_directory(".", &error)) << error;
}

// A caller's name may hold any byte he typed; on the console its control
// bytes are shown, never sent as they are. Under the C locale each becomes
// '?'; on a UTF-8 terminal each becomes the PC's glyph for it.
// Text made ready goes out in order with the rest, a block as large as
// those standard output goes in at once, a smaller one after what waits.
TEST_F(PosixPlatformTest, ReadyTextGoesOutInOrderWhateverItsSize) {
  std::string block;
  for (int i = 0; block.size() < 300 * 1024; ++i) block += "line " + std::to_string(i) + "\n";
  const std::string written = in_child([&block] {
    const int file = ::open("OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || ::dup2(file, STDOUT_FILENO) != STDOUT_FILENO) return std::string("no file");
    ::close(file);
    ::setenv("LC_ALL", "C", 1);
    {
      PosixConsole console;
      if (console.shows_utf8()) return std::string("UTF-8 under C");
      console.write_out("head\n");
      console.write_ready("small ?\x82\n");
      console.write_ready(block);
      console.write_plain("tail\n");
      if (!console.flush()) return std::string("flush failed");
    }
    return std::string("done");
  });
  EXPECT_EQ(written, "done");
  EXPECT_EQ(get("OUT"), "head\nsmall ?\x82\n" + block + "tail\n");
}

TEST_F(PosixPlatformTest, WriteShownNeverSendsAControlByte) {
  std::string name = "A\x1b]0;owned\x07\r\x7f\x80 B";
  name += '\0';
  const std::string piped = in_child([&name] {
    int out[2];
    if (::pipe(out) != 0 || ::dup2(out[1], STDOUT_FILENO) != STDOUT_FILENO)
      return std::string("no pipe");
    ::close(out[1]);
    ::setenv("LC_ALL", "C", 1);
    {
      PosixConsole console;
      console.write_shown(name);
      if (!console.flush()) return std::string("flush failed");
    }
    ::close(STDOUT_FILENO);
    std::string bytes;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  });
  EXPECT_EQ(piped, std::string("A?]0;owned???\x80 B?"));

  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no UTF-8 locale";
  std::setlocale(LC_CTYPE, "C");
  // ← ] 0 ; o w n e d • ♪ ⌂ Ç, the NUL a blank as on the PC's screen.
  const std::string glyphs = "A\xE2\x86\x90]0;owned\xE2\x80\xA2\xE2\x99\xAA\xE2\x8C\x82\xC3\x87 B ";
  const std::string shown = in_child([&name, &glyphs] {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
      return std::string("no pty");
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::dup2(terminal, STDOUT_FILENO) != STDOUT_FILENO)
      return std::string("no pty");
    ::close(terminal);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("NO_COLOR", "1", 1);
    PosixConsole console;
    console.write_shown(name);
    if (!console.flush()) return std::string("flush failed");
    std::string bytes;
    char buffer[256];
    while (bytes.size() < glyphs.size()) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, n);
    }
    return bytes;
  });
  EXPECT_EQ(shown, glyphs);
}

// What the console sends, by where standard output goes and the sysop's
// locale: a listing piped into a file or a pager under a UTF-8 locale reads
// as UTF-8 there, as on the terminal; the C locale gets the BBS's bytes;
// colours and clearing reach a terminal only, and not under NO_COLOR. The
// error stream, a pipe here, follows the locale alike, its line feed kept.
TEST_F(PosixPlatformTest, ConsoleTextFollowsTheLocaleOnATerminalOrNot) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no UTF-8 locale";
  std::setlocale(LC_CTYPE, "C");
  // "Ren\x82 " and a box line and cross, then a caller's escape shown.
  const std::string utf8_text = "Ren\xC3\xA9 \xE2\x94\x80\xE2\x94\xBC\xE2\x86\x90";
  const std::string cp437_text = "Ren\x82 \xC4\xC5?";
  struct Case {
    const char* what;
    bool terminal;
    const char* lc_all;
    const char* no_color;  // null: not set
    std::string out;
    std::string err;
    int columns;
  } cases[] = {
      {"pipe, UTF-8", false, "C.UTF-8", nullptr, utf8_text, "Err \xC3\xA9\n", 0},
      {"pipe, C", false, "C", nullptr, cp437_text, "Err \x82\n", 0},
      {"terminal, UTF-8", true, "C.UTF-8", nullptr,
       "\x1b[2J\x1b[H\x1b[36m" + utf8_text + "\x1b[0m", "Err \xC3\xA9\n", 100},
      {"terminal, UTF-8, NO_COLOR", true, "C.UTF-8", "1", utf8_text, "Err \xC3\xA9\n", 100},
      {"terminal, C, NO_COLOR empty", true, "C", "",
       "\x1b[2J\x1b[H\x1b[36m" + cp437_text + "\x1b[0m", "Err \x82\n", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string seen = in_child([&c] {
      int out[2], err[2], master = -1;
      if (::pipe(out) != 0 || ::pipe(err) != 0 || ::dup2(err[1], STDERR_FILENO) < 0)
        return std::string("no pipe");
      ::close(err[1]);
      if (c.terminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
          return std::string("no pty");
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        struct termios raw {};
        const struct winsize size {24, 100, 0, 0};
        if (terminal < 0 || ::tcgetattr(terminal, &raw) != 0) return std::string("no pty");
        ::cfmakeraw(&raw);
        if (::tcsetattr(terminal, TCSANOW, &raw) != 0 ||
            ::ioctl(master, TIOCSWINSZ, &size) != 0 ||
            ::dup2(terminal, STDOUT_FILENO) != STDOUT_FILENO)
          return std::string("no pty");
        ::close(terminal);
      } else if (::dup2(out[1], STDOUT_FILENO) != STDOUT_FILENO) {
        return std::string("no pipe");
      }
      ::close(out[1]);
      ::setenv("LC_ALL", c.lc_all, 1);
      if (c.no_color)
        ::setenv("NO_COLOR", c.no_color, 1);
      else
        ::unsetenv("NO_COLOR");
      int columns = -1;
      {
        PosixConsole console;
        console.clear_screen();
        console.set_text_colour(3);
        console.write_out("Ren\x82 \xC4\xC5");
        console.write_shown("\x1b");
        console.write_err("Err \x82\n");
        columns = console.columns();
      }
      std::string bytes;
      char buffer[256];
      if (c.terminal) {
        // The terminal's side stays open; what was sent is read up to its length.
        while (bytes.size() < c.out.size()) {
          const ssize_t n = ::read(master, buffer, sizeof buffer);
          if (n <= 0) break;
          bytes.append(buffer, n);
        }
      } else {
        ::close(STDOUT_FILENO);
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
      }
      bytes += '|';
      ::close(STDERR_FILENO);
      for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
      return bytes + '|' + std::to_string(columns);
    });
    EXPECT_EQ(seen, c.out + '|' + c.err + '|' + std::to_string(c.columns));
  }
}

// The store of earlier versions: directories made and removed, files moved
// into them and out without ever replacing one.
TEST_F(PosixPlatformTest, DirectoriesAreMadeAndFilesMovedBetweenThem) {
  put("USERS.BAK", "previous");
  std::string error;
  ASSERT_TRUE(platform_.make_directory("MAINT.OLD", &error)) << error;
  EXPECT_EQ(platform_.entry_kind("MAINT.OLD"), EntryKind::directory);
  EXPECT_FALSE(platform_.make_directory("MAINT.OLD", &error));
  EXPECT_EQ(error, "File exists");
  EXPECT_FALSE(platform_.make_directory("USERS.BAK", &error));
  EXPECT_FALSE(platform_.make_directory("NOWHERE/X", &error));
  EXPECT_EQ(error, "No such file or directory");
  ASSERT_TRUE(platform_.make_directory("MAINT.OLD/20261220.001", &error)) << error;
  ASSERT_TRUE(platform_.rename_noreplace("USERS.BAK", "MAINT.OLD/20261220.001/USERS.BAK", &error))
      << error;
  EXPECT_EQ(get("MAINT.OLD/20261220.001/USERS.BAK"), "previous");
  EXPECT_FALSE(fs::exists("USERS.BAK"));
  put("USERS.BAK", "current");
  EXPECT_FALSE(platform_.rename_noreplace("MAINT.OLD/20261220.001/USERS.BAK", "USERS.BAK", &error));
  EXPECT_EQ(get("USERS.BAK"), "current");
  EXPECT_TRUE(platform_.sync_directory("MAINT.OLD/20261220.001", &error)) << error;
  EXPECT_TRUE(platform_.sync_directory("MAINT.OLD", &error)) << error;
  EXPECT_EQ(platform_.list_directory("MAINT.OLD"), std::vector<std::string>{"20261220.001"});

  EXPECT_FALSE(platform_.remove_directory("MAINT.OLD/20261220.001", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::exists("MAINT.OLD/20261220.001/USERS.BAK"));
  fs::create_directory_symlink("MAINT.OLD", "LINKED");
  EXPECT_FALSE(platform_.remove_directory("LINKED", &error));  // a link is no directory
  EXPECT_EQ(error, "Not a directory");
  EXPECT_TRUE(fs::exists("MAINT.OLD"));
  EXPECT_FALSE(platform_.remove_directory("USERS.BAK", &error));
  EXPECT_EQ(get("USERS.BAK"), "current");
  ASSERT_TRUE(platform_.remove("MAINT.OLD/20261220.001/USERS.BAK", &error));
  ASSERT_TRUE(platform_.remove_directory("MAINT.OLD/20261220.001", &error)) << error;
  EXPECT_FALSE(fs::exists("MAINT.OLD/20261220.001"));
}

// A link where a directory should be, on the way to any name: no call goes
// through it, whatever it would do there, and the directory it leads to is
// as it was. Absolute paths are walked from the root the same way.
TEST_F(PosixPlatformTest, NoCallGoesThroughALinkOnTheWay) {
  fs::create_directory("HOST");
  put("HOST/important.conf", "the host's own");
  fs::create_directory("HOST/SUB");
  fs::create_directory_symlink("HOST", "BULL");
  put("DRAFT", "guest bytes");
  const std::string host = fs::current_path().string() + "/HOST";
  const std::string through = fs::current_path().string() + "/BULL";
  for (const std::string& dir : {std::string("BULL"), through, std::string("BULL/SUB")}) {
    SCOPED_TRACE(dir);
    std::string error;
    EXPECT_EQ(platform_.open_read(dir + "/important.conf", &error), nullptr);
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(platform_.create(dir + "/new", &error), nullptr);
    EXPECT_FALSE(platform_.rename_noreplace("DRAFT", dir + "/planted", &error));
    EXPECT_FALSE(platform_.rename_replacing("DRAFT", dir + "/important.conf", &error));
    EXPECT_FALSE(platform_.rename_noreplace(dir + "/important.conf", "PULLED", &error));
    EXPECT_FALSE(platform_.rename_replacing(dir + "/important.conf", "PULLED", &error));
    EXPECT_FALSE(platform_.remove(dir + "/important.conf", &error));
    EXPECT_FALSE(platform_.make_directory(dir + "/MADE", &error));
    EXPECT_FALSE(platform_.remove_directory(dir + "/SUB", &error));
    EXPECT_FALSE(platform_.directory_writable(dir, &error));
    EXPECT_FALSE(platform_.sync_directory(dir, &error));
    EXPECT_EQ(platform_.file_size(dir + "/important.conf"), std::nullopt);
    EXPECT_EQ(platform_.list_directory(dir), std::nullopt);
    EXPECT_EQ(platform_.directory_identity(dir), std::nullopt);
    EXPECT_NE(platform_.entry_kind(dir + "/important.conf"), EntryKind::file);
  }
  EXPECT_EQ(get("HOST/important.conf"), "the host's own");
  EXPECT_EQ(get("DRAFT"), "guest bytes");
  EXPECT_FALSE(fs::exists("PULLED"));
  EXPECT_TRUE(fs::is_directory("HOST/SUB"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("HOST")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SUB", "important.conf"}));
  // The directory itself, by its own names, is one and the same.
  EXPECT_TRUE(platform_.directory_identity("HOST").has_value());
  EXPECT_EQ(platform_.directory_identity("HOST"), platform_.directory_identity(host));
  EXPECT_EQ(platform_.directory_identity("HOST/SUB/.."), platform_.directory_identity(host + "/"));
  EXPECT_NE(platform_.directory_identity("HOST"), platform_.directory_identity("."));
  std::string error;
  EXPECT_TRUE(platform_.rename_noreplace("DRAFT", host + "/planted", &error)) << error;
  EXPECT_EQ(platform_.file_size(host + "/planted"), 11u);
}

// The host's clock is the one --now leaves alone.
TEST_F(PosixPlatformTest, HostClockIsNotTheRunsFixedOne) {
  LocalTime fixed;
  fixed.year = 2099;
  fixed.month = 1;
  fixed.day = 1;
  platform_.set_clock(fixed);
  EXPECT_EQ(platform_.read_clock().year, 2099);
  const LocalTime host = platform_.read_host_clock();
  EXPECT_GE(host.year, 2020);
  EXPECT_LT(host.year, 2099);
}

namespace {

// Every byte of a file of many of read_all's pieces and one part of one,
// from where the file stands, then what was added after its size was
// taken; the same bytes as reading it.
TEST_F(PosixPlatformTest, ReadAllTakesEveryByteFromThePositionOn) {
  std::string bytes((std::size_t{17} << 20) + 12345, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 12)) & 0xFF);
  put("USERS.BBS", bytes);
  std::string error;
  auto file = platform_.open_read("USERS.BBS", &error);
  ASSERT_TRUE(file) << error;
  std::string start(5000, '\0');
  std::size_t got = 0;
  ASSERT_TRUE(file->read(start.data(), start.size(), &got));
  std::string taken;
  bool grown = false;
  ASSERT_TRUE(file->read_all([&](const void* p, std::size_t n) {
    taken.append(static_cast<const char*>(p), n);
    if (!grown) {  // a caller appends while the file is read
      std::ofstream("USERS.BBS", std::ios::binary | std::ios::app) << "ADDED";
      grown = true;
    }
  })) << file->error();
  EXPECT_TRUE(taken == bytes.substr(5000) + "ADDED") << taken.size();
  ASSERT_TRUE(file->read(start.data(), 1, &got));
  EXPECT_EQ(got, 0u);
}

// A file cut short by another program while it is read is a read error,
// wherever the cut falls: the bytes read are not the file. The process's
// signal handling is left as it was: no handler is set on the way.
TEST_F(PosixPlatformTest, ReadAllOfAFileCutShortMeanwhileIsAReadError) {
  const std::size_t size = (std::size_t{4} << 20) + 100;
  for (const std::size_t cut_to : {std::size_t{0}, std::size_t{1} << 20, size - 1}) {
    SCOPED_TRACE(testing::Message() << "cut to " << cut_to);
    put("USERS.BBS", std::string(size, 'u'));
    std::string error;
    auto file = platform_.open_read("USERS.BBS", &error);
    ASSERT_TRUE(file) << error;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
    std::size_t taken = 0;
    const bool whole = file->read_all([&](const void*, std::size_t n) {
      if (taken == 0) {
        ASSERT_EQ(::truncate("USERS.BBS", static_cast<off_t>(cut_to)), 0);
      }
      taken += n;
    });
    EXPECT_FALSE(whole) << taken;
    EXPECT_EQ(file->error(), std::strerror(EIO));
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
  }
}

// A file that ends where it ended when the reading began is whole, an
// empty one too.
TEST_F(PosixPlatformTest, ReadAllOfAWholeFileIsNoError) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{128} << 10,
                                 (std::size_t{128} << 10) + 1}) {
    SCOPED_TRACE(testing::Message() << size << " bytes");
    put("USERS.BBS", std::string(size, 'u'));
    std::string error;
    auto file = platform_.open_read("USERS.BBS", &error);
    ASSERT_TRUE(file) << error;
    std::size_t taken = 0;
    EXPECT_TRUE(file->read_all([&](const void*, std::size_t n) { taken += n; })) << file->error();
    EXPECT_EQ(taken, size);
  }
}

}  // namespace
