// A DOS guest at work: the BBS runs in an emulator whose drive C: is a
// directory of the host, and a program inside it writes the program's own
// files (MAINT.JNL with a check it computes itself, MAINT.UND, a stored
// version's VERSION.REC) to lead the next command, run as root, to the
// host's files. Every forged file is refused before anything is touched,
// and nothing outside the BBS directory and the bulletin directory is ever
// created, removed, renamed or changed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "driver/swap/swap_journal.h"
#include "e2e_support.h"
#include "testing/user_records.h"

using namespace e2e;

namespace {

constexpr int USERS = 12;

// A host with a DOS drive at c/, the BBS in c/BBS, its bulletins in
// c/BULL (CONFIG.BBS says C:\BULL\); beside them a sibling directory c2
// that shares the drive's prefix, and the host's own files in HOST.
struct Host {
  Host() {
    fs::create_directories(root / "c/BBS");
    fs::create_directories(root / "c/BULL");
    fs::create_directories(root / "c2/BULL");
    fs::create_directories(root / "HOST/SSHKEYS");
    root.put("HOST/important.conf", "the host's own configuration");
    root.put("HOST/talmer.asc", "the host's own bulletin");
    root.put("HOST/SSHKEYS/id", "a host key");
    root.put("c2/BULL/talmer.asc", "another drive's bulletin");
    root.put("c/BBS/USERS.BBS", callers_file(USERS));
    root.put("c/BBS/LASTREAD.BBS", random_bytes(USERS * 400, 5));
    root.put("c/BBS/COMBINED.BBS", random_bytes(USERS * 200, 6));
    root.put("c/BBS/CONFIG.BBS", config_file("C:\\BULL\\"));
  }

  fs::path bbs() const { return root / "c/BBS"; }
  std::string drive() const { return "C=" + (root / "c").string(); }
  std::string host(const std::string& name) const { return (root / "HOST" / name).string(); }

  RunOutput run(std::vector<std::string> words) const {
    words.push_back("--drive");
    words.push_back(drive());
    return run_program(bbs(), words);
  }

  ScratchDir root;
};

const std::vector<std::string> RUN = {"Kil5", "Log"};

// A journal the guest wrote: the program's own format, its check right.
std::string forged_journal(const std::function<void(SwapJournal&)>& forge) {
  SwapJournal j;
  j.command = "run";
  j.made_by = "run";
  forge(j);
  return format_journal(j);
}

JournalStep step(JournalStep::Kind kind, JournalStep::Phase phase, std::string from,
                 std::string to) {
  return JournalStep{kind, phase, std::move(from), std::move(to)};
}

using Kind = JournalStep::Kind;
using Phase = JournalStep::Phase;

}  // namespace

namespace {

// A journal a guest forged: what it aims at, and the lines it writes.
struct ForgedJournal {
  const char* what;
  std::function<void(SwapJournal&, const Host&)> forge;
};

std::vector<ForgedJournal> forged_journals() {
  return {
      {"a host file by '..' into a bulletin's place",
       [](SwapJournal& j, const Host&) {
         j.steps.push_back(step(Kind::rename, Phase::last, "../../HOST/important.conf",
                                "talmer.asc"));
       }},
      {"a host file pulled in by its absolute path",
       [](SwapJournal& j, const Host& h) {
         j.steps.push_back(step(Kind::rename, Phase::first, h.host("important.conf"), "SHADOW.TXT"));
       }},
      {"a host directory pulled in",
       [](SwapJournal& j, const Host& h) {
         j.steps.push_back(step(Kind::rename, Phase::first, h.host("SSHKEYS"), "SSHKEYS"));
       }},
      {"a guest file planted on the host",
       [](SwapJournal& j, const Host& h) {
         j.steps.push_back(step(Kind::rename, Phase::first, "EVIL.BAT", h.host("planted")));
       }},
      {"a host file overwritten with guest bytes",
       [](SwapJournal& j, const Host& h) {
         j.steps.push_back(step(Kind::replace, Phase::first, "EVIL2.BAT", h.host("important.conf")));
       }},
      {"a host file removed",
       [](SwapJournal& j, const Host&) {
         j.steps.push_back(step(Kind::remove, Phase::last, "../../HOST/important.conf", ""));
       }},
      {"a bulletin's name in a directory reached through a link",
       [](SwapJournal& j, const Host&) {
         j.steps.push_back(step(Kind::remove, Phase::last, "LINKED/talmer.asc", ""));
       }},
      {"a bulletin's name in the sibling directory sharing the drive's prefix",
       [](SwapJournal& j, const Host& h) {
         j.steps.push_back(step(Kind::remove, Phase::last,
                                (h.root / "c2/BULL/talmer.asc").string(), ""));
       }},
      {"a bulletin's name in the BBS directory, where the bulletins do not go",
       [](SwapJournal& j, const Host&) {
         j.steps.push_back(step(Kind::remove, Phase::last, "talmer.asc", ""));
       }},
      {"a version under a host path",
       [](SwapJournal& j, const Host& h) {
         j.versions.push_back({0, false, h.host("important.conf"), "USERS.BBS",
                               {28, 0x1234, ChecksumKind::xxh3}});
       }},
      {"a name line naming a host file",
       [](SwapJournal& j, const Host& h) { j.names.push_back(h.host("important.conf")); }},
      {"a may-replace line naming a host file",
       [](SwapJournal& j, const Host&) { j.may_replace.push_back("../../HOST/important.conf"); }},
  };
}

}  // namespace

// Each forged journal, on a directory after one run, before --go-back
// --quiet (the start hook) and, on a fresh copy, --finish-swap: exit 1, a
// message naming MAINT.JNL and its line, and the whole tree as it was.
TEST(Guest, AForgedJournalTouchesNothingAnywhere) {
  for (const ForgedJournal& c : forged_journals()) {
    SCOPED_TRACE(c.what);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--go-back", "--quiet"},
          std::vector<std::string>{"--finish-swap"}}) {
      SCOPED_TRACE(words[0]);
      Host h;
      ASSERT_EQ(h.run(RUN).status, 0);
      h.root.put("c/BBS/EVIL.BAT", "guest bytes");
      h.root.put("c/BBS/EVIL2.BAT", "guest bytes");
      fs::create_directory_symlink(h.root / "HOST", h.bbs() / "LINKED");
      h.root.put("c/BBS/MAINT.JNL", forged_journal([&](SwapJournal& j) { c.forge(j, h); }));
      const auto had = snapshot(h.root.path());
      const RunOutput r = h.run(words);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("MAINT.JNL"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("line 4"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Nothing was changed"), std::string::npos) << r.err;
      EXPECT_TRUE(snapshot(h.root.path()) == had) << "files changed";
      // The run stops at it as well.
      const RunOutput next = h.run(RUN);
      EXPECT_EQ(next.status, 1) << next.err;
      EXPECT_TRUE(snapshot(h.root.path()) == had) << "files changed by the run";
      // The start hook without --drive cannot tell the bulletin directory:
      // a bulletin's path it cannot place it leaves alone (and heals the
      // rest); any other it refuses. Outside the BBS directory nothing moves.
      const auto outside = snapshot(h.root / "HOST");
      const auto sibling = snapshot(h.root / "c2");
      const auto bulletins = snapshot(h.root / "c/BULL");
      const RunOutput hook = run_program(h.bbs(), {"--go-back", "--quiet"});
      EXPECT_TRUE(hook.status == 1 || (hook.status == 0 && hook.err.find("--drive") !=
                                                                std::string::npos))
          << hook.status << hook.err;
      EXPECT_TRUE(snapshot(h.root / "HOST") == outside);
      EXPECT_TRUE(snapshot(h.root / "c2") == sibling);
      EXPECT_TRUE(snapshot(h.root / "c/BULL") == bulletins);
    }
  }
}

// The journal of a real run names the bulletin directory by its drive's
// path; the same directory is found again by --drive, and its cut heals.
TEST(Guest, AJournalOfTheBulletinDirectoryByItsDrivesPathHeals) {
  Host h;
  ASSERT_EQ(h.run(RUN).status, 0);
  const std::string bull = (h.root / "c/BULL").string();
  h.root.put("c/BULL/talmer.as$", "the new bulletin");
  h.root.put("c/BBS/MAINT.JNL", forged_journal([&](SwapJournal& j) {
    j.steps.push_back(step(Kind::replace, Phase::last, bull + "/talmer.as$", bull + "/talmer.asc"));
  }));
  const auto host_had = snapshot(h.root / "HOST");
  const RunOutput r = h.run({"--finish-swap"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(h.root.get("c/BULL/talmer.asc"), "the new bulletin");
  EXPECT_FALSE(h.root.has("c/BBS/MAINT.JNL"));
  EXPECT_TRUE(snapshot(h.root / "HOST") == host_had);
}

// The .BBS files and CONFIG.BBS are read only as the files they are: a
// link under one of their names stops the run before anything is touched,
// naming the link.
TEST(Guest, ABbsFileThatIsALinkStopsTheRun) {
  for (const char* name : {"USERS.BBS", "LASTREAD.BBS", "CONFIG.BBS"}) {
    SCOPED_TRACE(name);
    Host h;
    const std::string bytes = h.root.get(std::string("c/BBS/") + name);
    h.root.put(std::string("HOST/") + name, bytes);
    fs::remove(h.bbs() / name);
    fs::create_symlink(h.root / "HOST" / name, h.bbs() / name);
    const auto had = snapshot(h.root.path());
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"Kil5", "--drop-surplus", "Log"},
          std::vector<std::string>{"--dry-run", "Kil5"}}) {
      const RunOutput r = h.run(words);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(std::string(name) + " is a symbolic link"), std::string::npos) << r.err;
      EXPECT_TRUE(snapshot(h.root.path()) == had) << "files changed";
    }
  }
}

// CONFIG.BBS's C:\BULL\ a link to the sibling directory c2/BULL, whose
// path begins with the drive's: it is off the drive, and the run stops.
TEST(Guest, ABulletinDirectoryLinkedToASiblingOfTheDriveIsRefused) {
  Host h;
  fs::remove(h.root / "c/BULL");
  fs::create_directory_symlink(h.root / "c2/BULL", h.root / "c/BULL");
  const auto had = snapshot(h.root.path());
  const RunOutput r = h.run(RUN);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("outside " + fs::canonical(h.root / "c").string()), std::string::npos)
      << r.err;
  EXPECT_TRUE(snapshot(h.root.path()) == had) << "files changed";
}

namespace {

std::vector<std::string> store_folders(const fs::path& store) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(store))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// `record` with its sequence line saying `sequence`.
std::string with_sequence(const std::string& record, const std::string& sequence) {
  const std::size_t at = record.find("sequence ");
  const std::size_t end = record.find("\r\n", at);
  return record.substr(0, at) + "sequence " + sequence + record.substr(end);
}

}  // namespace

// Forged versions in MAINT.OLD: listed as damaged; the next runs number,
// keep and prune their own versions as if they were not there; --restore,
// even with --force, never puts one back (nor reads through its link), and
// puts back each version of the runs' own.
TEST(Guest, AForgedVersionInTheStoreCountsForNothing) {
  Host h;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(h.run(RUN).status, 0);
  const fs::path store = h.bbs() / "MAINT.OLD";
  const std::vector<std::string> genuine = store_folders(store);
  ASSERT_EQ(genuine.size(), 2u);
  const std::string day = genuine[0].substr(0, 8);
  const std::string record = read_file(store / genuine[1] / "VERSION.REC");
  h.root.put("HOST/secret", std::string(158, 's'));
  ::chmod((h.root / "HOST/secret").c_str(), 0600);
  // Row 3: the greatest sequence a record can hold.
  fs::copy(store / genuine[1], store / (day + ".807"), fs::copy_options::recursive);
  write_file(store / (day + ".807") / "VERSION.REC", with_sequence(record, "9223372036854775807"));
  // Row 4: a stored file a link to a root-only file.
  fs::copy(store / genuine[1], store / (day + ".900"), fs::copy_options::recursive);
  write_file(store / (day + ".900") / "VERSION.REC", with_sequence(record, "900"));
  fs::remove(store / (day + ".900") / "USERS.BAK");
  fs::create_symlink(h.root / "HOST/secret", store / (day + ".900") / "USERS.BAK");
  // A version folder that is a link.
  fs::create_directory_symlink(store / genuine[0], store / (day + ".901"));
  const std::vector<std::string> forged = {day + ".807", day + ".900", day + ".901"};

  const RunOutput listed = h.run({"--backups"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  for (const std::string& folder : forged)
    EXPECT_NE(listed.out.find(folder + " cannot be put back: "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("is damaged"), std::string::npos) << listed.out;

  for (const std::string& folder : forged) {
    SCOPED_TRACE(folder);
    const auto had = snapshot(h.root.path());
    const RunOutput r = h.run({"--restore", folder, "--force"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot be put back"), std::string::npos) << r.err;
    EXPECT_TRUE(snapshot(h.root.path()) == had) << "files changed";
  }
  // Three runs keeping two: the runs' own versions 003 to 005 come, 001 to
  // 003 go, and the forged ones stay for the sysop.
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> words = RUN;
    words.insert(words.end(), {"--keep", "2"});
    const RunOutput r = h.run(words);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::vector<std::string> expected = forged;
  expected.push_back(day + ".004");
  expected.push_back(day + ".005");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(store_folders(store), expected);
  for (const char* folder : {".004", ".005"}) {
    const RunOutput r = h.run({"--restore", day + folder});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  for (const auto& entry : fs::recursive_directory_iterator(h.bbs())) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      EXPECT_EQ(read_file(entry.path()).find(std::string(158, 's')), std::string::npos)
          << entry.path();
    }
  }
}

// A MAINT.UND whose host clock no host can show: --undo refuses it as
// damaged and touches nothing; a run says so, makes no clock check of it,
// and goes on (writing its own record).
TEST(Guest, AForgedUndoRecordIsRefusedAsDamaged) {
  Host h;
  ASSERT_EQ(h.run(RUN).status, 0);
  std::string record = h.root.get("c/BBS/MAINT.UND");
  const std::size_t at = record.find("host-clock ") + 11;
  record.replace(at, 19, "9999-12-31T23:59:59");
  h.root.put("c/BBS/MAINT.UND", record);
  const auto had = snapshot(h.root.path());
  const RunOutput undo = h.run({"--undo"});
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_NE(undo.err.find("MAINT.UND is damaged"), std::string::npos) << undo.err;
  EXPECT_TRUE(snapshot(h.root.path()) == had) << "files changed";
  const RunOutput run = h.run(RUN);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("refused as damaged"), std::string::npos) << run.err;
  EXPECT_EQ(h.root.get("c/BBS/MAINT.UND").find("9999"), std::string::npos);
}

// The sysop's own link on the way to the drive (the host's side, not the
// guest's): the bulletin directory is taken by its real path, once, and
// the run goes through no link after that.
TEST(Guest, TheSysopsLinkToTheDriveIsTakenOutOnce) {
  Host h;
  fs::create_directory_symlink(h.root / "c", h.root / "linked-c");
  const RunOutput r =
      run_program(h.bbs(), {"Kil5", "--drive", "C=" + (h.root / "linked-c").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(h.root / "c/BULL/talmer.asc")));
  EXPECT_FALSE(fs::exists(h.root / "c/BULL/talmer.as$"));
}

// A repair reads CONFIG.BBS for the bulletin directory as a run does: a
// link under its name stops it too, before anything is touched.
TEST(Guest, ARepairStopsAtAConfigThatIsALink) {
  Host h;
  ASSERT_EQ(h.run(RUN).status, 0);
  h.root.put("c/BBS/MAINT.JNL", forged_journal([](SwapJournal&) {}));
  h.root.put("HOST/CONFIG.BBS", h.root.get("c/BBS/CONFIG.BBS"));
  fs::remove(h.bbs() / "CONFIG.BBS");
  fs::create_symlink(h.root / "HOST/CONFIG.BBS", h.bbs() / "CONFIG.BBS");
  const auto had = snapshot(h.root.path());
  const RunOutput r = h.run({"--go-back", "--quiet"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("CONFIG.BBS is a symbolic link"), std::string::npos) << r.err;
  EXPECT_TRUE(snapshot(h.root.path()) == had) << "files changed";
}
