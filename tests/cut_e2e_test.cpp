// The real program killed before each of its renames, removals and syncs
// (by strace from outside, never by a hook of its own), in a run, an undo
// and each repair word: afterwards --go-back and, separately,
// --finish-swap each give the BBS one whole version, and the next start
// says which were there. A stop signal during the swap waits until the
// files are in place; during the pass it stops the run with nothing
// changed. Every rename is on the disk before the journal goes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/user_records.h"

using namespace e2e;

namespace {

const char* const BBS_FILES[] = {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"};
const std::vector<std::string> RUN = {"Kil5"};
// Under strace the leak checker cannot trace the process itself.
const std::vector<std::string> TRACED_ENV = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};

bool have_strace() {
  static const bool found = [] {
    ScratchDir dir;
    const RunOutput r = run_program(dir.path(), {"--version"}, nullptr, TRACED_ENV,
                                    {"strace", "-f", "-o", "/dev/null"});
    return r.status == 0;
  }();
  return found;
}

// A BBS of twenty callers, three of whom the run drops, after a first run:
// the backups of that run are there, and the two versions differ in size.
struct Bbs {
  ScratchDir dir;
  std::string before[3];

  Bbs() {
    std::string users;
    for (int i = 0; i < 20; ++i) {
      TestUser u;
      u.name = "Caller " + std::to_string(i);
      u.level = static_cast<std::int16_t>(20);
      u.last_call = "12-15-26";
      users += user_record(u, 300 + static_cast<unsigned>(i));
    }
    dir.put("USERS.BBS", users);
    dir.put("LASTREAD.BBS", random_bytes(20 * 400, 7));
    dir.put("COMBINED.BBS", random_bytes(20 * 200, 8));
    dir.put("CONFIG.BBS", config_file("BULL/"));
    fs::create_directory(dir / "BULL");
    EXPECT_EQ(run_program(dir.path(), RUN).status, 0);
    // Since then three callers signed up whom the next run drops.
    for (int i = 0; i < 3; ++i) {
      TestUser u;
      u.name = "Newcomer " + std::to_string(i);
      u.level = 3;
      u.last_call = "12-15-26";
      users = dir.get("USERS.BBS") + user_record(u, 400 + static_cast<unsigned>(i));
      dir.put("USERS.BBS", users);
    }
    dir.put("LASTREAD.BBS", dir.get("LASTREAD.BBS") + random_bytes(3 * 400, 9));
    dir.put("COMBINED.BBS", dir.get("COMBINED.BBS") + random_bytes(3 * 200, 10));
    for (int i = 0; i < 3; ++i) before[i] = dir.get(BBS_FILES[i]);
  }
};

std::vector<std::string> bbs_files(const fs::path& dir) {
  std::vector<std::string> files;
  for (const char* name : BBS_FILES)
    files.push_back(fs::exists(dir / name) ? read_file(dir / name) : std::string("<missing>"));
  return files;
}

// Every file under `dir` with its bytes: what the sysop had.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = read_file(entry.path());
  return files;
}

void copy_directory(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Kills the program with SIGKILL on entering its `n`-th call of `syscall`.
RunOutput killed_at(const fs::path& dir, const std::vector<std::string>& words,
                    const std::string& syscall, int n) {
  return run_program(dir, words, TEST_TIME, TRACED_ENV,
                     {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                      "inject=" + syscall + ":signal=KILL:when=" + std::to_string(n)});
}

// After a cut: either the files are one of the two versions already, or
// the journal is there, the next run refuses and names both words, and
// each word gives its version.
void expect_heals(const fs::path& cut, const std::vector<std::string>& before,
                  const std::vector<std::string>& after) {
  const std::vector<std::string> now = bbs_files(cut);
  if (!fs::exists(cut / "MAINT.JNL")) {
    EXPECT_TRUE(now == before || now == after) << "out of step without a journal";
    return;
  }
  {
    ScratchDir next;
    copy_directory(cut, next.path());
    const RunOutput r = run_program(next.path(), RUN);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("MAINT.JNL is left by a"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--go-back"), std::string::npos) << r.err;
    EXPECT_TRUE(bbs_files(next.path()) == now);
  }
  for (const char* word : {"--go-back", "--finish-swap"}) {
    SCOPED_TRACE(word);
    ScratchDir healed;
    copy_directory(cut, healed.path());
    const RunOutput r = run_program(healed.path(), {word});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(bbs_files(healed.path()) == (std::string(word) == "--go-back" ? before : after));
    EXPECT_FALSE(healed.has("MAINT.JNL"));
  }
}

// One command killed before each of its calls of each kind, in turn.
void sweep(const std::function<void(const fs::path&)>& put, const std::vector<std::string>& words,
           const std::vector<std::string>& before, const std::vector<std::string>& after) {
  int cuts = 0;
  for (const char* syscall : {"unlinkat", "renameat2", "renameat", "fsync"}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string("killed before ") + syscall + " " + std::to_string(n));
      ScratchDir dir;
      put(dir.path());
      const RunOutput r = killed_at(dir.path(), words, syscall, n);
      if (r.status != 128 + 9) {
        EXPECT_EQ(r.status, 0) << r.err;  // fewer calls than n: it ran through
        EXPECT_TRUE(bbs_files(dir.path()) == after);
        break;
      }
      ++cuts;
      expect_heals(dir.path(), before, after);
    }
  }
  EXPECT_GT(cuts, 10);
}

}  // namespace

// A run whose bulletins go to C:\BULL\ (--drive given), killed between the
// renames of the user files. --go-back without --drive cannot find the
// bulletin directory: it heals the user files all the same, leaves the
// bulletin drafts, and says what --drive would have placed them;
// --finish-swap with --drive puts everything in place.
TEST(Cuts, ARepairWithoutTheBulletinDirectoryHealsTheUserFiles) {
  if (!have_strace()) GTEST_SKIP() << "strace cannot trace here";
  Bbs bbs;
  const std::vector<std::string> start(bbs.before, bbs.before + 3);
  auto on_drive = [&](const ScratchDir& root) {
    fs::create_directories(root / "c/BULL");
    copy_directory(bbs.dir.path(), root / "c/BBS");
    root.put("c/BBS/CONFIG.BBS", config_file("C:\\BULL\\"));
    std::vector<std::string> words = RUN;
    words.push_back("--drive");
    words.push_back("C=" + (root / "c").string());
    return words;
  };
  ScratchDir clean;
  ASSERT_EQ(run_program(clean / "c/BBS", on_drive(clean)).status, 0);
  const std::vector<std::string> rewritten = bbs_files(clean / "c/BBS");
  auto cut_on_drive = [&](const ScratchDir& root) {
    const std::vector<std::string> words = on_drive(root);
    EXPECT_EQ(killed_at(root / "c/BBS", words, "renameat2", 5).status, 128 + 9);
    EXPECT_TRUE(fs::exists(root / "c/BBS/MAINT.JNL"));
    EXPECT_TRUE(fs::exists(root / "c/BULL/talmer.as$"));
  };
  {
    ScratchDir root;
    cut_on_drive(root);
    const RunOutput r = run_program(root / "c/BBS", {"--go-back", "--quiet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(bbs_files(root / "c/BBS") == start);
    EXPECT_FALSE(fs::exists(root / "c/BBS/MAINT.JNL"));
    EXPECT_NE(r.err.find("talmer.as$"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("talmer.an$"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--drive C=DIR"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(root / "c/BULL/talmer.as$"));  // left for the next run
    // The next run goes on from there, and writes the bulletins anew.
    const RunOutput next = run_program(root / "c/BBS", {"Kil5", "--drive", "C=" + (root / "c").string()});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(fs::exists(root / "c/BULL/talmer.asc"));
    EXPECT_FALSE(fs::exists(root / "c/BULL/talmer.as$"));
  }
  {
    ScratchDir root;
    cut_on_drive(root);
    const RunOutput r =
        run_program(root / "c/BBS", {"--finish-swap", "--drive", "C=" + (root / "c").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(bbs_files(root / "c/BBS") == rewritten);
    EXPECT_FALSE(fs::exists(root / "c/BBS/MAINT.JNL"));
    EXPECT_TRUE(fs::exists(root / "c/BULL/talmer.asc"));
    EXPECT_TRUE(fs::exists(root / "c/BULL/talmer.ans"));
    EXPECT_FALSE(fs::exists(root / "c/BULL/talmer.as$"));
    EXPECT_FALSE(fs::exists(root / "c/BULL/talmer.an$"));
  }
}

TEST(Cuts, AKilledRunUndoOrRepairHealsEitherWay) {
  if (!have_strace()) GTEST_SKIP() << "strace cannot trace here";
  Bbs bbs;
  const std::vector<std::string> start(bbs.before, bbs.before + 3);
  // The two versions of the run: from a clean run on a copy.
  ScratchDir done;
  copy_directory(bbs.dir.path(), done.path());
  ASSERT_EQ(run_program(done.path(), RUN).status, 0);
  const std::vector<std::string> rewritten = bbs_files(done.path());
  ASSERT_TRUE(rewritten != start);
  auto put_bbs = [&](const fs::path& to) { copy_directory(bbs.dir.path(), to); };
  {
    SCOPED_TRACE("the run");
    sweep(put_bbs, RUN, start, rewritten);
  }
  {
    SCOPED_TRACE("the undo");
    auto after_run = [&](const fs::path& to) { copy_directory(done.path(), to); };
    sweep(after_run, {"--undo"}, rewritten, start);
  }
  // A run killed mid-swap, then each repair word killed in its turn.
  auto cut_run = [&](const fs::path& to) {
    copy_directory(bbs.dir.path(), to);
    ASSERT_EQ(killed_at(to, RUN, "renameat2", 3).status, 128 + 9);
    ASSERT_TRUE(fs::exists(to / "MAINT.JNL"));
  };
  for (const char* word : {"--go-back", "--finish-swap"}) {
    SCOPED_TRACE(word);
    const bool back = std::string(word) == "--go-back";
    ScratchDir probe;
    cut_run(probe.path());
    int cuts = 0;
    for (const char* syscall : {"unlinkat", "renameat2", "renameat"}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string("killed before ") + syscall + " " + std::to_string(n));
        ScratchDir dir;
        cut_run(dir.path());
        const RunOutput r = killed_at(dir.path(), {word}, syscall, n);
        if (r.status != 128 + 9) {
          EXPECT_EQ(r.status, 0) << r.err;
          EXPECT_TRUE(bbs_files(dir.path()) == (back ? start : rewritten));
          break;
        }
        ++cuts;
        expect_heals(dir.path(), start, rewritten);
      }
    }
    EXPECT_GT(cuts, 2);
  }
}

// Cuts and repairs in any order, on the real program: a run at the store's
// limit and a restore, each killed at every rename; then each repair word
// killed at one of its renames (taken in turn, so that the sweep stays
// short: the sweep through the fake takes every one); then the other word.
// Each sequence ends with the three files one whole version, no journal,
// every stored version matching its record, the reports in place when the
// command's version is, and a next run that goes through.
namespace {

// The Bbs above after a second night: one version stored, the backups of
// the second run under the .BAK names, and a caller since whom the next
// run drops.
void second_night(const Bbs& bbs, const fs::path& to) {
  copy_directory(bbs.dir.path(), to);
  ASSERT_EQ(run_program(to, RUN).status, 0);
  TestUser u;
  u.name = "Late Caller";  // whom the next run drops
  u.level = 3;
  u.last_call = "12-15-26";
  std::ofstream(to / "USERS.BBS", std::ios::app | std::ios::binary) << user_record(u, 900);
  std::ofstream(to / "LASTREAD.BBS", std::ios::app | std::ios::binary) << random_bytes(400, 21);
  std::ofstream(to / "COMBINED.BBS", std::ios::app | std::ios::binary) << random_bytes(200, 22);
}

// The reports the run put in place, and the size of MAINT.UND (which
// holds the host's clock).
std::string reports_of(const fs::path& dir) {
  return read_file(dir / "BULL/talmer.asc") + read_file(dir / "RATIO.LOG") +
         std::to_string(fs::exists(dir / "MAINT.UND") ? fs::file_size(dir / "MAINT.UND") : 0);
}

std::string stored_folder(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir / "MAINT.OLD"))
    return entry.path().filename().string();
  return std::string();
}

void expect_whole(const fs::path& dir, const std::vector<std::string>& before,
                  const std::vector<std::string>& after, const std::string& reports_after) {
  EXPECT_FALSE(fs::exists(dir / "MAINT.JNL"));
  const std::vector<std::string> now = bbs_files(dir);
  ASSERT_TRUE(now == before || now == after) << "the BBS's files are no whole version";
  EXPECT_TRUE(now != after || reports_of(dir) == reports_after);
  for (const char* draft : {"BULL/talmer.as$", "RATIO.LO$", "MAINT.UN$", "USERS.BA$"})
    EXPECT_FALSE(fs::exists(dir / draft)) << draft;
  const RunOutput listed = run_program(dir, {"--backups"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.find("cannot be put back"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("DO NOT match"), std::string::npos) << listed.out;
  const RunOutput next = run_program(dir, RUN);
  EXPECT_EQ(next.status, 0) << next.err;
}

}  // namespace

TEST(Cuts, CutsAndRepairsInAnyOrderEndWhole) {
  if (!have_strace()) GTEST_SKIP() << "strace cannot trace here";
  Bbs bbs;
  ScratchDir base;
  second_night(bbs, base.path());
  const std::vector<std::string> before = bbs_files(base.path());
  int sequences = 0, cuts = 0;
  for (const bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "a restore" : "a run at the store's limit");
    std::vector<std::string> words = {"Kil5", "Log", "--keep", "1"};
    if (restore) words = {"--restore", stored_folder(base.path())};
    ScratchDir clean;
    copy_directory(base.path(), clean.path());
    ASSERT_EQ(run_program(clean.path(), words).status, 0);
    const std::vector<std::string> after = bbs_files(clean.path());
    ASSERT_TRUE(after != before);
    const std::string reports_after = reports_of(clean.path());
    int turn = 0;
    for (const char* syscall : {"renameat", "renameat2"}) {
      for (int n = 1;; ++n) {
        ScratchDir probe;
        copy_directory(base.path(), probe.path());
        if (killed_at(probe.path(), words, syscall, n).status != 128 + 9) break;
        ++cuts;
        for (const char* word : {"--go-back", "--finish-swap"}) {
          const char* other = std::string(word) == "--go-back" ? "--finish-swap" : "--go-back";
          const int k = 1 + turn++ % 4;
          SCOPED_TRACE(std::string("killed before ") + syscall + " " + std::to_string(n) +
                       ", then " + word + " before its renameat2 " + std::to_string(k) +
                       ", then " + other);
          ScratchDir dir;
          copy_directory(base.path(), dir.path());
          ASSERT_EQ(killed_at(dir.path(), words, syscall, n).status, 128 + 9);
          (void)killed_at(dir.path(), {word}, "renameat2", k);
          const RunOutput healed = run_program(dir.path(), {other});
          EXPECT_EQ(healed.status, 0) << healed.err;
          expect_whole(dir.path(), before, after, reports_after);
          ++sequences;
        }
      }
    }
  }
  RecordProperty("cuts", cuts);
  RecordProperty("sequences", sequences);
  EXPECT_GT(sequences, 40);
}

// The summary line's last words: "exit 143".
std::string summary_status(const std::string& out) {
  const std::size_t at = out.rfind("; exit ");
  return at == std::string::npos ? std::string() : out.substr(at + 7, out.find('\n', at) - at - 7);
}

// SIGTERM (a shutdown) or SIGINT (a Ctrl-C) in the middle of the swap
// waits until everything is in place, then ends the process; the same
// during the pass stops the run, and nothing is changed. Either way the
// error stream names the signal and the summary line of --quiet gives the
// status the process ends with.
TEST(Cuts, AStopSignalWaitsForTheSwapAndStopsThePass) {
  if (!have_strace()) GTEST_SKIP() << "strace cannot trace here";
  std::vector<std::string> quiet = RUN;
  quiet.push_back("--quiet");
  for (const auto& [signal, number] :
       {std::pair{"TERM", 15}, std::pair{"INT", 2}, std::pair{"HUP", 1}, std::pair{"QUIT", 3}}) {
    SCOPED_TRACE(signal);
    Bbs bbs;
    ScratchDir done;
    copy_directory(bbs.dir.path(), done.path());
    ASSERT_EQ(run_program(done.path(), RUN).status, 0);
    const RunOutput swap = run_program(
        bbs.dir.path(), quiet, TEST_TIME, TRACED_ENV,
        {"strace", "-f", "-o", "/dev/null", "-e", "trace=renameat2", "-e",
         std::string("inject=renameat2:signal=") + signal + ":when=2"});
    EXPECT_EQ(swap.status, 128 + number) << "the signal did not end the process";
    EXPECT_EQ(summary_status(swap.out), std::to_string(128 + number)) << swap.out;
    EXPECT_NE(swap.err.find(std::string("SIG") + signal + " came during the swap"),
              std::string::npos)
        << swap.err;
    EXPECT_TRUE(bbs_files(bbs.dir.path()) == bbs_files(done.path()));
    EXPECT_FALSE(bbs.dir.has("MAINT.JNL"));
    EXPECT_EQ(bbs.dir.get("BULL/talmer.asc"), done.get("BULL/talmer.asc"));

    // The first sync of the drafts comes at the end of the pass.
    Bbs again;
    const auto had = contents(again.dir.path());
    const RunOutput pass = run_program(
        again.dir.path(), quiet, TEST_TIME, TRACED_ENV,
        {"strace", "-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
         std::string("inject=fsync:signal=") + signal + ":when=1"});
    EXPECT_EQ(pass.status, 128 + number);
    EXPECT_EQ(summary_status(pass.out), std::to_string(128 + number)) << pass.out;
    EXPECT_NE(pass.err.find(std::string("SIG") + signal + " came during the pass"),
              std::string::npos)
        << pass.err;
    EXPECT_NE(pass.err.find("nothing was changed"), std::string::npos) << pass.err;
    EXPECT_TRUE(contents(again.dir.path()) == had) << "files changed";
  }
}

// Every rename and removal is on the disk before the journal is removed:
// the BBS directory and the bulletin directory are each synced after the
// last rename in them, and again after the journal goes.
TEST(Cuts, TheDirectoriesAreSyncedAfterTheirRenames) {
  if (!have_strace()) GTEST_SKIP() << "strace cannot trace here";
  Bbs bbs;
  ScratchDir trace;
  const fs::path log = trace / "log";
  ASSERT_EQ(run_program(bbs.dir.path(), RUN, TEST_TIME, TRACED_ENV,
                        {"strace", "-f", "-y", "-o", log.string(), "-e",
                         "trace=fsync,renameat,renameat2,unlinkat"})
                .status,
            0);
  std::vector<std::string> calls;
  {
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
  }
  const std::string here = fs::canonical(bbs.dir.path()).string();
  auto synced_after = [&](const std::string& what, const std::string& directory) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].find(what) != std::string::npos) last = i;
    for (std::size_t i = last; i < calls.size(); ++i)
      if (calls[i].find("fsync(") != std::string::npos &&
          calls[i].find("<" + directory + ">") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(synced_after("\"COMBINED.BBS\", RENAME_NOREPLACE", here));
  EXPECT_TRUE(synced_after("talmer.ans\")", here + "/BULL"));
  EXPECT_TRUE(synced_after("\"MAINT.JNL\", 0)", here));  // unlinkat
  EXPECT_TRUE(synced_after("\"MAINT.JNL\")", here));     // renameat from MAINT.JN$
}

// Another run at work holds the directory's lock: the run stops at once
// and touches nothing; once the lock is free, it runs. The test holds the
// lock itself, so the two never race.
TEST(Cuts, ARunWhileTheLockIsHeldStopsAndTouchesNothing) {
  Bbs bbs;
  const int fd = open(bbs.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto had = snapshot(bbs.dir.path());
  for (const std::vector<std::string>& words :
       {RUN, std::vector<std::string>{"--undo"}, std::vector<std::string>{"--go-back"}}) {
    const RunOutput r = run_program(bbs.dir.path(), words);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("another run of TALMERUNE"), std::string::npos) << r.err;
    EXPECT_TRUE(snapshot(bbs.dir.path()) == had) << "files changed";
  }
  close(fd);
  EXPECT_EQ(run_program(bbs.dir.path(), RUN).status, 0);
}
