// What root makes in the BBS's directories belongs to the BBS's account: a
// run by root, then runs by the owner of the BBS's files, on the real
// program, each of them ending well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace e2e;

namespace {

#ifndef _WIN32
constexpr unsigned BBS_ACCOUNT = 65534;  // nobody: an account that is not root

const std::vector<std::string> AS_BBS_ACCOUNT = {"setpriv", "--reuid=65534", "--regid=65534",
                                                 "--clear-groups"};

const std::vector<std::string> WORDS = {"Ram3", "Del30", "Kil5", "Log"};

bool make_base(const ScratchDir& dir) {
  const fs::path generator = fs::path(TALMERUNE_BINARY).parent_path() / "talmerune-userbase";
  const std::string command = generator.string() + " --users 30 --seed 7 --today 12-20-26 " +
                              dir.path().string() + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

// Every entry under `root` (itself included) whose owner or group is not
// the BBS's account.
std::vector<std::string> not_the_accounts(const fs::path& root) {
  std::vector<std::string> found;
  std::vector<fs::path> entries = {root};
  for (const auto& entry : fs::recursive_directory_iterator(root)) entries.push_back(entry.path());
  for (const fs::path& path : entries) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != BBS_ACCOUNT || st.st_gid != BBS_ACCOUNT)
      found.push_back(fs::relative(path, root).string());
  }
  return found;
}
#endif

TEST(Ownership, ARunByRootLeavesNothingTheBbsAccountCannotReplace) {
#ifdef _WIN32
  POSIX_ONLY("gives files to another account by POSIX owners");
#else
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to another account";
  ScratchDir dir;
  ASSERT_TRUE(make_base(dir));
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    ASSERT_EQ(::lchown(entry.path().c_str(), BBS_ACCOUNT, BBS_ACCOUNT), 0);
  ASSERT_EQ(::chown(dir.path().c_str(), BBS_ACCOUNT, BBS_ACCOUNT), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // The account must be able to run the program at all here.
  if (run_program(dir.path(), {"--version"}, nullptr, {}, AS_BBS_ACCOUNT).status != 0)
    GTEST_SKIP() << "the program cannot be started as user " << BBS_ACCOUNT << " here";

  // Root twice, so that the store holds a folder root made.
  for (const char* night : {"2026-12-20", "2026-12-21"}) {
    const RunOutput r = run_program(dir.path(), WORDS, night);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ASSERT_TRUE(dir.has("MAINT.OLD"));
  EXPECT_EQ(not_the_accounts(dir.path()), std::vector<std::string>{});

  // The BBS's account adds a version, then prunes root's.
  const std::vector<std::vector<std::string>> nights = {{"--keep", "7"}, {"--keep", "1"}};
  for (const auto& more : nights) {
    std::vector<std::string> words = WORDS;
    words.insert(words.end(), more.begin(), more.end());
    const RunOutput r = run_program(dir.path(), words, "2026-12-22", {}, AS_BBS_ACCOUNT);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  const RunOutput undo = run_program(dir.path(), {"--undo"}, "2026-12-22", {}, AS_BBS_ACCOUNT);
  EXPECT_EQ(undo.status, 0) << undo.err;
#endif
}

}  // namespace
