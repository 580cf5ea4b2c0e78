// The Platform of a Windows host: Win32 files made anew and never through a
// reparse point, renames by MoveFileExW, the lock file, the local clock.
#include "platform/windows/windows_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <functional>

#include "platform/transient_retry.h"
#include "platform/windows/wide_text.h"

namespace {

// What another program holding a file for a moment makes a call fail with.
bool passes(int code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED;
}

// Makes `call` (false on failure, with the reason in GetLastError) until it
// succeeds or fails for good; gives 0 or the last error.
DWORD with_retries(const std::function<bool()>& call) {
  return static_cast<DWORD>(retry_transient(
      [&] { return call() ? 0 : static_cast<int>(GetLastError()); }, passes,
      [](int ms) { Sleep(static_cast<DWORD>(ms)); }));
}

bool not_found(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH;
}

// A handle from CreateFileW, opened again while a virus scanner holds the
// file; INVALID_HANDLE_VALUE with the reason in `*code` when it cannot be.
HANDLE open_handle(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags, DWORD* code) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  *code = with_retries([&] {
    handle = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return handle;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes a rewritten file takes from the BBS's file. Read-only is
// not one: the next run must be able to remove the backup it becomes.
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool is_plain_directory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Deletes the name at once, as a Unix unlink does, where the file system
// knows how (NTFS from Windows 10): a file still open under another name
// (a hard link to a BBS file the run reads) would otherwise keep this name
// until it is closed. False where that cannot be asked for.
// FileDispositionInfoEx and its flags (Windows 10 1607 and later), spelled
// out: the program is built for Windows 7 as well, and falls back there.
constexpr auto DISPOSITION_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD DISPOSE_DELETE = 0x1, DISPOSE_POSIX = 0x2, DISPOSE_IGNORE_READ_ONLY = 0x10;
struct DispositionEx {
  DWORD flags;
};

bool delete_name_now(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), DELETE, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DispositionEx disposition{DISPOSE_DELETE | DISPOSE_POSIX | DISPOSE_IGNORE_READ_ONLY};
  const bool done = SetFileInformationByHandle(handle, DISPOSITION_EX, &disposition,
                                               sizeof disposition) != 0;
  CloseHandle(handle);
  return done;
}

// Removes a name that stands for a file or a link (of a file or a
// directory); the link's target is never touched. 0 or the error.
DWORD remove_name(const std::wstring& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return with_retries([&] { return RemoveDirectoryW(path.c_str()) != 0; });
  if (delete_name_now(path)) return 0;
  // A read-only file cannot be deleted; its name goes all the same, as a
  // Unix name goes whatever the file's own permissions.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return with_retries([&] { return DeleteFileW(path.c_str()) != 0; });
}

class WindowsFile : public File {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override { (void)close(); }

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
      DWORD n = 0;
      if (!ReadFile(handle_, out + done, want, &n, nullptr)) {
        error_ = GetLastError();
        *got = done;
        return false;
      }
      if (n == 0) break;
      done += n;
    }
    *got = done;
    return true;
  }

  bool write(const void* buffer, std::size_t size) override {
    const char* in = static_cast<const char*>(buffer);
    while (size > 0) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
      DWORD n = 0;
      if (!WriteFile(handle_, in, want, &n, nullptr)) {
        error_ = GetLastError();
        return false;
      }
      if (n == 0) {
        error_ = ERROR_DISK_FULL;
        return false;
      }
      in += n;
      size -= n;
    }
    return true;
  }

  bool seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
      error_ = GetLastError();
      return false;
    }
    return true;
  }

  bool sync() override {
    if (!FlushFileBuffers(handle_)) {
      error_ = GetLastError();
      return false;
    }
    return true;
  }

  bool info(FileInfo* out) override {
    BY_HANDLE_FILE_INFORMATION data;
    if (!GetFileInformationByHandle(handle_, &data)) {
      error_ = GetLastError();
      return false;
    }
    out->regular = GetFileType(handle_) == FILE_TYPE_DISK &&
                   (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    out->size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Windows has no permission bits: read-only is the one the file itself
    // carries; who may do what comes from the directory's access rights.
    out->mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    out->owner = 0;
    out->group = 0;
    out->attributes = data.dwFileAttributes;
    // The file's identity and its times, to see that nobody wrote it while
    // the run read it.
    out->device = data.dwVolumeSerialNumber;
    out->inode = (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
    out->modified_ns = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime) * 100;
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic))
      out->changed_ns = basic.ChangeTime.QuadPart * 100;
    return true;
  }

  bool take_owner_and_mode(const FileInfo& model) override {
    // The new file took its access rights from its directory as it was
    // made, as every file there does; what is kept of the old one is what
    // the sysop may have set on it: hidden, system, archive.
    FILE_BASIC_INFO basic{};
    const DWORD kept = model.attributes & KEPT_ATTRIBUTES;
    basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic)) {
      error_ = GetLastError();
      return false;
    }
    return true;
  }

  bool close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) {
      error_ = GetLastError();
      return false;
    }
    return true;
  }

  std::string error() const override { return system_error_text(error_); }

 private:
  HANDLE handle_;
  DWORD error_ = 0;
};

}  // namespace

namespace {

const char* const REPARSE_ON_WAY =
    "a link (reparse point) stands where a directory should be on the way, and the program "
    "never goes through one";

// Whether a directory on the way to `name` is a reparse point (a symbolic
// link, a junction): the program never goes through one. Each directory
// is looked at from the first below the root or the current directory.
bool reparse_on_way(const std::string& name) {
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    const std::string directory = name.substr(0, slash);
    if (directory.empty() || directory.back() == ':' || directory.back() == '/' ||
        directory == "." || directory == ".." || directory.rfind("//", 0) == 0)
      continue;
    const DWORD attributes = GetFileAttributesW(wide_path(directory).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return true;
  }
  return false;
}

bool refuse_reparse_on_way(const std::string& name, std::string* error) {
  if (!reparse_on_way(name)) return false;
  *error = REPARSE_ON_WAY;
  return true;
}

}  // namespace

WindowsPlatform::~WindowsPlatform() {
  for (void* lock : locks_) CloseHandle(static_cast<HANDLE>(lock));
}

std::unique_ptr<File> WindowsPlatform::open_read(const std::string& name, std::string* error) {
  if (refuse_reparse_on_way(name, error)) return nullptr;
  const std::wstring path = wide_path(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *error = "a link (reparse point), which the program never reads through";
    return nullptr;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "Is a directory";
    return nullptr;
  }
  DWORD code = 0;
  HANDLE handle = open_handle(path, GENERIC_READ, SHARE_ALL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN |
                                  FILE_FLAG_OPEN_REPARSE_POINT, &code);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = system_error_text(code);
    return nullptr;
  }
  // Read from the handle, not the name: a device or a pipe is no BBS file.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    *error = "Not a regular file";
    return nullptr;
  }
  return std::make_unique<WindowsFile>(handle);
}

std::unique_ptr<File> WindowsPlatform::create(const std::string& name, std::string* error) {
  if (refuse_reparse_on_way(name, error)) return nullptr;
  const std::wstring path = wide_path(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (is_plain_directory(attributes)) {
      *error = "Is a directory";
      return nullptr;
    }
    // Whatever stands under the name goes as a name only: a link's target
    // is never opened, a hard link's other names keep their bytes.
    const DWORD code = remove_name(path, attributes);
    if (code != 0 && !not_found(code)) {
      *error = system_error_text(code);
      return nullptr;
    }
  }
  DWORD code = 0;
  HANDLE handle = open_handle(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, &code);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = system_error_text(code);
    return nullptr;
  }
  return std::make_unique<WindowsFile>(handle);
}

bool WindowsPlatform::rename_replacing(const std::string& from, const std::string& to,
                                       std::string* error) {
  if (refuse_reparse_on_way(from, error) || refuse_reparse_on_way(to, error)) return false;
  const std::wstring source = wide_path(from), target = wide_path(to);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && is_plain_directory(attributes)) {
    *error = "Is a directory";
    return false;
  }
  const DWORD code = with_retries([&] {
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (code != 0) *error = system_error_text(code);
  return code == 0;
}

bool WindowsPlatform::remove(const std::string& name, std::string* error) {
  if (refuse_reparse_on_way(name, error)) return false;
  const std::wstring path = wide_path(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (not_found(code)) return true;
    *error = system_error_text(code);
    return false;
  }
  if (is_plain_directory(attributes)) {
    *error = "Is a directory";
    return false;
  }
  const DWORD code = remove_name(path, attributes);
  if (code != 0 && !not_found(code)) {
    *error = system_error_text(code);
    return false;
  }
  return true;
}

bool WindowsPlatform::rename_noreplace(const std::string& from, const std::string& to,
                                       std::string* error) {
  if (refuse_reparse_on_way(from, error) || refuse_reparse_on_way(to, error)) return false;
  const std::wstring source = wide_path(from), target = wide_path(to);
  const DWORD code = with_retries([&] {
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (code != 0) *error = system_error_text(code);
  return code == 0;
}

bool WindowsPlatform::make_directory(const std::string& name, std::string* error) {
  if (refuse_reparse_on_way(name, error)) return false;
  const std::wstring path = wide_path(name);
  const DWORD code = with_retries([&] { return CreateDirectoryW(path.c_str(), nullptr) != 0; });
  if (code != 0) *error = system_error_text(code);
  return code == 0;
}

// A new file or folder takes its folder's permissions: nothing to give.
void WindowsPlatform::give_new_entries_to(const FileInfo&) {}

std::optional<FileInfo> WindowsPlatform::entry_owner(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide_path(name).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  FileInfo info;
  info.regular = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                                           FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.attributes = data.dwFileAttributes;
  return info;
}

bool WindowsPlatform::remove_directory(const std::string& name, std::string* error) {
  if (refuse_reparse_on_way(name, error)) return false;
  const std::wstring path = wide_path(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !is_plain_directory(attributes)) {
    *error = "Not a directory";
    return false;
  }
  const DWORD code = with_retries([&] { return RemoveDirectoryW(path.c_str()) != 0; });
  if (code != 0) *error = system_error_text(code);
  return code == 0;
}

bool WindowsPlatform::can_rename(const std::string& name, std::string* error) {
  DWORD code = 0;
  HANDLE handle = open_handle(wide_path(name), DELETE, SHARE_ALL, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, &code);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = system_error_text(code);
    return false;
  }
  CloseHandle(handle);
  return true;
}

bool WindowsPlatform::sync_directory(const std::string&, std::string*) { return true; }

std::optional<std::uint64_t> WindowsPlatform::file_size(const std::string& name) {
  if (reparse_on_way(name)) return std::nullopt;
  HANDLE handle = CreateFileW(wide_path(name).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION data;
  const bool regular = GetFileInformationByHandle(handle, &data) &&
                       GetFileType(handle) == FILE_TYPE_DISK &&
                       (data.dwFileAttributes &
                        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  CloseHandle(handle);
  if (!regular) return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

EntryKind WindowsPlatform::entry_kind(const std::string& name) {
  if (reparse_on_way(name)) return EntryKind::other;
  const DWORD attributes = GetFileAttributesW(wide_path(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return not_found(GetLastError()) ? EntryKind::none : EntryKind::other;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::other;
  return EntryKind::file;
}

std::optional<std::vector<std::string>> WindowsPlatform::list_directory(
    const std::string& directory) {
  std::string pattern = directory.empty() ? std::string(".") : directory;
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  pattern += '*';
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(wide_path(pattern).c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (find == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;  // nothing in it
    return std::nullopt;
  }
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(program_text(name));
  } while (FindNextFileW(find, &data));
  // A listing cut short by an error is no listing: a name missed could be
  // a trace of an interrupted run.
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(find);
  if (!complete) return std::nullopt;
  return names;
}

std::optional<FileIdentity> WindowsPlatform::directory_identity(const std::string& directory) {
  const std::string named = directory.empty() ? std::string(".") : directory;
  if (reparse_on_way(named + "/")) return std::nullopt;
  HANDLE handle = CreateFileW(wide_path(named).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION data;
  const bool plain = GetFileInformationByHandle(handle, &data) &&
                     (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                     (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  CloseHandle(handle);
  if (!plain) return std::nullopt;
  return FileIdentity{data.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow};
}

bool WindowsPlatform::directory_writable(const std::string& directory, std::string* error) {
  if (refuse_reparse_on_way(directory + "/", error)) return false;
  const DWORD attributes = GetFileAttributesW(wide_path(directory.empty() ? "." : directory).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = system_error_text(GetLastError());
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *error = "Not a directory";
    return false;
  }
  return true;
}

bool WindowsPlatform::lock_directory(const std::string& directory, std::string* error) {
  std::string name = directory.empty() ? std::string(".") : directory;
  if (name.back() != '/' && name.back() != '\\') name += '/';
  name += WINDOWS_LOCK_NAME;
  const std::wstring path = wide_path(name);
  // Checked first, as every name the run makes: a link or a directory put
  // under the lock's name is never opened, let alone deleted at the end.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    *error = std::string(WINDOWS_LOCK_NAME) +
             " is there as a link or a directory, not as the lock file of a run; remove it";
    return false;
  }
  // No sharing at all: a second run's open fails at once. Windows deletes
  // the file when the last handle goes, however the process ends; a file
  // left by a power cut is opened and deleted in its turn.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                              OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE |
                                  FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    *error = code == ERROR_SHARING_VIOLATION
                 ? "another run of TALMERUNE is at work in this directory"
                 : system_error_text(code);
    return false;
  }
  locks_.push_back(handle);
  return true;
}

LocalTime WindowsPlatform::read_clock() {
  if (fixed_clock_) return *fixed_clock_;
  return read_host_clock();
}

LocalTime WindowsPlatform::read_host_clock() { return local_time_at(read_host_clock_utc()); }

std::int64_t WindowsPlatform::read_host_clock_utc() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // 100 ns ticks since 1601-01-01, which is 11644473600 s before 1970.
  return static_cast<std::int64_t>(ticks / 10000000) - 11644473600LL;
}

LocalTime WindowsPlatform::local_time_at(std::int64_t utc_seconds) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(utc_seconds + 11644473600LL) * 10000000;
  FILETIME file_time;
  file_time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  file_time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  SYSTEMTIME utc, now;
  if (!FileTimeToSystemTime(&file_time, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &now))
    GetLocalTime(&now);
  LocalTime t;
  t.year = now.wYear;
  t.month = now.wMonth;
  t.day = now.wDay;
  t.weekday = now.wDayOfWeek;
  t.hour = now.wHour;
  t.minute = now.wMinute;
  t.second = now.wSecond;
  return t;
}

namespace {

std::atomic<bool> stop_waiting{false};
std::atomic<DWORD> stop_event{CTRL_C_EVENT};  // which event came, when one did
std::atomic<bool> holding{false};
HANDLE released = nullptr;  // set when the held signals are let through

BOOL WINAPI hold_stop(DWORD event) {
  if (!stop_waiting) stop_event = event;
  stop_waiting = true;
  // Windows ends the process once the handler of a close, a logoff or a
  // shutdown returns: it returns only when the files are in place.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    if (holding && released) WaitForSingleObject(released, INFINITE);
  return TRUE;
}

}  // namespace

void WindowsPlatform::hold_stop_signals() {
  if (!released) released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  holding = true;
  (void)SetConsoleCtrlHandler(hold_stop, TRUE);
}

bool WindowsPlatform::stop_signal_waiting() { return stop_waiting; }

std::optional<StopSignal> WindowsPlatform::waiting_stop_signal() {
  if (!stop_waiting) return std::nullopt;
  const char* name = "Ctrl-C";
  switch (stop_event.load()) {
    case CTRL_BREAK_EVENT: name = "Ctrl-Break"; break;
    case CTRL_CLOSE_EVENT: name = "the console window's close"; break;
    case CTRL_LOGOFF_EVENT: name = "a logoff"; break;
    case CTRL_SHUTDOWN_EVENT: name = "a shutdown"; break;
    default: break;
  }
  // As %errorlevel% shows the process's end after Ctrl-C: -1073741510.
  return StopSignal{name, static_cast<int>(static_cast<DWORD>(STATUS_CONTROL_C_EXIT))};
}

void WindowsPlatform::release_stop_signals() {
  holding = false;
  if (released) (void)SetEvent(released);
  (void)SetConsoleCtrlHandler(hold_stop, FALSE);
  // Ended as Ctrl-C ends a console program.
  if (stop_waiting) ExitProcess(STATUS_CONTROL_C_EXIT);
}

std::optional<std::string> WindowsPlatform::real_path(const std::string& name) {
  HANDLE handle = CreateFileW(wide_path(name.empty() ? std::string(".") : name).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring path(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, path.data(),
                                                 static_cast<DWORD>(path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(handle);
  if (length == 0 || length >= path.size()) return std::nullopt;
  path.resize(length);
  // "\\?\D:\BBS" is "D:/BBS", "\\?\UNC\server\bbs" is "//server/bbs", and a
  // drive's root "D:": no '/' at the end, as a path inside it is compared.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
    path.replace(0, 8, L"\\\\");
  else if (path.rfind(L"\\\\?\\", 0) == 0)
    path.erase(0, 4);
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return program_text(path);
}

std::string WindowsPlatform::current_directory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::string();
  std::wstring name(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, name.data());
  if (got == 0 || got >= n) return std::string();
  name.resize(got);
  return program_text(name);
}
