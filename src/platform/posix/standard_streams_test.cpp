// Tests that a closed standard stream is put on /dev/null before any file is
// opened.
#include "platform/posix/standard_streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "testing/child_process.h"

namespace {

// Whether descriptor `fd` is open on /dev/null.
bool on_dev_null(int fd) {
  struct stat null, st;
  return ::stat("/dev/null", &null) == 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

}  // namespace

// A run started with standard output closed (by a batch, a cron job) would
// otherwise open the first BBS file as descriptor 1 and write the console
// listing into it. Each case closes some of the three in a child process,
// which then says where the first file it opens lands.
TEST(StandardStreams, AClosedOneIsPutOnDevNullBeforeAnyFileIsOpened) {
  struct Case {
    const char* what;
    std::vector<int> closed;
  } cases[] = {
      {"output closed", {1}},
      {"input and output closed", {0, 1}},
      {"all three closed", {0, 1, 2}},
      {"error closed", {2}},
      {"none closed", {}},
  };
  const char* root = std::getenv("TMPDIR");
  const std::string file = std::string(root && *root ? root : "/tmp") + "/talmerune-streams-" +
                           std::to_string(::getpid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string seen = in_child([&] {
      struct stat before[3];
      for (int fd = 0; fd <= 2; ++fd) ::fstat(fd, &before[fd]);
      for (int fd : c.closed) ::close(fd);
      std::string seen = open_standard_streams() ? "ok" : "failed";
      const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      seen += ", file on " +
              std::string(opened > 2 ? "a fresh descriptor" : std::to_string(opened));
      for (int fd = 0; fd <= 2; ++fd) {
        bool was_closed = false;
        for (int closed : c.closed) was_closed = was_closed || closed == fd;
        struct stat st;
        if (was_closed) {
          if (!on_dev_null(fd)) seen += ", " + std::to_string(fd) + " not on /dev/null";
        } else if (::fstat(fd, &st) != 0 || st.st_ino != before[fd].st_ino ||
                   st.st_dev != before[fd].st_dev) {
          seen += ", " + std::to_string(fd) + " changed";
        }
      }
      return seen;
    });
    EXPECT_EQ(seen, "ok, file on a fresh descriptor");
  }
  ::unlink(file.c_str());
}
