// The repair words' refusals and the failures outside the user files' own
// renames, as one table: for each situation and word, the exit status,
// whether the journal stays, where the BBS's files are, and which other
// files stand or are gone.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "driver/store/version_store.h"
#include "testing/host_form.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

constexpr int USERS = 40;

const std::vector<std::string> GO_BACK = {"talmerune", "--go-back"};
const std::vector<std::string> FINISH = {"talmerune", "--finish-swap"};
const std::vector<std::string> KEEP_0 = [] {
  std::vector<std::string> words = FULL_RUN;
  words.insert(words.end(), {"--keep", "0"});
  return words;
}();

using Put = std::function<void(FakePlatform&)>;

// Last night's run went through: its backups wait under the .BAK names,
// vouched for by MAINT.UND, so tonight's run stores them. Callers signed
// up since, some of whom tonight's run drops.
void after_a_run(FakePlatform& fake) {
  add_sample_bbs(fake, USERS);
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  std::string users = fake.contents("USERS.BBS");
  for (int i = USERS; i < USERS + 20; ++i) users += user_record(sample_user(i), 2000u + i);
  fake.add_file("USERS.BBS", users);
  fake.add_file("LASTREAD.BBS", fake.contents("LASTREAD.BBS") + random_bytes(20 * 400, 3));
  fake.add_file("COMBINED.BBS", fake.contents("COMBINED.BBS") + random_bytes(20 * 200, 4));
  fake.fake_console() = FakeConsole{};
}

// Backups under the .BAK names with the very bytes tonight's run writes
// (the sysop put the rewritten files back by hand, say), and no MAINT.UND.
void backups_of_tonights_bytes(FakePlatform& fake) {
  FakePlatform clean;
  add_sample_bbs(clean, USERS);
  ASSERT_EQ(run_maintenance(clean, KEEP_0), EXIT_DONE);
  add_sample_bbs(fake, USERS);
  for (int i = 0; i < 3; ++i) fake.add_file(BAK_FILES[i], clean.contents(BBS_FILES[i]));
}

// The number of the first call of `words` on the BBS `put` makes for which
// `is` holds, counted from the command's own first call.
long first_call(const Put& put, const std::vector<std::string>& words,
                const std::function<bool(const std::string&)>& is) {
  FakePlatform fake;
  put(fake);
  // Counted from the log: a call a cut stopped counts, but is not logged.
  const std::size_t start = fake.call_log().size();
  (void)run_maintenance(fake, words);
  for (std::size_t i = start; i < fake.call_log().size(); ++i)
    if (is(fake.call_log()[i])) return static_cast<long>(i - start) + 1;
  ADD_FAILURE() << "no such call";
  return 0;
}

long call_named(const Put& put, const std::vector<std::string>& words, const std::string& name) {
  return first_call(put, words, [&](const std::string& call) { return call == name; });
}

// The number of the last call `name` before the journal goes.
long last_before_the_end(const Put& put, const std::vector<std::string>& words,
                         const std::string& name) {
  FakePlatform fake;
  put(fake);
  const std::size_t start = fake.call_log().size();
  (void)run_maintenance(fake, words);
  long last = 0;
  for (std::size_t i = start; i < fake.call_log().size(); ++i) {
    if (fake.call_log()[i] == "remove MAINT.JNL") break;
    if (fake.call_log()[i] == name) last = static_cast<long>(i - start) + 1;
  }
  EXPECT_GT(last, 0) << "no call " << name;
  return last;
}

bool starts(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool ends(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The store's record step of a run, "rename MAINT.OLD/<folder>/VERSION.RE$
// MAINT.OLD/<folder>/VERSION.REC".
bool is_record_step(const std::string& call) {
  return starts(call, "rename MAINT.OLD/") && ends(call, "/VERSION.REC");
}

// `words` on the BBS `put` makes, stopped just before its first step after
// the journal is on the disk.
Put cut_after_journal(Put put, std::vector<std::string> words) {
  return [put, words](FakePlatform& fake) {
    const long journal = call_named(put, words, "replace MAINT.JN$ MAINT.JNL");
    put(fake);
    // The journal's rename, then the sync of "." that makes it durable.
    (void)cut(fake, words, journal + 2, false);
    ASSERT_TRUE(fake.exists("MAINT.JNL"));
  };
}

// `words` on the BBS `put` makes, stopped just before its call `name`.
Put cut_before(Put put, std::vector<std::string> words, std::string name) {
  return [put, words, name](FakePlatform& fake) {
    const long n = call_named(put, words, name);
    put(fake);
    (void)cut(fake, words, n, false);
    ASSERT_TRUE(fake.exists("MAINT.JNL"));
  };
}

// The BBS's three files as one whole version: 'B' the one before the
// command the row begins with, 'A' the one after it; and every file there
// was before it.
struct Versions {
  std::string before[3], after[3];
  std::map<std::string, std::string> base, made;  // every file before and after
};

std::optional<char> whole_version(const FakePlatform& fake, const Versions& v) {
  return test_bbs::whole_version(fake, v.before, v.after);
}

Versions versions_of(const Put& put, const std::vector<std::string>& words) {
  Versions v;
  FakePlatform fake;
  put(fake);
  v.base = snapshot(fake);
  for (int i = 0; i < 3; ++i) v.before[i] = fake.contents(BBS_FILES[i]);
  EXPECT_EQ(run_maintenance(fake, words), EXIT_DONE) << fake.fake_console().err;
  for (int i = 0; i < 3; ++i) v.after[i] = fake.contents(BBS_FILES[i]);
  v.made = snapshot(fake);
  return v;
}

// What a row does to a directory: `put`'s, then `name` removed.
Put without(Put put, std::string name) {
  return [put, name](FakePlatform& fake) {
    put(fake);
    std::string error;
    ASSERT_TRUE(fake.remove(name, &error));
  };
}

// `put`'s directory, the call `call` gives (counted from the next
// command's first) armed to fail.
Put failing(Put put, std::function<long()> call) {
  return [put, call](FakePlatform& fake) {
    const long n = call();
    put(fake);
    fake.fail_call(fake.calls() + n);
  };
}

const Put RUN_CUT = cut_after_journal(after_a_run, FULL_RUN);
const Put KEEP_0_CUT = cut_after_journal(backups_of_tonights_bytes, KEEP_0);
const Put CUT_BEFORE_REPORTS =
    cut_before(after_a_run, FULL_RUN, "replace BULL/talmer.as$ BULL/talmer.asc");

struct Case {
  const char* situation;
  Put base;                          // the BBS before the command
  std::vector<std::string> command;  // the command whose versions the row names
  Put make;                          // the directory as the word finds it, failures armed
  std::vector<std::string> word;     // what the sysop then runs
  int status;
  bool journal_stays;
  char files;                           // 'B', 'A', or 'U' unchanged from what the word found
  // "<folder>" in these stands for the store's folder of the command.
  std::vector<std::string> present;     // files that stand afterwards
  std::vector<std::string> absent;      // files that are gone
  std::string said;                     // on the error stream
  int next;                             // the status of the next night's run
  std::vector<std::string> made;        // files that hold what the command made
};

// The reports and the record a command puts in place.
const std::vector<std::string> REPORTS = {"BULL/talmer.asc", "BULL/talmer.ans", "RATIO.LOG",
                                          "MAINT.UND"};

const Case CASES[] = {
    // A version the word would put in place is gone: it refuses, and the
    // other word still heals.
    {"a run cut after its journal, USERS.BA$ deleted", after_a_run, FULL_RUN,
     without(RUN_CUT, "USERS.BA$"), FINISH, EXIT_FAILED, true, 'U', {}, {},
     "USERS.BBS as the run leaves it (47 records) is under none of the names the journal "
     "knows: it cannot be put back whole.\nNothing was changed.\n", EXIT_FAILED, {}},
    {"a run cut after its journal, USERS.BA$ deleted", after_a_run, FULL_RUN,
     without(RUN_CUT, "USERS.BA$"), GO_BACK, EXIT_DONE, false, 'B',
     {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK", "MAINT.UND"},
     {"BULL/talmer.as$", "BULL/talmer.an$", "RATIO.LO$", "MAINT.UN$"}, "", EXIT_DONE, {}},
    // Every draft's name is on the disk before the journal: after a power
    // cut there, finishing puts every report and the record in place.
    {"a run cut by a power failure after its journal", after_a_run, FULL_RUN,
     [](FakePlatform& fake) {
       RUN_CUT(fake);
       fake.power_cut();
     },
     FINISH, EXIT_DONE, false, 'A', {}, {"BULL/talmer.as$", "MAINT.UN$"}, "", EXIT_DONE, REPORTS},
    // The store's record step fails: told, passed over, the swap made;
    // the next start puts the record in place.
    {"a run whose record step fails", after_a_run, FULL_RUN,
     failing(after_a_run, [] { return first_call(after_a_run, FULL_RUN, is_record_step); }),
     FULL_RUN, EXIT_NOT_ROTATED, false, 'A',
     {"USERS.BAK", "<folder>/VERSION.RE$", "<folder>/USERS.BAK"},
     {"USERS.BA$", "MAINT.UN$", "<folder>/VERSION.REC"},
     "\nUnable to rename <folder>/VERSION.RE$ to <folder>/VERSION.REC: Input/output "
     "error.\nThe BBS's files are swapped",
     EXIT_DONE, REPORTS},
    // A directory sync before the journal fails: nothing is changed. One
    // after the steps: the swap may not survive a power cut, so the journal
    // stays to heal it.
    {"a run whose sync of the bulletin directory before its journal fails", after_a_run,
     FULL_RUN,
     failing(after_a_run, [] { return call_named(after_a_run, FULL_RUN, "sync directory BULL"); }),
     FULL_RUN, EXIT_FAILED, false, 'B', {}, {"USERS.BA$", "BULL/talmer.as$", "MAINT.UN$"},
     "\nUnable to write the new names in BULL to the disk: Input/output error.\nThe run stopped "
     "before anything was put in place: nothing was changed.",
     EXIT_DONE, {}},
    {"a run whose sync of the BBS directory after its steps fails", after_a_run, FULL_RUN,
     failing(after_a_run,
             [] { return last_before_the_end(after_a_run, FULL_RUN, "sync directory ."); }),
     FULL_RUN, EXIT_NOT_ROTATED, true, 'A', {}, {"USERS.BA$", "MAINT.UN$", "BULL/talmer.as$"},
     "\nUnable to write the new names in . to the disk: Input/output error", EXIT_FAILED,
     REPORTS},
    {"a run whose sync of the bulletin directory after its steps fails", after_a_run, FULL_RUN,
     failing(after_a_run,
             [] { return last_before_the_end(after_a_run, FULL_RUN, "sync directory BULL"); }),
     FULL_RUN, EXIT_NOT_ROTATED, true, 'A', {}, {"MAINT.UN$", "BULL/talmer.as$"},
     "\nUnable to write the new names in BULL to the disk: Input/output error", EXIT_FAILED,
     REPORTS},
    {"a --finish-swap whose sync of the BBS directory fails", after_a_run, FULL_RUN,
     failing(RUN_CUT, [] { return call_named(RUN_CUT, FINISH, "remove MAINT.JNL") - 1; }),
     FINISH, EXIT_NOT_ROTATED, true, 'A', {}, {"MAINT.UN$"},
     "\nUnable to write the new names in . to the disk: Input/output error", EXIT_FAILED,
     REPORTS},
    // --keep 0, and backups of the very bytes the run writes: each word
    // takes the run's own draft, never the old backup.
    {"a --keep 0 run cut after its journal, its drafts' bytes in the old backups",
     backups_of_tonights_bytes, KEEP_0, KEEP_0_CUT, GO_BACK, EXIT_DONE, false, 'B',
     {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"},
     {"BULL/talmer.as$", "MAINT.UN$", "MAINT.UND"}, "", EXIT_DONE, {}},
    {"a --keep 0 run cut after its journal, its drafts' bytes in the old backups",
     backups_of_tonights_bytes, KEEP_0, KEEP_0_CUT, FINISH, EXIT_DONE, false, 'A', {},
     {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$", "BULL/talmer.as$", "MAINT.UN$"}, "",
     EXIT_DONE, REPORTS},
    // A report's rename fails as --finish-swap puts it in place: told, the
    // rest in place, and the status says so.
    {"a --finish-swap whose bulletin rename fails", after_a_run, FULL_RUN,
     failing(CUT_BEFORE_REPORTS,
             [] {
               return call_named(CUT_BEFORE_REPORTS, FINISH,
                                 "replace BULL/talmer.as$ BULL/talmer.asc");
             }),
     FINISH, EXIT_NOT_ROTATED, false, 'A', {"BULL/talmer.asc"},
     {"BULL/talmer.an$", "RATIO.LO$", "MAINT.UN$"},
     "\nUnable to rename BULL/talmer.as$ to BULL/talmer.asc: Input/output error.", EXIT_DONE,
     {"BULL/talmer.ans", "RATIO.LOG", "MAINT.UND"}},
};

// `text` with "<folder>" put as the store's first folder in `fake`.
std::string with_folder(std::string text, const FakePlatform& fake) {
  std::string folder = "MAINT.OLD/<none>";
  for (const std::string& name : fake.file_names())
    if (starts(name, "MAINT.OLD/")) {
      folder = name.substr(0, name.find('/', 10));
      break;
    }
  for (std::size_t at; (at = text.find("<folder>")) != std::string::npos;)
    text.replace(at, 8, folder);
  return text;
}

// The word of a row on the directory it makes, and everything the row says
// of what follows.
void check_row(const Case& c) {
  const Versions v = versions_of(c.base, c.command);
  FakePlatform fake;
  c.make(fake);
  const auto found = snapshot(fake);
  fake.fake_console() = FakeConsole{};
  EXPECT_EQ(run_maintenance(fake, c.word), c.status) << fake.fake_console().err;
  const std::string& err = fake.fake_console().err;
  EXPECT_NE(err.find(host_form(with_folder(c.said, fake))), std::string::npos) << err;
  EXPECT_EQ(fake.exists("MAINT.JNL"), c.journal_stays);
  if (c.files == 'U') {
    EXPECT_TRUE(snapshot(fake) == found) << "files changed";
  } else {
    EXPECT_EQ(whole_version(fake, v), std::optional(c.files));
  }
  // Gone back, every file is as it was before the command; finished, the
  // backups are the BBS's files of before it.
  if (c.files == 'B') {
    for (const auto& [name, bytes] : v.base) EXPECT_TRUE(at(fake, name) == bytes) << name;
  }
  if (c.files == 'A') {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(at(fake, BAK_FILES[i]) == v.before[i]) << BAK_FILES[i];
  }
  for (const std::string& name : c.present)
    EXPECT_TRUE(fake.exists(with_folder(name, fake))) << with_folder(name, fake);
  for (const std::string& name : c.made)
    EXPECT_TRUE(at(fake, name) == in(v.made, name)) << name << " is not the command's";
  for (const std::string& name : c.absent)
    EXPECT_FALSE(fake.exists(with_folder(name, fake))) << with_folder(name, fake);
  EXPECT_FALSE(fake.exists(TEMP));
  EXPECT_TRUE(fake.violations().empty());
  fake.fake_console() = FakeConsole{};
  EXPECT_EQ(run_maintenance(fake, FULL_RUN), c.next) << fake.fake_console().err;
  if (c.next != EXIT_DONE) return;
  // Every folder of the store whole.
  std::string why;
  const auto listing = list_store(fake, &why);
  ASSERT_TRUE(listing) << why;
  for (const StoredVersion& damaged : listing->damaged)
    ADD_FAILURE() << damaged.folder << ": " << damaged.problem;
}

}  // namespace

TEST(SwapFaults, EachRefusalAndFailureEndsAsItsRowSays) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::string(c.situation) + ", then " +
                 (c.word == FULL_RUN ? std::string("the run") : c.word.back()));
    check_row(c);
  }
}
