// The Platform of a POSIX host: files made anew and never written through,
// renames, directory syncs, the lock, the clock and the terminal console.
#include "platform/posix/posix_platform.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/directory_walk.h"
#include "platform/posix/rename_without_replacing.h"
#include "platform/shown_text.h"
#include "platform/terminal_text.h"

namespace {

std::string error_text(int error) { return std::strerror(error); }

// The piece File::read_all reads and hands on at a time.
constexpr std::size_t READ_ALL_BUFFER = 256 * 1024;

// A file under a link is never read: what the link leads to may be any
// file of the host.
const char* const LINK_REFUSED = "a symbolic link, which the program never reads through";

// A walk that met a link where a directory should be says so.
std::string walk_error_text(int error) {
  return error == ELOOP ? "a symbolic link stands where a directory should be on the way, and "
                          "the program never goes through one"
                        : error_text(error);
}


class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(); }

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    auto* out = static_cast<char*>(buffer);
    if (!move_to_offset()) return fail(got, 0);
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::read(fd_, out + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(got, done);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    *got = done;
    return true;
  }

  bool skip(void* room, std::size_t size, std::size_t* got) override {
    // A plain file ends where its size says, now: the offset moves on as a
    // read would move it, and the bytes are never copied out of the page
    // cache. The preview passes over 600 MB of companion records so at
    // 1,000,000 users (bench/README.md). The size is looked at again for
    // each MiB passed over, and wherever the size last seen would end the
    // block (for each block of 64 KiB, 7,000 looks at 1,000,000 users took
    // 3 ms); the offset is kept here, and the descriptor is moved to it
    // only before anything else goes through it (move_to_offset).
    const auto wanted = static_cast<off_t>(size);
    if (skipped_to_ < 0 || skipped_to_ + wanted > size_seen_ ||
        skipped_to_ - size_seen_at_ >= SIZE_LOOKED_AT_EVERY) {
      struct stat st;
      if (::fstat(fd_, &st) != 0) return fail(got, 0);
      if (!S_ISREG(st.st_mode)) return read(room, size, got);
      if (skipped_to_ < 0) {
        skipped_to_ = ::lseek(fd_, 0, SEEK_CUR);
        if (skipped_to_ < 0) return fail(got, 0);
      }
      size_seen_ = st.st_size;
      size_seen_at_ = skipped_to_;
    }
    const off_t at = skipped_to_;
    const off_t end = size_seen_ > at ? size_seen_ : at;
    skipped_to_ = end - at < wanted ? end : at + wanted;
    *got = static_cast<std::size_t>(skipped_to_ - at);
    return true;
  }

  bool read_all(const std::function<void(const void*, std::size_t)>& take) override {
    // Read, not mapped: mapped pages cost the undo more than read()'s copy
    // at 5,000,000 users (a fault and a mapping for each page of 4 KiB the
    // run's writes left), and a file cut short while mapped is a SIGBUS.
    // The buffer stays in the processor's cache, where the hash goes at
    // three times the speed it takes bytes from memory; each piece goes to
    // `take` whole (bench/README.md has the sizes tried).
    struct stat st;
    if (!move_to_offset()) {
      error_ = errno;
      return false;
    }
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd_, &st) != 0) {
      error_ = errno;
      return false;
    }
    std::vector<char> buffer(READ_ALL_BUFFER);
    std::uint64_t read_so_far = 0;
    for (;;) {
      std::size_t got = 0;
      if (!read(buffer.data(), buffer.size(), &got)) return false;
      if (got == 0) break;
      read_so_far += got;
      take(buffer.data(), got);
    }
    // A plain file that ends before the size it had when the reading began
    // was cut short by another program meanwhile: what was read is not the
    // file, and is a read error as any. (What was added is read as it came.)
    if (S_ISREG(st.st_mode) && at < st.st_size &&
        read_so_far < static_cast<std::uint64_t>(st.st_size - at)) {
      error_ = EIO;
      return false;
    }
    return true;
  }

  bool write(const void* buffer, std::size_t size) override {
    const char* in = static_cast<const char*>(buffer);
    if (!move_to_offset()) {
      error_ = errno;
      return false;
    }
    while (size > 0) {
      ssize_t n = ::write(fd_, in, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      if (n == 0) {
        error_ = ENOSPC;
        return false;
      }
      in += n;
      size -= static_cast<std::size_t>(n);
      written_ += static_cast<std::uint64_t>(n);
    }
    if (written_ - handed_to_disk_ >= WRITE_OUT_STEP) start_write_out();
    return true;
  }

  bool seek(std::uint64_t offset) override {
    skipped_to_ = -1;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  bool sync() override {
    if (::fsync(fd_) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  bool info(FileInfo* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      error_ = errno;
      return false;
    }
    out->regular = S_ISREG(st.st_mode);
    out->size = static_cast<std::uint64_t>(st.st_size);
    out->mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    out->owner = static_cast<std::uint32_t>(st.st_uid);
    out->group = static_cast<std::uint32_t>(st.st_gid);
    out->device = static_cast<std::uint64_t>(st.st_dev);
    out->inode = static_cast<std::uint64_t>(st.st_ino);
    out->modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
  }

  bool take_owner_and_mode(const FileInfo& model) override {
    // The bits first: until then the new file has the process's own (0666
    // less the umask), and it must not pass to the BBS's owner with more
    // than the sysop gave the old one.
    if (::fchmod(fd_, static_cast<mode_t>(model.mode & 07777)) != 0) {
      error_ = errno;
      return false;
    }
    if (::geteuid() == 0) {
      if (::fchown(fd_, static_cast<uid_t>(model.owner), static_cast<gid_t>(model.group)) != 0) {
        error_ = errno;
        return false;
      }
      return true;
    }
    // Not root: the file stays the process's own, but the BBS's group (the
    // one its doors and the sysop share) is kept where the process may.
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      error_ = errno;
      return false;
    }
    if (st.st_gid != static_cast<gid_t>(model.group) &&
        ::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(model.group)) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  bool close() override {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      error_ = errno;
      return false;
    }
    return true;
  }

  std::string error() const override { return error_text(error_); }

 private:
  // A run writes the user base anew, and before the swap the rewritten
  // files must be on the disk. Left alone, the kernel would hold all of
  // that in its cache until the final sync, which would then wait for the
  // disk to take it all. Instead, every few megabytes what has been written
  // is handed to the disk at once, which takes it while the pass goes on,
  // and the final sync has only the last of it to wait for. The advice to
  // drop those pages only starts their write-out (it drops none that are
  // not yet on the disk), and the run never reads them back.
  static constexpr std::uint64_t WRITE_OUT_STEP = 8 << 20;

  void start_write_out() {
    ::posix_fadvise(fd_, static_cast<off_t>(handed_to_disk_),
                    static_cast<off_t>(written_ - handed_to_disk_), POSIX_FADV_DONTNEED);
    handed_to_disk_ = written_;
  }

  // The descriptor moved to where skip() left the file, if it did: false
  // with errno when it cannot be.
  bool move_to_offset() {
    if (skipped_to_ < 0) return true;
    const off_t to = skipped_to_;
    skipped_to_ = -1;
    return ::lseek(fd_, to, SEEK_SET) >= 0;
  }

  bool fail(std::size_t* got, std::size_t done) {
    error_ = errno;
    *got = done;
    return false;
  }

  int fd_;
  int error_ = 0;
  std::uint64_t written_ = 0;         // bytes written through this file
  std::uint64_t handed_to_disk_ = 0;  // of those, how many went to start_write_out
  off_t skipped_to_ = -1;             // where skip() left the file, or -1
  // The file's size as skip() last saw it, and where the file was then.
  static constexpr off_t SIZE_LOOKED_AT_EVERY = 1024 * 1024;
  off_t size_seen_ = 0;
  off_t size_seen_at_ = 0;
};

}  // namespace

PosixPlatform::~PosixPlatform() {
  for (int fd : locks_) ::close(fd);
}

std::unique_ptr<File> PosixPlatform::open_read(const std::string& name, std::string* error) {
  // Opened without waiting: a FIFO put under a BBS name would otherwise hold
  // the run at the open until something wrote to it. Never through a link:
  // a link under a BBS name may lead to any file of the host.
  std::string leaf;
  const DirectoryHandle parent = open_parent_no_link(name, &leaf);
  if (!parent.ok()) {
    *error = walk_error_text(parent.error());
    return nullptr;
  }
  int fd = ::openat(parent.fd(), leaf.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *error = errno == ELOOP ? LINK_REFUSED : error_text(errno);
    return nullptr;
  }
  // Read from the descriptor, not the name: what is checked is what is read.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = error_text(errno);
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? error_text(EISDIR) : "Not a regular file";
    ::close(fd);
    return nullptr;
  }
  // A regular file reads the same either way; the flag goes so that the
  // reads are the plain ones.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    *error = error_text(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<File> PosixPlatform::create(const std::string& name, std::string* error) {
  // Whatever stands under the name goes as a name only. Opened in place, a
  // symbolic link would have its target emptied and written (a USERS.BAK
  // pointing at the live USERS.BBS, or at a file outside the BBS), and a
  // hard link would empty the file under its other names too.
  std::string leaf;
  const DirectoryHandle parent = open_parent_no_link(name, &leaf);
  if (!parent.ok()) {
    *error = walk_error_text(parent.error());
    return nullptr;
  }
  struct stat st;
  if (::fstatat(parent.fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *error = error_text(EISDIR);
      return nullptr;
    }
    if (::unlinkat(parent.fd(), leaf.c_str(), 0) != 0 && errno != ENOENT) {
      *error = error_text(errno);
      return nullptr;
    }
  }
  // Made anew or not at all: should anything take the name again in
  // between, the open fails rather than writes through it.
  int fd = ::openat(parent.fd(), leaf.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = error_text(errno);
    return nullptr;
  }
  if (!give_away(fd)) {
    *error = error_text(errno);
    ::close(fd);
    (void)::unlinkat(parent.fd(), leaf.c_str(), 0);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

bool PosixPlatform::rename_replacing(const std::string& from, const std::string& to,
                                     std::string* error) {
  std::string from_leaf, to_leaf;
  const DirectoryHandle from_dir = open_parent_no_link(from, &from_leaf);
  const DirectoryHandle to_dir = open_parent_no_link(to, &to_leaf);
  if (!from_dir.ok() || !to_dir.ok()) {
    *error = walk_error_text(from_dir.ok() ? to_dir.error() : from_dir.error());
    return false;
  }
  struct stat st;
  if (::fstatat(to_dir.fd(), to_leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode)) {
    *error = error_text(EISDIR);
    return false;
  }
  if (::renameat(from_dir.fd(), from_leaf.c_str(), to_dir.fd(), to_leaf.c_str()) != 0) {
    *error = error_text(errno);
    return false;
  }
  return true;
}

bool PosixPlatform::remove(const std::string& name, std::string* error) {
  std::string leaf;
  const DirectoryHandle parent = open_parent_no_link(name, &leaf);
  if (!parent.ok()) {
    // A name in a directory that is not there is not there either.
    if (parent.error() == ENOENT) return true;
    *error = walk_error_text(parent.error());
    return false;
  }
  struct stat st;
  if (::fstatat(parent.fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode)) {
    *error = error_text(EISDIR);
    return false;
  }
  if (::unlinkat(parent.fd(), leaf.c_str(), 0) != 0 && errno != ENOENT) {
    *error = error_text(errno);
    return false;
  }
  return true;
}

bool PosixPlatform::rename_noreplace(const std::string& from, const std::string& to,
                                     std::string* error) {
  std::string from_leaf, to_leaf;
  const DirectoryHandle from_dir = open_parent_no_link(from, &from_leaf);
  const DirectoryHandle to_dir = open_parent_no_link(to, &to_leaf);
  if (!from_dir.ok() || !to_dir.ok()) {
    *error = walk_error_text(from_dir.ok() ? to_dir.error() : from_dir.error());
    return false;
  }
  int failure = 0;
  if (rename_without_replacing_at(from_dir.fd(), from_leaf.c_str(), to_dir.fd(), to_leaf.c_str(),
                                  true, &failure))
    return true;
  *error = error_text(failure);
  return false;
}

bool PosixPlatform::make_directory(const std::string& name, std::string* error) {
  std::string leaf;
  const DirectoryHandle parent = open_parent_no_link(name, &leaf);
  // As the shell's mkdir makes it: the umask decides who may look in.
  if (!parent.ok() || ::mkdirat(parent.fd(), leaf.c_str(), 0777) != 0) {
    *error = parent.ok() ? error_text(errno) : walk_error_text(parent.error());
    return false;
  }
  if (!new_owner_ || ::geteuid() != 0) return true;
  // Given away through its own descriptor, never by a name that a link
  // put in its place since could send elsewhere.
  const int fd =
      ::openat(parent.fd(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const bool given = fd >= 0 && give_away(fd);
  const int why = errno;
  if (fd >= 0) ::close(fd);
  if (!given) {
    *error = error_text(why);
    (void)::unlinkat(parent.fd(), leaf.c_str(), AT_REMOVEDIR);
  }
  return given;
}

bool PosixPlatform::give_away(int fd) {
  if (!new_owner_ || ::geteuid() != 0) return true;
  return ::fchown(fd, static_cast<uid_t>(new_owner_->owner),
                  static_cast<gid_t>(new_owner_->group)) == 0;
}

void PosixPlatform::give_new_entries_to(const FileInfo& model) { new_owner_ = model; }

std::optional<FileInfo> PosixPlatform::entry_owner(const std::string& name) {
  struct stat st;
  const DirectoryHandle directory = open_directory_no_link(name, false);
  if (directory.ok()) {
    if (::fstat(directory.fd(), &st) != 0) return std::nullopt;
  } else {
    std::string leaf;
    const DirectoryHandle parent = open_parent_no_link(name, &leaf);
    if (!parent.ok() || ::fstatat(parent.fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return std::nullopt;
  }
  FileInfo info;
  info.regular = S_ISREG(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  return info;
}

bool PosixPlatform::remove_directory(const std::string& name, std::string* error) {
  std::string leaf;
  const DirectoryHandle parent = open_parent_no_link(name, &leaf);
  if (!parent.ok()) {
    *error = walk_error_text(parent.error());
    return false;
  }
  struct stat st;
  if (::fstatat(parent.fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISDIR(st.st_mode)) {
    *error = error_text(ENOTDIR);
    return false;
  }
  if (::unlinkat(parent.fd(), leaf.c_str(), AT_REMOVEDIR) != 0) {
    *error = error_text(errno);
    return false;
  }
  return true;
}

bool PosixPlatform::can_rename(const std::string& name, std::string* error) {
  std::string leaf;
  const DirectoryHandle parent = open_parent_no_link(name, &leaf);
  struct stat st;
  if (!parent.ok() || ::fstatat(parent.fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *error = parent.ok() ? error_text(errno) : walk_error_text(parent.error());
    return false;
  }
  return true;
}

bool PosixPlatform::sync_directory(const std::string& directory, std::string* error) {
  const DirectoryHandle handle = open_directory_no_link(directory);
  if (!handle.ok()) {
    *error = walk_error_text(handle.error());
    return false;
  }
  if (::fsync(handle.fd()) != 0) {
    *error = error_text(errno);
    return false;
  }
  return true;
}

std::optional<std::uint64_t> PosixPlatform::file_size(const std::string& name) {
  std::string leaf;
  const DirectoryHandle parent = open_parent_no_link(name, &leaf);
  struct stat st;
  if (!parent.ok() || ::fstatat(parent.fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode))
    return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

EntryKind PosixPlatform::entry_kind(const std::string& name) {
  std::string leaf;
  const DirectoryHandle parent = open_parent_no_link(name, &leaf);
  if (!parent.ok())
    return parent.error() == ENOENT || parent.error() == ENOTDIR ? EntryKind::none
                                                                 : EntryKind::other;
  struct stat st;
  if (::fstatat(parent.fd(), leaf.empty() ? "." : leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || errno == ENOTDIR ? EntryKind::none : EntryKind::other;
  if (S_ISREG(st.st_mode)) return EntryKind::file;
  if (S_ISDIR(st.st_mode)) return EntryKind::directory;
  if (S_ISLNK(st.st_mode)) return EntryKind::link;
  return EntryKind::other;
}

std::optional<std::vector<std::string>> PosixPlatform::list_directory(
    const std::string& directory) {
  DirectoryHandle handle = open_directory_no_link(directory);
  if (!handle.ok()) return std::nullopt;
  const int fd = ::dup(handle.fd());
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // A listing cut short by a read error is no listing: a name missed could
  // be a trace of an interrupted run.
  const bool complete = errno == 0;
  ::closedir(dir);
  if (!complete) return std::nullopt;
  return names;
}

bool PosixPlatform::directory_writable(const std::string& directory, std::string* error) {
  const DirectoryHandle handle = open_directory_no_link(directory, false);
  if (!handle.ok()) {
    *error = walk_error_text(handle.error());
    return false;
  }
  // The effective ids decide, as they will for the creates of the run.
  if (::faccessat(handle.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    *error = error_text(errno);
    return false;
  }
  return true;
}

std::optional<FileIdentity> PosixPlatform::directory_identity(const std::string& directory) {
  const DirectoryHandle handle = open_directory_no_link(directory, false);
  struct stat st;
  if (!handle.ok() || ::fstat(handle.fd(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool PosixPlatform::lock_directory(const std::string& directory, std::string* error) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = error_text(errno);
    return false;
  }
  // The lock is the open directory's: nothing is written to the disk, so a
  // run that dies (killed, the power cut) leaves no lock file behind for the
  // sysop to clear.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? "another run of TALMERUNE is at work in this directory"
                                  : error_text(errno);
    ::close(fd);
    return false;
  }
  locks_.push_back(fd);
  return true;
}

std::string PosixPlatform::current_directory() {
  std::vector<char> name(4096);
  while (::getcwd(name.data(), name.size()) == nullptr) {
    if (errno != ERANGE || name.size() > (1u << 20)) return std::string();
    name.resize(name.size() * 2);
  }
  return name.data();
}

bool PosixPlatform::change_directory(const std::string& directory, std::string* error) {
  if (::chdir(directory.c_str()) == 0) return true;
  *error = error_text(errno);
  return false;
}

LocalTime PosixPlatform::read_clock() {
  if (fixed_clock_) return *fixed_clock_;
  return read_host_clock();
}

LocalTime PosixPlatform::read_host_clock() { return local_time_at(read_host_clock_utc()); }

std::int64_t PosixPlatform::read_host_clock_utc() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

LocalTime PosixPlatform::local_time_at(std::int64_t utc_seconds) {
  const auto now = static_cast<std::time_t>(utc_seconds);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.weekday = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

PosixConsole::PosixConsole() {
  terminal_ = ::isatty(STDOUT_FILENO) == 1;
#ifdef F_SETPIPE_SZ
  // Into a pipe (cron reads a job's output through one) the listing of a
  // large base is tens of megabytes: in Linux's default pipe of 64 KiB the
  // run waits for the reader every 64 KiB. A pipe of 1 MiB, where the
  // system allows it, lets it go on; where it does not, the pipe stays as
  // it was. At 1,000,000 users (bench/README.md) it takes the run with a
  // pipe from 0.93 s to 0.84 s and the preview from 0.61 s to 0.48 s.
  {
    struct stat st;
    if (!terminal_ && ::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode))
      (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
  }
#endif
  // A sysop who sets NO_COLOR wants his terminal left as it is: no colours,
  // and no clearing of what he had on the screen either.
  const char* no_color = std::getenv("NO_COLOR");
  colour_ = terminal_ && (no_color == nullptr || no_color[0] == '\0');
  // The locale decides the bytes wherever the text goes: a listing piped
  // into a file or a pager under a UTF-8 locale is read as UTF-8 there too,
  // and raw code page 437 would show as invalid characters.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
}

PosixConsole::~PosixConsole() {
  if (coloured_anything_) pending_ += "\x1b[0m";
  flush();
}

void PosixConsole::put(std::string_view text) {
  if (utf8_)
    append_cp437_as_utf8(pending_, text);
  else
    pending_.append(text);
  put_ready();
}

void PosixConsole::put_ready() {
  // On a terminal the sysop watches the pass as it goes; into a pipe or a
  // file the text goes out in large blocks: a quarter of the pipe made
  // above. In blocks of 64 KiB the preview at 1,000,000 users, its 113 MB
  // into a pipe, took 0.265 s instead of 0.251 s (bench/README.md).
  if (terminal_ || pending_.size() >= OUT_BLOCK) flush();
}

void PosixConsole::clear_screen() {
  if (colour_) put("\x1b[2J\x1b[H");
}

void PosixConsole::set_text_colour(int colour) {
  if (!colour_) return;
  coloured_anything_ = true;
  put(sgr_foreground(colour));
}

void PosixConsole::set_text_attribute(int attribute) {
  if (!colour_) return;
  coloured_anything_ = true;
  put(sgr_attribute(attribute));
}

void PosixConsole::write_coloured(std::string_view text) { put(text); }

void PosixConsole::write_shown(std::string_view text) {
  // A caller's name goes to the sysop's screen and into whatever the output
  // is piped to (a log a pager shows later): neither may be handed a
  // control byte as it is.
  append_shown(pending_, text, utf8_);
  put_ready();
}

void PosixConsole::write_out(std::string_view text) { put(text); }

void PosixConsole::write_plain(std::string_view text) {
  // Below 0x80 every byte is the same in code page 437 and in UTF-8.
  pending_.append(text);
  put_ready();
}

void PosixConsole::write_ready(std::string_view text) {
  // A large block goes out as it is, after what is pending, not copied
  // first.
  if (!terminal_ && text.size() >= OUT_BLOCK / 4) {
    flush();
    send(text);
    return;
  }
  pending_.append(text);
  put_ready();
}

void PosixConsole::write_err(std::string_view text) {
  flush();
  // The error stream follows the locale as standard output does; its line
  // feeds stay as they are, since only bytes from 0x80 up are converted.
  std::string bytes;
  if (utf8_)
    append_cp437_as_utf8(bytes, text);
  else
    bytes.assign(text);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool PosixConsole::flush() {
  send(pending_);
  pending_.clear();
  return !failed_;
}

void PosixConsole::send(std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0 && !failed_) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

int PosixConsole::columns() {
  if (!terminal_) return 0;
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

namespace {

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
  return set;
}

}  // namespace

void PosixPlatform::hold_stop_signals() {
  const sigset_t set = stop_signals();
  (void)::sigprocmask(SIG_BLOCK, &set, nullptr);
}

bool PosixPlatform::stop_signal_waiting() {
  sigset_t waiting;
  if (::sigpending(&waiting) != 0) return false;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    if (sigismember(&waiting, signal) == 1) return true;
  return false;
}

std::optional<StopSignal> PosixPlatform::waiting_stop_signal() {
  sigset_t waiting;
  if (::sigpending(&waiting) != 0) return std::nullopt;
  static constexpr std::pair<int, const char*> NAMES[] = {
      {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
  for (const auto& [signal, name] : NAMES)
    if (sigismember(&waiting, signal) == 1) return StopSignal{name, 128 + signal};
  return std::nullopt;
}

void PosixPlatform::release_stop_signals() {
  const sigset_t set = stop_signals();
  (void)::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

std::optional<std::string> PosixPlatform::real_path(const std::string& name) {
  char* resolved = ::realpath(name.empty() ? "." : name.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string path = resolved;
  std::free(resolved);
  return path;
}
