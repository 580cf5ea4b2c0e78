// Each directory on a path opened after the one before it, never through a
// link.
#include "platform/posix/directory_walk.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#ifdef O_PATH
// A directory that may only be searched (no right to list it) is still
// passed through, as the plain path would pass through it.
constexpr int STEP_FLAGS = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int STEP_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// Opens the directory path[0, end): each name on the way from `start`.
DirectoryHandle walk(const std::string& path, std::size_t end, bool readable) {
  const bool absolute = !path.empty() && path[0] == '/';
  int fd = ::open(absolute ? "/" : ".", STEP_FLAGS & ~O_NOFOLLOW);
  if (fd < 0) return DirectoryHandle(-1, errno);
  for (std::size_t at = absolute ? 1 : 0; at < end;) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos || slash > end) slash = end;
    const std::string part = path.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    const int next = ::openat(fd, part.c_str(), STEP_FLAGS);
    int failure = errno;
    // O_PATH opens a link itself and then finds it no directory: a link on
    // the way is told as one.
    struct stat st;
    if (next < 0 && failure == ENOTDIR &&
        ::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      failure = ELOOP;
    ::close(fd);
    if (next < 0) return DirectoryHandle(-1, failure);
    fd = next;
  }
  if (!readable) return DirectoryHandle(fd);
  // The handle a listing or a sync needs, of the directory reached.
  const int opened = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int failure = errno;
  ::close(fd);
  return opened < 0 ? DirectoryHandle(-1, failure) : DirectoryHandle(opened);
}

}  // namespace

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : fd_(other.fd_), error_(other.error_) {
  other.fd_ = -1;
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) ::close(fd_);
}

DirectoryHandle open_directory_no_link(const std::string& path, bool readable) {
  return walk(path, path.size(), readable);
}

DirectoryHandle open_parent_no_link(const std::string& path, std::string* leaf) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *leaf = path;
    return walk(path, 0, false);
  }
  *leaf = path.substr(slash + 1);
  // "/x" is in the root: the walk of an empty range from "/" opens it.
  return walk(path, slash, false);
}
