// Running the real program in a scratch directory, as a sysop would run it
// in the BBS's directory: files prepared by the test, standard output and
// the error stream captured, the exit status returned.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testing/user_records.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

struct RunOutput {
  int status = -1;
  std::string out;
  std::string err;
};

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
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/talmerune-e2e-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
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
    for (const auto& e : fs::directory_iterator(path_)) all.push_back(e.path().filename());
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
  auto stamp = [](const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::string("missing");
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
  };
  all["."] = stamp(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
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

/// The local time at which the end-to-end runs stand the program's clock.
inline const char* const TEST_TIME = "2026-12-20 12:00:00";
/// For the one test that lets the program read the system's clock.
inline const char* const SYSTEM_CLOCK = nullptr;

/// Runs the program in `dir` with `words` after the program name, its
/// clock stood at `fixed_time` local time by its own --now option (or, with
/// SYSTEM_CLOCK, reading the system's clock). An empty `words` is the bare
/// command line of the usage screen, which reads no clock. Standard output and the error
/// stream go to files (a pipe as far as the program can tell: not a
/// terminal); the sanitizer options of the test run are inherited as they
/// are.
/// With `under` ("strace", "-f", ...), the program is started by that
/// command, its words after them.
inline RunOutput run_program(const fs::path& dir, const std::vector<std::string>& words,
                             const char* fixed_time = TEST_TIME,
                             const std::vector<std::string>& extra_env = {},
                             const std::vector<std::string>& under = {}) {
  ScratchDir capture;
  std::vector<std::string> argv_text = under;
  argv_text.push_back(TALMERUNE_BINARY);
  argv_text.insert(argv_text.end(), words.begin(), words.end());
  if (fixed_time && !words.empty()) argv_text.push_back(std::string("--now=") + fixed_time);
  std::vector<char*> argv;
  for (auto& w : argv_text) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.push_back(*e);
  // The C locale unless the test asks for another: what the program sends
  // follows the locale, and the tests compare the BBS's own bytes.
  std::vector<std::string> overrides = {"TZ=UTC", "LC_ALL=C"};
  overrides.insert(overrides.end(), extra_env.begin(), extra_env.end());
  env_text = with_overrides(std::move(env_text), overrides);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string out_path = capture / "stdout", err_path = capture / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid;
  RunOutput result;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace e2e
