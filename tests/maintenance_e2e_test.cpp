// The program as a sysop runs it: in the BBS's directory, standard output
// a pipe, real files on a real file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testing/user_records.h"
#include "e2e_support.h"
#include "testing/screens.h"

using namespace e2e;

namespace {

const std::string& START = screens::START;
const std::string& END = screens::END;

// A BBS directory with `users` users whose every byte is random, apart from
// a recent last call (so that nobody is dropped) and no exemption flag.
struct Bbs {
  explicit Bbs(int users = 4, int last_reads = -1, int combineds = -1) {
    std::string u;
    for (int i = 0; i < users; ++i) {
      TestUser user;
      user.name = "Random User " + std::to_string(i);
      user.last_call = "12-01-26";
      u += user_record(user, 100 + static_cast<unsigned>(i));
    }
    dir.put("USERS.BBS", u);
    dir.put("LASTREAD.BBS", random_bytes(400 * (last_reads < 0 ? users : last_reads), 5));
    dir.put("COMBINED.BBS", random_bytes(200 * (combineds < 0 ? users : combineds), 6));
    dir.put("CONFIG.BBS", config_file(""));
    for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"})
      before[name] = dir.get(name);
  }
  bool bbs_unchanged() const {
    for (const auto& [name, bytes] : before)
      if (!dir.has(name) || dir.get(name) != bytes) return false;
    return true;
  }
  ScratchDir dir;
  std::map<std::string, std::string> before;
};

}  // namespace

TEST(Program, EmptyUserBaseShowsStartAndEndScreensExactly) {
  Bbs bbs(0);
  RunOutput r = run_program(bbs.dir.path(), {"Ram3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, START + END);
  EXPECT_EQ(r.err, "");
}

TEST(Program, NoWordShowsStartScreenThenUsageAndTouchesNothing) {
  ScratchDir dir;
  RunOutput r = run_program(dir.path(), {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            START +
                "\nSyntax:"
                "\n " TALMERUNE_BINARY
                " Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1\n"
                "\n       Ram3  ...> Ratio Calls/Messages        - ex: 3 calls per 1 ms"
                "\n       Llow10 ..> Degradation level           - ex: level 10 after"
                "\n       Lnor20 ..> Normal Level - Ratio OK     - ex: level 20"
                "\n       Lvip50 ..> Bouns Level - Ratio <= 1    - ex: level 50"
                "\n       FlowC5 ..> Flag to switch - High ratio - ex: Flag C5 ON - D4 OFF"
                "\n       FnorD4 ..> Flag to switch - Ratio OK   - ex: Flag D4 ON - C5 OFF"
                "\n       FvipD1 ..> THE UNTOUCHABLES            - ex: If Flag D4 ON"
                "\n       Del30 ...> # days without calling      - ex: 30"
                "\n       Kil5 ....> Devalidation level          - ex: 5 and less "
                "\n       Log .....> Write Ratio.log - Users message ratio "
                "\n");
  EXPECT_TRUE(dir.names().empty());
}

TEST(Program, RandomRecordsAreSwappedWithEveryBytePreserved) {
  Bbs bbs(6);
  // A partial record the sysop knows to be stale is dropped when told so.
  bbs.dir.put("USERS.BBS", bbs.before["USERS.BBS"] + "partial tail");
  RunOutput r = run_program(bbs.dir.path(), {"unknown-word", "--drop-surplus"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "\nIgnored: \"unknown-word\" is no option word (see talmerune --help).\n");
  EXPECT_EQ(bbs.dir.get("USERS.BBS"), bbs.before["USERS.BBS"]);
  EXPECT_EQ(bbs.dir.get("USERS.BAK"), bbs.before["USERS.BBS"] + "partial tail");
  EXPECT_EQ(bbs.dir.get("LASTREAD.BBS"), bbs.before["LASTREAD.BBS"]);
  EXPECT_EQ(bbs.dir.get("LASTREAD.BAK"), bbs.before["LASTREAD.BBS"]);
  EXPECT_EQ(bbs.dir.get("COMBINED.BBS"), bbs.before["COMBINED.BBS"]);
  EXPECT_EQ(bbs.dir.get("COMBINED.BAK"), bbs.before["COMBINED.BBS"]);
  EXPECT_FALSE(bbs.dir.has("MAINT.TMP"));
  EXPECT_FALSE(bbs.dir.has("RATIO.LOG"));
  EXPECT_TRUE(bbs.dir.has("talmer.asc"));
  EXPECT_TRUE(bbs.dir.has("talmer.ans"));
}

// Every file of the BBS is opened, and every name the run will take is
// looked at, before the run creates a file: each of these ends with the
// directory as it was.
// The line that follows the report of a BBS file that cannot be opened.
std::string looked_in(const ScratchDir& dir) {
  return "The BBS's files are looked for in the directory the program runs in, " +
         std::filesystem::canonical(dir.path()).string() + ": nothing was changed.\n";
}

TEST(Program, OpenFailuresReportAndLeaveTheBbsFiles) {
  struct Case {
    const char* what;
    const char* remove;        // a file taken away
    const char* as_directory;  // a file replaced by a directory
    std::string message;
  } cases[] = {
      {"USERS.BBS missing", "USERS.BBS", nullptr,
       "\nUnable to open USERS.BBS: " + NO_SUCH_FILE + "\n"},
      {"LASTREAD.BBS missing", "LASTREAD.BBS", nullptr,
       "\nUnable to open LASTREAD.BBS: " + NO_SUCH_FILE + "\n"},
      {"COMBINED.BBS a directory", "COMBINED.BBS", "COMBINED.BBS",
       "\nUnable to open COMBINED.BBS: Is a directory\n"},
      {"CONFIG.BBS missing", "CONFIG.BBS", nullptr,
       "\nUnable to open CONFIG.BBS: " + NO_SUCH_FILE + "\n"},
      {"USERS.BAK a directory", nullptr, "USERS.BAK",
       "\nUSERS.BAK is a directory: the swap puts the previous file under that name. Move it "
       "away, then run again. Nothing was changed.\n"},
      {"MAINT.UND a directory", nullptr, "MAINT.UND",
       "\nMAINT.UND is a directory: the command writes a file of its own under that name. Move "
       "it away, then run again. Nothing was changed.\n"},
      {"USERS.BA$ a directory", nullptr, "USERS.BA$",
       "\nUSERS.BA$ is a directory: the command writes a file of its own under that name. Move "
       "it away, then run again. Nothing was changed.\n"},
      {"RATIO.LOG a directory", nullptr, "RATIO.LOG",
       "\nRATIO.LOG is a directory: move it away, then run again. Nothing was changed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs(3);
    if (c.remove) {
      std::filesystem::remove(bbs.dir / c.remove);
      bbs.before.erase(c.remove);
    }
    if (c.as_directory) std::filesystem::create_directory(bbs.dir / c.as_directory);
    const auto left = snapshot(bbs.dir.path());
    RunOutput r = run_program(bbs.dir.path(), {"Log", "Ram3"});
    EXPECT_EQ(r.status, 1);
    // The BBS's own files are looked for where the program runs.
    EXPECT_EQ(r.err, std::string(c.message) +
                         (c.message[1] == 'U' && c.message[2] == 'n' ? looked_in(bbs.dir) : ""));
    EXPECT_EQ(r.out, START);
    EXPECT_EQ(snapshot(bbs.dir.path()), left);
  }
}

TEST(Program, MissingUsersFileCreatesNoFile) {
  ScratchDir dir;
  RunOutput r = run_program(dir.path(), {"Ram3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nUnable to open USERS.BBS: " + NO_SUCH_FILE + "\n" + looked_in(dir));
  EXPECT_TRUE(dir.names().empty());
}

// On Windows, in a folder named with characters code page 437 lacks: the
// preview names the bulletins as Windows writes a path, and a message that
// names the folder, redirected under code page 437, shows each character
// 437 has as its byte and '?' for one it lacks, never the 437 characters of
// the name's UTF-8 bytes.
TEST(Program, AFolderOfAnyNameIsShownAsWindowsWritesIt) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: the console's code page and backslashes";
#else
  ScratchDir root;
  const fs::path dir = root.path() / fs::path(L"\u0141\u00f3d\u017a BBS");
  fs::create_directories(dir / "BULL");
  TestUser user;
  user.name = "Random User";
  user.last_call = "12-01-26";
  write_file(dir / "USERS.BBS", user_record(user));
  write_file(dir / "LASTREAD.BBS", random_bytes(400, 5));
  write_file(dir / "COMBINED.BBS", random_bytes(200, 6));
  write_file(dir / "CONFIG.BBS", config_file("BULL\\"));
  const RunOutput preview = run_program(dir, {"--dry-run", "Ram3"});
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_NE(preview.out.find("Bulletins: BULL\\talmer.asc and BULL\\talmer.ans\n"),
            std::string::npos)
      << preview.out;
  fs::remove(dir / "USERS.BBS");
  const RunOutput r = run_program(dir, {"Ram3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\\?\xa2\x64? BBS: nothing was changed.\n"), std::string::npos) << r.err;
#endif
}

TEST(Program, BulletinDirectoryFromConfigIsAPlainPrefix) {
  Bbs bbs(2);
  std::filesystem::create_directory(bbs.dir / "BULL");
  bbs.dir.put("CONFIG.BBS", config_file("BULL/"));
  RunOutput r = run_program(bbs.dir.path(), {"Ram3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(bbs.dir / "BULL" / "talmer.asc"));
  EXPECT_TRUE(std::filesystem::exists(bbs.dir / "BULL" / "talmer.ans"));

  Bbs missing(2);
  missing.dir.put("CONFIG.BBS", config_file("NOWHERE/"));
  const auto left = snapshot(missing.dir.path());
  r = run_program(missing.dir.path(), {"Ram3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "\nThe bulletin directory " + shown_path("NOWHERE/") + " cannot be written (" + NO_SUCH_FILE +
                "). Mend CONFIG.BBS's bulletin directory or the directory, then run again. Nothing "
            "was changed.\n");
  EXPECT_EQ(snapshot(missing.dir.path()), left);
}

// A MAINT.TMP would make every swap fail, so the run that finds one does
// nothing at all.
TEST(Program, LeftoverTempFileStopsTheRunBeforeItTouchesAFile) {
  Bbs bbs(3);
  bbs.dir.put("MAINT.TMP", "from an earlier run");
  const auto left = snapshot(bbs.dir.path());
  RunOutput r = run_program(bbs.dir.path(), {"Ram3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(snapshot(bbs.dir.path()), left);
  EXPECT_EQ(r.out, START);
  EXPECT_NE(r.err.find("MAINT.TMP is in the way"), std::string::npos) << r.err;
}

TEST(Program, ShortCompanionFileChangesNothing) {
  for (const char* which : {"LASTREAD.BBS", "COMBINED.BBS"}) {
    SCOPED_TRACE(which);
    Bbs bbs(4, which[0] == 'L' ? 3 : 4, which[0] == 'C' ? 2 : 4);
    RunOutput r = run_program(bbs.dir.path(), {"Ram3"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(bbs.bbs_unchanged());
    EXPECT_FALSE(bbs.dir.has("MAINT.TMP"));
    EXPECT_NE(r.err.find(which), std::string::npos) << r.err;
  }
}

// A backup name that is a link to a device is only a name: the run puts a
// file of its own there and never writes into the device.
TEST(Program, BackupThatLinksToADeviceIsReplacedNotWrittenThrough) {
  POSIX_ONLY("a symbolic link to /dev/full");
#ifndef _WIN32
  Bbs bbs(3);
  std::filesystem::create_symlink("/dev/full", bbs.dir / "USERS.BAK");
  RunOutput r = run_program(bbs.dir.path(), {"Ram3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bbs.dir.get("USERS.BAK"), bbs.before.at("USERS.BBS"));
  EXPECT_FALSE(std::filesystem::is_symlink(bbs.dir / "USERS.BAK"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
#endif
}

// On Windows a bulletin a caller reads through the BBS is held open, and
// cannot be replaced: the run sees it before its first rename and stops,
// nothing changed, naming the file.
TEST(Program, AHeldBulletinStopsTheRunBeforeTheSwap) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: a file held open can be renamed on POSIX";
#else
  Bbs bbs;
  ASSERT_EQ(run_program(bbs.dir.path(), {"Kil5"}).status, 0);
  std::map<std::string, std::string> after_first;
  for (const auto& entry : fs::directory_iterator(bbs.dir.path()))
    after_first[entry.path().filename().string()] = read_file(entry.path());
  // Held as a reader holds it: read access, no sharing of delete.
  HANDLE held = CreateFileW((bbs.dir.path() / "talmer.asc").wstring().c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const RunOutput r = run_program(bbs.dir.path(), {"Kil5"}, "2026-12-21");
  CloseHandle(held);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("talmer.asc cannot be replaced now"), std::string::npos) << r.err;
  std::map<std::string, std::string> now;
  for (const auto& entry : fs::directory_iterator(bbs.dir.path()))
    now[entry.path().filename().string()] = read_file(entry.path());
  EXPECT_TRUE(now == after_first);
#endif
}
