// Putting a closed standard input, output or error on /dev/null before the
// first file is opened.
#include "platform/posix/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken, which is `fd` itself, since the
    // ones below it are open by now; put it there all the same if not.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return false;
    if (null != fd) {
      const bool moved = ::dup2(null, fd) == fd;
      ::close(null);
      if (!moved) return false;
    }
  }
  return true;
}
