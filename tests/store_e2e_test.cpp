// The store of earlier versions and the guards, on the real program: a
// mistaken Del3 let through with --max-drop 100 and then the nightly run,
// and the 2,000-user version put back byte for byte and taken back again;
// ten runs keeping three; a far date stopped by the guard with nothing
// changed; a clock that went back; a damaged version refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace e2e;

namespace {

const std::vector<std::string> WORDS = {"Ram3",   "Llow10", "Lnor20", "Lvip50", "FnorD4",
                                        "FlowC5", "Del30",  "Kil5",   "FvipD1", "Log"};
const char* const BBS_FILES[] = {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"};

fs::path generator() { return fs::path(TALMERUNE_BINARY).parent_path() / "talmerune-userbase"; }

bool make_base(const ScratchDir& dir, int users) {
  const std::string command = generator().string() + " --users " + std::to_string(users) +
                              " --seed 7 --today 12-20-26 " + dir.path().string() + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

std::vector<std::string> with(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

std::vector<std::string> del3() {
  std::vector<std::string> words = WORDS;
  std::replace(words.begin(), words.end(), std::string("Del30"), std::string("Del3"));
  return words;
}

// The version names --backups shows, in its order.
std::vector<std::string> listed(const std::string& out) {
  std::vector<std::string> names;
  static const std::regex line("^(\\d{8}\\.\\d{3}) ");
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string text = out.substr(start, end - start);
    std::smatch m;
    if (std::regex_search(text, m, line)) names.push_back(m[1]);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

// Every file under `root` with its bytes: what "nothing changed" promises
// (a stopped run may have made and removed drafts of its own).
std::map<std::string, std::string> files_of(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    files[fs::relative(entry.path(), root).string()] =
        entry.is_regular_file() ? read_file(entry.path()) : std::string("<directory>");
  return files;
}

// The names that differ between two listings, for a failure's message.
std::string differing(const std::map<std::string, std::string>& a,
                      const std::map<std::string, std::string>& b) {
  std::string text;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) text += name + " ";
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) text += name + " ";
  return text;
}

// Sets or clears the immutable flag of `path` (chattr +i: root, on a file
// system that has it). False when it cannot.
bool set_immutable(const fs::path& path, bool on) {
#ifdef __linux__
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
#else
  (void)path;
  (void)on;
  return false;
#endif
}

class StoreProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(generator())) GTEST_SKIP() << "build talmerune-userbase first";
  }
  ScratchDir dir;
};

}  // namespace

TEST_F(StoreProgram, AMistakenRunIsPutBackByteForByteAndTheRestoreTakenBack) {
  ASSERT_TRUE(make_base(dir, 2000));
  std::string original[3];
  for (int i = 0; i < 3; ++i) original[i] = dir.get(BBS_FILES[i]);

  // Del3 drops most: the guard stops it, nothing changed.
  const auto before = files_of(dir.path());
  RunOutput r = run_program(dir.path(), del3());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("of 2,000 users"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--max-drop 100"), std::string::npos);
  EXPECT_TRUE(files_of(dir.path()) == before) << differing(files_of(dir.path()), before);

  r = run_program(dir.path(), with(del3(), {"--max-drop", "100"}));
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_program(dir.path(), WORDS, "2026-12-21");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(dir.get("USERS.BBS").size(), original[0].size());
  EXPECT_NE(dir.get("USERS.BAK").size(), original[0].size());  // the nightly run's backup

  r = run_program(dir.path(), {"--backups"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> names = listed(r.out);
  ASSERT_EQ(names.size(), 1u) << r.out;
  EXPECT_NE(r.out.find(names[0] + " "), std::string::npos);
  const std::string row = r.out.substr(r.out.find(names[0]));
  EXPECT_NE(row.find("2,000"), std::string::npos) << r.out;
  EXPECT_NE(row.find("match their record"), std::string::npos) << r.out;

  std::string now[3];
  for (int i = 0; i < 3; ++i) now[i] = dir.get(BBS_FILES[i]);
  r = run_program(dir.path(), {"--restore", names[0], "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2,000 users"), std::string::npos) << r.out;
  EXPECT_EQ(dir.get("USERS.BBS"), now[0]);

  r = run_program(dir.path(), {"--restore", names[0]});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(dir.get(BBS_FILES[i]) == original[i]) << BBS_FILES[i];
  EXPECT_FALSE(dir.has("MAINT.JNL"));

  r = run_program(dir.path(), {"--undo"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(dir.get(BBS_FILES[i]) == now[i]) << BBS_FILES[i];
}

TEST_F(StoreProgram, TenRunsKeepingThreeLeaveTheNewestThreeEachWhole) {
  ASSERT_TRUE(make_base(dir, 50));
  for (int night = 1; night <= 10; ++night) {
    const std::string date = "2026-12-" + std::to_string(10 + night);
    const RunOutput r = run_program(dir.path(), with(WORDS, {"--keep", "3"}), date.c_str());
    ASSERT_EQ(r.status, 0) << night << r.err;
  }
  const RunOutput r = run_program(dir.path(), {"--backups"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> names = listed(r.out);
  ASSERT_EQ(names.size(), 3u) << r.out;
  // The first night had no backup to store: nine stored, 7 to 9 kept.
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(names[i].substr(9), "00" + std::to_string(9 - i)) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'),
            2 + 1 + 3);  // heading, BAK, three versions
  EXPECT_EQ(r.out.find("DO NOT"), std::string::npos) << r.out;
  // Every name in the store as DOS sees it: 8.3, capitals and digits.
  static const std::regex dos("^[A-Z0-9]{1,8}(\\.[A-Z0-9]{1,3})?$");
  for (const auto& entry : fs::recursive_directory_iterator(dir / "MAINT.OLD"))
    EXPECT_TRUE(std::regex_match(entry.path().filename().string(), dos)) << entry.path();
}

TEST_F(StoreProgram, AFarDateStopsTwentyThousandUsersWithNothingChanged) {
  ASSERT_TRUE(make_base(dir, 20000));
  const auto before = files_of(dir.path());
  const RunOutput r = run_program(dir.path(), WORDS, "2099-01-01");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("of 20,000 users"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("for their level"), std::string::npos);
  EXPECT_NE(r.err.find("for not calling"), std::string::npos);
  EXPECT_TRUE(files_of(dir.path()) == before) << differing(files_of(dir.path()), before);
}

// A host clock behind the one MAINT.UND recorded stops the next run (the
// program's own host clock cannot be set back here, so the record is
// dated ahead of it).
TEST_F(StoreProgram, AHostClockBehindTheLastCommandStopsTheRunUnlessForced) {
  ASSERT_TRUE(make_base(dir, 50));
  ASSERT_EQ(run_program(dir.path(), WORDS).status, 0);
  std::string record = dir.get("MAINT.UND");
  const std::size_t at = record.find("host-clock ");
  ASSERT_NE(at, std::string::npos) << record;
  record.replace(at + 11, 19, "2098-06-01T04:30:00");
  dir.put("MAINT.UND", record);
  const auto before = files_of(dir.path());
  RunOutput r = run_program(dir.path(), WORDS);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("earlier than 2098-06-01 04:30:00"), std::string::npos) << r.err;
  EXPECT_TRUE(files_of(dir.path()) == before) << differing(files_of(dir.path()), before);
  r = run_program(dir.path(), with(WORDS, {"--force"}));
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(StoreProgram, ADamagedVersionIsRefusedUnlessForced) {
  ASSERT_TRUE(make_base(dir, 50));
  ASSERT_EQ(run_program(dir.path(), WORDS).status, 0);
  ASSERT_EQ(run_program(dir.path(), WORDS, "2026-12-21").status, 0);
  const std::vector<std::string> names = listed(run_program(dir.path(), {"--backups"}).out);
  ASSERT_EQ(names.size(), 1u);
  const fs::path stored = dir / "MAINT.OLD" / names[0] / "LASTREAD.BAK";
  std::string bytes = read_file(stored);
  bytes[10] ^= 1;
  write_file(stored, bytes);
  EXPECT_NE(run_program(dir.path(), {"--backups"}).out.find("DO NOT match"), std::string::npos);
  const auto before = files_of(dir.path());
  RunOutput r = run_program(dir.path(), {"--restore", names[0]});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("LASTREAD.BAK holds"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--force"), std::string::npos);
  EXPECT_TRUE(files_of(dir.path()) == before) << differing(files_of(dir.path()), before);
  r = run_program(dir.path(), {"--restore", names[0], "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.get("LASTREAD.BBS"), bytes);
}

// An immutable USERS.BBS over an earlier run's backups: the swap fails at
// its first rename of a BBS file, everything is taken back (the backups out
// of the store again, its new folder gone), exit 255, and no word says a
// backup is gone; under --keep 0, where the swap had removed the backups as
// names, it says that they are.
TEST_F(StoreProgram, AnImmutableUsersBbsIsTakenBackAndABackupSaidGoneOnlyWhenItIs) {
  POSIX_ONLY("the immutable flag of Linux");
  ASSERT_TRUE(make_base(dir, 50));
  ASSERT_EQ(run_program(dir.path(), WORDS).status, 0);
  ASSERT_EQ(run_program(dir.path(), WORDS, "2026-12-21").status, 0);
  for (const bool keep_none : {false, true}) {
    SCOPED_TRACE(keep_none ? "--keep 0" : "the backups stored");
    const auto before = files_of(dir.path());
    if (!set_immutable(dir / "USERS.BBS", true))
      GTEST_SKIP() << "the immutable flag cannot be set here (not root, or no such flag)";
    const RunOutput r =
        run_program(dir.path(), keep_none ? with(WORDS, {"--keep", "0"}) : WORDS, "2026-12-22");
    ASSERT_TRUE(set_immutable(dir / "USERS.BBS", false));
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_NE(r.err.find("\nUnable to rename USERS.BBS to USERS.BAK: Operation not permitted."),
              std::string::npos)
        << r.err;
    auto after = files_of(dir.path());
    if (!keep_none) {
      EXPECT_EQ(r.err.find("gone"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("are as they were before the run, and so are their backups."),
                std::string::npos)
          << r.err;
      EXPECT_TRUE(after == before) << differing(after, before);
      continue;
    }
    EXPECT_NE(r.err.find("are as they were before the run; the backups USERS.BAK, LASTREAD.BAK "
                         "and COMBINED.BAK, which it had removed as names, are gone."),
              std::string::npos)
        << r.err;
    auto expected = before;
    for (const char* bak : {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"}) expected.erase(bak);
    EXPECT_TRUE(after == expected) << differing(after, expected);
  }
}

namespace {

// The host's local time now, as --backups shows a time: "2027-01-01 03:15".
std::string host_minute() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

// The .BAK files became the backup when the host's clock said so: a run
// under --now of another date is listed at the host's time, the date it
// ran as only in the "set aside by" words.
TEST_F(StoreProgram, TheBackupsAreListedAtTheHostsTimeNotTheRunsDate) {
  ASSERT_TRUE(make_base(dir, 20));
  const std::string before = host_minute();
  ASSERT_EQ(run_program(dir.path(), WORDS, "2026-12-20").status, 0);
  const std::string after = host_minute();
  const RunOutput r = run_program(dir.path(), {"--backups"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t at = r.out.find("\nBAK ");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string row = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
  const std::string stored = row.substr(0, row.find("run of"));
  EXPECT_TRUE(stored.find(before) != std::string::npos || stored.find(after) != std::string::npos)
      << row << " (the host's clock said " << before << ")";
  EXPECT_EQ(stored.find("2026-12-20"), std::string::npos) << row;
  EXPECT_NE(row.find("run of 2026-12-20"), std::string::npos) << row;
}

// A BBS on drive C: whose CONFIG.BBS names C:\BBS\BULL\: the restore and its
// preview make the same checks (the preview cannot promise what the
// restore then refuses), a --drive that maps the BBS's folder is named as
// the cause, and the restore keeps the reports of the latest run.
TEST_F(StoreProgram, ARestoreAndItsPreviewCheckAlikeAndTheLiveReportsStay) {
  const fs::path bbs = dir / "BBS";
  fs::create_directories(bbs / "BULL");
  const std::string command = generator().string() + " --users 50 --seed 7 --today 12-20-26 " +
                              bbs.string() + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  write_file(bbs / "CONFIG.BBS", config_file("C:\\BBS\\BULL\\"));
  const std::string drive = "--drive=C=" + dir.path().string();
  ASSERT_EQ(run_program(bbs, with(WORDS, {drive})).status, 0);
  ASSERT_EQ(run_program(bbs, with(del3(), {drive, "--max-drop", "100"}), "2026-12-21").status, 0);
  const std::vector<std::string> names = listed(run_program(bbs, {"--backups"}).out);
  ASSERT_EQ(names.size(), 1u);
  const auto live = files_of(bbs);

  // Without --drive, and with a --drive that names the BBS's folder: the
  // preview stops where the restore stops, saying the same, once.
  const std::string folder = "--drive=C=" + bbs.string();
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--restore", names[0]},
        std::vector<std::string>{"--restore", names[0], folder}}) {
    SCOPED_TRACE(words.back());
    const RunOutput preview = run_program(bbs, with(words, {"--dry-run"}));
    const RunOutput restore = run_program(bbs, words);
    EXPECT_EQ(preview.status, 1);
    EXPECT_EQ(restore.status, 1);
    EXPECT_EQ(preview.err, restore.err);
    EXPECT_EQ(preview.out, "");
    const std::string& err = restore.err;
    EXPECT_EQ(err.find("Nothing was changed."), err.rfind("Nothing was changed.")) << err;
    EXPECT_NE(err.find("Nothing was changed."), std::string::npos) << err;
    if (words.back() == folder) {
      EXPECT_NE(err.find("The bulletin directory " + bbs.string() + "/BBS/BULL/ cannot be "
                         "written"), std::string::npos) << err;
      EXPECT_NE(err.find("--drive C=" + bbs.string() + " makes " + bbs.string() +
                         " that drive's root"), std::string::npos) << err;
      EXPECT_NE(err.find("Likely --drive C=" + dir.path().string() + "."), std::string::npos)
          << err;
    } else {
      EXPECT_NE(err.find("add --drive C=DIR"), std::string::npos) << err;
    }
    EXPECT_TRUE(files_of(bbs) == live) << differing(files_of(bbs), live);
  }

  const RunOutput preview = run_program(bbs, {"--restore", names[0], "--dry-run", drive});
  EXPECT_EQ(preview.status, 0) << preview.err;
  const RunOutput r = run_program(bbs, {"--restore", names[0], drive});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string stays =
      "The bulletins and RATIO.LOG stay as the latest run wrote them; the next run writes them "
      "anew. The copies of that version's stay in MAINT.OLD/" + names[0] + " to be read.\n";
  EXPECT_NE(preview.out.find(stays), std::string::npos) << preview.out;
  EXPECT_NE(r.out.find(stays), std::string::npos) << r.out;
  // The users of the version are back; the bulletins and the log are the
  // latest run's still, and the store keeps its copies of the version's.
  EXPECT_EQ(read_file(bbs / "USERS.BBS"), read_file(bbs / "MAINT.OLD" / names[0] / "USERS.BAK"))
      << "not restored";
  for (const char* report : {"BULL/talmer.asc", "BULL/talmer.ans", "RATIO.LOG"})
    EXPECT_TRUE(read_file(bbs / report) == live.at(fs::path(report).string())) << report;
  EXPECT_TRUE(fs::exists(bbs / "MAINT.OLD" / names[0] / "TALMER.ASC"));

  // The listing keeps its columns apart after the restore's longer entry.
  const std::string listing = run_program(bbs, {"--backups"}).out;
  const std::string bak = listing.substr(listing.find("\nBAK ") + 1);
  EXPECT_EQ(bak.substr(0, bak.find('\n')),
            "BAK          " + bak.substr(13, 17) + "        5  restore of 2026-12-20 12:00  "
            "match MAINT.UND")
      << listing;
}
