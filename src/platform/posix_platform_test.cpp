#include "platform/posix_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test works in a scratch directory of its own, as the run works in
// the BBS's directory.
class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/talmerune-posix-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  PosixPlatform platform_;
  fs::path dir_, previous_;
};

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

TEST_F(PosixPlatformTest, OpenFailuresCarryTheSystemsReason) {
  fs::create_directory("USERS.BBS");
  std::string error;
  EXPECT_EQ(platform_.open_read("USERS.BBS", &error), nullptr);
  EXPECT_EQ(error, "Is a directory");
  EXPECT_EQ(platform_.open_read("LASTREAD.BBS", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(platform_.create("NO/SUCH/DIR/talmer.asc", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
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

TEST_F(PosixPlatformTest, RoomSetAsideIsGivenBackBySyncOrClose) {
  // However the file ends, it holds what was written and nothing more: a
  // rewritten user file with room left over would end in empty records.
  struct Case {
    const char* what;
    std::uint64_t reserve;
    std::size_t written;
    bool sync;
  } cases[] = {
      {"synced", 1 << 20, 10, true},
      {"closed without a sync, as after a failed run", 1 << 20, 10, false},
      {"nothing written", 1 << 20, 0, true},
      {"more written than set aside", 4, 10, true},
      {"no room asked for", 0, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto out = platform_.create("USERS.BAK", &error);
    ASSERT_NE(out, nullptr) << error;
    out->reserve(c.reserve);
    ASSERT_TRUE(out->write("0123456789", c.written));
    if (c.sync) {
      ASSERT_TRUE(out->sync()) << out->error();
    }
    ASSERT_TRUE(out->close()) << out->error();
    EXPECT_EQ(get("USERS.BAK"), std::string("0123456789", c.written));
  }
}

TEST_F(PosixPlatformTest, WriteToAFullDeviceFails) {
  std::string error;
  auto out = platform_.create("/dev/full", &error);
  ASSERT_NE(out, nullptr) << error;
  EXPECT_FALSE(out->write("x", 1));
  EXPECT_EQ(out->error(), "No space left on device");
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
