// Running the real program in a scratch directory, as a sysop would run it
// in the BBS's directory: files prepared by the test, standard output and
// the error stream captured, the exit status returned.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testing/user_records.h"

#ifndef _WIN32
extern char** environ;
#endif

// A test that needs what only a POSIX host gives (fork, a pseudo-terminal, a
// FIFO, owners and permission bits, links any user may make, the locale
// deciding the bytes) is skipped on Windows, by name and saying why:
//   TEST(Suite, Name) {
//     POSIX_ONLY("forks the program with its standard streams closed");
//     ...
// The body after it is still built on Windows, so a test whose body calls
// POSIX alone keeps it between #ifndef _WIN32 and #endif as well.
#ifdef _WIN32
#define POSIX_ONLY(why) GTEST_SKIP() << "POSIX only: " << (why)
#else
#define POSIX_ONLY(why) static_cast<void>(why)
#endif

namespace e2e {

namespace fs = std::filesystem;

struct RunOutput {
  int status = -1;
  std::string out;
  std::string err;
};

/// A path of the program's own form ('/' between directories) as the
/// program's messages show it on this system: with backslashes on Windows.
inline std::string shown_path(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

/// A fresh directory under the temporary directory ($TMPDIR, else /tmp),
/// removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
#ifdef _WIN32
    // Under the user's temporary folder (TEMP), a name no other test took.
    static unsigned made = 0;
    const fs::path root = fs::temp_directory_path();
    for (;;) {
      path_ = root / ("talmerune-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(++made));
      std::error_code taken;
      if (fs::create_directory(path_, taken)) break;
      if (taken) std::abort();
    }
#else
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/talmerune-e2e-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
#endif
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  void put(const std::string& name, const std::string& bytes) const {
    write_file(path_ / name, bytes);
  }
  std::string get(const std::string& name) const { return read_file(path_ / name); }
  bool has(const std::string& name) const {
    return fs::exists(fs::symlink_status(path_ / name));
  }
  /// Names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(path_)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  fs::path path_;
};

/// A BBS of the one user `user` in `dir`: companion records random,
/// CONFIG.BBS naming the BBS's own directory for the bulletins.
inline void put_one_user_bbs(const ScratchDir& dir, const TestUser& user) {
  dir.put("USERS.BBS", user_record(user));
  dir.put("LASTREAD.BBS", random_bytes(400, 1));
  dir.put("COMBINED.BBS", random_bytes(200, 2));
  dir.put("CONFIG.BBS", config_file(""));
}

/// Everything that could show a change: every entry under the directory
/// with its bytes, size, inode and modification time to the nanosecond,
/// and the directories' own modification times (a file created and removed
/// again shows there).
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> all;
#ifdef _WIN32
  // Windows has no inode to show a file made anew under the same name: its
  // file index does, with the attributes and the time of the last write.
  auto stamp = [](const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string("missing");
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!got) return std::string("unreadable");
    auto pair = [](DWORD high, DWORD low) {
      return std::to_string((static_cast<unsigned long long>(high) << 32) | low);
    };
    return pair(info.nFileIndexHigh, info.nFileIndexLow) + " " +
           pair(info.nFileSizeHigh, info.nFileSizeLow) + " " +
           std::to_string(info.dwFileAttributes) + " " +
           pair(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  };
#else
  auto stamp = [](const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::string("missing");
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
  };
#endif
  all["."] = stamp(root);
#ifdef _WIN32
  // Every command takes its lock there by making MAINT.LCK and lets
  // Windows delete it at the end: the directory's own time of last write
  // moves with it. Its file index and attributes still show a change.
  all["."] = all["."].substr(0, all["."].rfind(' '));
#endif
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    all[name] = stamp(entry.path());
    if (entry.is_regular_file()) all[name] += " " + read_file(entry.path());
  }
  return all;
}

/// `entries` with each of `overrides` ("NAME=value") in place of any entry
/// of the same name, so that no name stands twice (the first would win).
inline std::vector<std::string> with_overrides(std::vector<std::string> entries,
                                               const std::vector<std::string>& overrides) {
  for (const std::string& o : overrides) {
    const std::string key = o.substr(0, o.find('=') + 1);
    std::erase_if(entries, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
    entries.push_back(o);
  }
  return entries;
}

/// The system's text for a name that is not there, as the program reports
/// it after "Unable to open X: ".
#ifdef _WIN32
inline const std::string NO_SUCH_FILE = [] {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr);
  std::string trimmed = text;
  while (!trimmed.empty() && std::strchr(" .\r\n", trimmed.back())) trimmed.pop_back();
  return trimmed;
}();
#else
inline const std::string NO_SUCH_FILE = "No such file or directory";
#endif

/// The local time at which the end-to-end runs stand the program's clock.
inline const char* const TEST_TIME = "2026-12-20 12:00:00";
/// For the one test that lets the program read the system's clock.
inline const char* const SYSTEM_CLOCK = nullptr;

#ifdef _WIN32
/// A word as Windows is given it: UTF-8 read as such, any other bytes as
/// code page 437 (so the word "Caf\x82" is "Café", as a DOS sysop typed it).
inline std::wstring wide_text(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  UINT code_page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (n <= 0) {
    code_page = 437;
    flags = 0;
    n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  }
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), size, out.data(), n);
  return out;
}

inline std::string utf8_text(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

/// A program the build put beside the running test ("talmerune.exe").
inline fs::path beside_the_tests(const fs::path& name) {
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).parent_path() / name;
}

/// One word of a command line, quoted so that the program's C runtime
/// reads it back as it was (backslashes doubled only before a quote).
inline std::wstring quoted_word(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}
#endif

#ifdef _WIN32
/// Starts `program` with the command line `words` (its name first) and the
/// environment `env` in `dir`, standard input on NUL and the two output
/// streams into files; gives its exit status once it ended, -1 when it
/// could not be started.
inline int spawn_and_wait(const fs::path& program_path, const std::vector<std::string>& words,
                          std::vector<std::string> env_text, const fs::path& dir,
                          const fs::path& out_path, const fs::path& err_path) {
  int status = -1;
  std::wstring command_line;
  for (const std::string& w : words)
    command_line += (command_line.empty() ? L"" : L" ") + quoted_word(wide_text(w));
  // Windows wants the block sorted by name, whatever the case.
  std::sort(env_text.begin(), env_text.end(), [](const std::string& a, const std::string& b) {
    return _stricmp(a.c_str(), b.c_str()) < 0;
  });
  std::wstring environment;
  for (const std::string& e : env_text) environment += wide_text(e) + L'\0';
  environment += L'\0';
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto open = [&](const wchar_t* name, DWORD access, DWORD disposition) {
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = open(out_path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = open(err_path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  const std::wstring program = program_path.wstring();
  if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), dir.c_str(), &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) CloseHandle(h);
  return status;
}
#endif

/// Runs the program in `dir` with `words` after the program name, its
/// clock stood at `fixed_time` local time by its own --now option (or, with
/// SYSTEM_CLOCK, reading the system's clock). An empty `words` is the bare
/// command line of the usage screen, which reads no clock. Standard output and the error
/// stream go to files (a pipe as far as the program can tell: not a
/// terminal); the sanitizer options of the test run are inherited as they
/// are. With `under` ("strace", "-f", ...), the program is started by that
/// command, its words after them (not on Windows). On Windows the program's
/// name on its command line is the same TALMERUNE_BINARY, so that what it
/// shows of it is the same.
inline RunOutput run_program(const fs::path& dir, const std::vector<std::string>& words,
                             const char* fixed_time = TEST_TIME,
                             const std::vector<std::string>& extra_env = {},
                             const std::vector<std::string>& under = {}) {
  ScratchDir capture;
  std::vector<std::string> argv_text = under;
  argv_text.push_back(TALMERUNE_BINARY);
  argv_text.insert(argv_text.end(), words.begin(), words.end());
  if (fixed_time && !words.empty()) argv_text.push_back(std::string("--now=") + fixed_time);

  std::vector<std::string> env_text;
#ifdef _WIN32
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) env_text.push_back(utf8_text(e));
    FreeEnvironmentStringsW(block);
  }
#else
  for (char** e = environ; *e; ++e) env_text.push_back(*e);
#endif
  // The C locale unless the test asks for another: what the program sends
  // follows the locale, and the tests compare the BBS's own bytes.
  std::vector<std::string> overrides = {"TZ=UTC", "LC_ALL=C"};
  overrides.insert(overrides.end(), extra_env.begin(), extra_env.end());
  env_text = with_overrides(std::move(env_text), overrides);

  RunOutput result;
  const fs::path out_path = capture / "stdout", err_path = capture / "stderr";
#ifdef _WIN32
  result.status = spawn_and_wait(beside_the_tests(fs::path(TALMERUNE_BINARY).filename()),
                                 argv_text, env_text, dir, out_path, err_path);
#else
  std::vector<char*> argv;
  for (auto& w : argv_text) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
#endif
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace e2e
