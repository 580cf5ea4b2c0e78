// Paths taken one directory at a time, never through a link. Every file the
// program touches is reached from the directory it runs in (or from "/" for
// an absolute path) by opening each directory on the way with O_NOFOLLOW
// and O_DIRECTORY, and the last name is then used relative to the handle of
// its own directory (openat, renameat, unlinkat, mkdirat, fstatat with
// AT_SYMLINK_NOFOLLOW). A link that a DOS program puts in place of a
// directory, even between a check and the step after it, makes the step
// fail with ELOOP or ENOTDIR; it never leads the step elsewhere.
#pragma once

#include <string>

/// An open directory, closed with the object; `fd()` is -1 when the walk
/// failed, `error()` then holding its errno.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  explicit DirectoryHandle(int fd, int error = 0) : fd_(fd), error_(error) {}
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  DirectoryHandle(DirectoryHandle&& other) noexcept;
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  ~DirectoryHandle();

  int fd() const { return fd_; }
  int error() const { return error_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

/// The directory `path` names, every directory on the way (and itself)
/// opened without following a link: "." or "" the current one, "/" the
/// root; a trailing '/' is allowed. Opened for reading (so that it can be
/// listed and synced) when `readable`; otherwise a handle that only finds
/// names in it and tells what it is, which a directory the process may
/// search but not list also gives.
DirectoryHandle open_directory_no_link(const std::string& path, bool readable = true);

/// The directory `path` is in, as open_directory_no_link opens it, and the
/// last name of `path` in `*leaf` (empty when `path` ends in '/').
DirectoryHandle open_parent_no_link(const std::string& path, std::string* leaf);
