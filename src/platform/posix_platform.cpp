#include "platform/posix_platform.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/terminal_text.h"

namespace {

std::string error_text(int error) { return std::strerror(error); }

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(); }

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    auto* out = static_cast<char*>(buffer);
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

  bool write(const void* buffer, std::size_t size) override {
    const char* in = static_cast<const char*>(buffer);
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
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  void reserve(std::uint64_t size) override {
#if defined(__linux__)
    // Blocks set aside in one piece spare the file system its block-by-block
    // bookkeeping as the rewritten user files are written: about a quarter
    // of the system time of the writes. Where the file system cannot, the
    // writes simply go as usual.
    if (size > 0 && ::fallocate(fd_, 0, 0, static_cast<off_t>(size)) == 0) reserved_ = true;
#else
    (void)size;
#endif
  }

  bool sync() override {
    if (!give_back_reserve()) return false;
    if (::fsync(fd_) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  bool close() override {
    if (fd_ < 0) return true;
    const bool given_back = give_back_reserve();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      error_ = errno;
      return false;
    }
    return given_back;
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

  // The file ends where the writing stopped, not where the reserve did. A
  // rewritten user file left longer would carry empty records into the
  // BBS's files after the swap, so a failure here fails the sync or close.
  bool give_back_reserve() {
    if (!reserved_) return true;
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(fd_, end) != 0) {
      error_ = errno;
      return false;
    }
    reserved_ = false;
    return true;
  }

  bool fail(std::size_t* got, std::size_t done) {
    error_ = errno;
    *got = done;
    return false;
  }

  int fd_;
  int error_ = 0;
  bool reserved_ = false;             // room set aside beyond what is written
  std::uint64_t written_ = 0;         // bytes written through this file
  std::uint64_t handed_to_disk_ = 0;  // of those, how many went to start_write_out
};

}  // namespace

std::unique_ptr<File> PosixPlatform::open_read(const std::string& name, std::string* error) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = error_text(errno);
    return nullptr;
  }
  // A directory opens for reading on this system but holds no records.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *error = error_text(EISDIR);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<File> PosixPlatform::create(const std::string& name, std::string* error) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = error_text(errno);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

bool PosixPlatform::rename_noreplace(const std::string& from, const std::string& to,
                                     std::string* error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    *error = error_text(errno);
    return false;
  }
  // A file system without the flag: a hard link fails when `to` exists, so
  // the move still never replaces a file.
  if (::link(from.c_str(), to.c_str()) != 0) {
    *error = error_text(errno);
    return false;
  }
  if (::unlink(from.c_str()) != 0) {
    *error = error_text(errno);
    return false;
  }
  return true;
}

bool PosixPlatform::sync_directory(const std::string& directory, std::string* error) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = error_text(errno);
    return false;
  }
  bool ok = ::fsync(fd) == 0;
  if (!ok) *error = error_text(errno);
  ::close(fd);
  return ok;
}

std::optional<std::uint64_t> PosixPlatform::file_size(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

LocalTime PosixPlatform::read_clock() {
  if (fixed_clock_) return *fixed_clock_;
  std::time_t now = std::time(nullptr);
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
  if (terminal_) {
    const char* no_color = std::getenv("NO_COLOR");
    colour_ = no_color == nullptr || no_color[0] == '\0';
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    std::setlocale(LC_CTYPE, "C");
  }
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
  // On a terminal the sysop watches the pass as it goes; into a pipe or a
  // file the text goes out in large blocks.
  if (terminal_ || pending_.size() >= 64 * 1024) flush();
}

void PosixConsole::clear_screen() {
  if (terminal_) put("\x1b[2J\x1b[H");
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
void PosixConsole::write_out(std::string_view text) { put(text); }

void PosixConsole::write_err(std::string_view text) {
  flush();
  std::string bytes;
  if (::isatty(STDERR_FILENO) == 1 && utf8_)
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
  const char* p = pending_.data();
  std::size_t left = pending_.size();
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
  pending_.clear();
  return !failed_;
}
