// The rename that fails rather than replace a file: RENAME_NOREPLACE where
// the file system has it, else a look first, under the directory lock.
#include "platform/posix/rename_without_replacing.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

bool rename_without_replacing(const char* from, const char* to, bool flag_supported, int* error) {
  return rename_without_replacing_at(AT_FDCWD, from, AT_FDCWD, to, flag_supported, error);
}

bool rename_without_replacing_at(int from_dir, const char* from, int to_dir, const char* to,
                                 bool flag_supported, int* error) {
  if (flag_supported) {
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      *error = errno;
      return false;
    }
  }
  // The file system cannot refuse by itself. The directory lock keeps any
  // other run out, so a name seen free here is still free at the rename.
  struct stat st;
  if (::fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *error = EEXIST;
    return false;
  }
  if (errno != ENOENT) {
    *error = errno;
    return false;
  }
  if (::fstatat(from_dir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *error = errno;
    return false;
  }
  if (::renameat(from_dir, from, to_dir, to) != 0) {
    *error = errno;
    return false;
  }
  return true;
}
