// Tests that a replacement ends each way it can as it says: done, the part
// finished; not begun, the drafts removed and the part abandoned; taken back
// after a user step fails, the same, and a backup said to be gone only when
// a removal had taken it; a report not in place named, the rest kept.
#include "driver/swap/replacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbsdata/file_digest.h"
#include "driver/command_line/exit_status.h"
#include "testing/host_form.h"
#include "testing/fake_platform.h"

namespace {

// A part that removes the .BAK names first (as the store does when it
// keeps nothing), and counts how it was told to end.
class CountingPart : public ReplacementPart {
 public:
  void add_to(SwapJournal& journal) const override {
    for (const char* bak : {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"})
      journal.steps.push_back(
          {JournalStep::Kind::remove, JournalStep::Phase::first, bak, std::string()});
  }
  void abandon() override { ++abandoned; }
  bool finish() override {
    ++finished;
    return true;
  }
  int abandoned = 0;
  int finished = 0;
};

struct Directory {
  FakePlatform fake;
  BbsNames names = canonical_bbs_names();
  FileDigest before[3], after[3];

  // `backups`: how many of the .BAK files are there, from USERS.BAK on.
  explicit Directory(int backups) {
    const char* const bbs[] = {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"};
    const char* const draft[] = {"USERS.BA$", "LASTREAD.BA$", "COMBINED.BA$"};
    const char* const bak[] = {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"};
    for (int i = 0; i < 3; ++i) {
      fake.add_file(bbs[i], std::string(10 + i, 'b'));
      fake.add_file(draft[i], std::string(20 + i, 'd'));
      if (i < backups) fake.add_file(bak[i], std::string(30 + i, 'k'));
    }
    fake.add_directory("BULL");
    fake.add_file("BULL/talmer.as$", "new bulletin");
    fake.add_file("BULL/talmer.asc", "old bulletin");
    fake.add_file("MAINT.UN$", "record");
    std::string error;
    for (int i = 0; i < 3; ++i) {
      before[i] = *digest_of_file(fake, bbs[i], &error);
      after[i] = *digest_of_file(fake, draft[i], &error);
    }
  }

  Replacement replacement(CountingPart& part) {
    Replacement r(names, "run");
    r.add_part(part);
    for (std::size_t i = 0; i < 3; ++i) r.put_draft(i, before[i], after[i]);
    r.put_report("BULL/talmer.as$", "BULL/talmer.asc");
    r.put_undo_record();
    r.tell_when_done("done.\n");
    return r;
  }
};

// The number of the call named `name` in a clean replacement, counted from
// its start.
long clean_call(const std::string& name) {
  Directory d(3);
  CountingPart part;
  Replacement r = d.replacement(part);
  const long start = d.fake.calls();
  (void)apply_replacement(d.fake, r);
  const std::vector<std::string>& log = d.fake.call_log();
  for (std::size_t i = static_cast<std::size_t>(start); i < log.size(); ++i)
    if (log[i] == name) return static_cast<long>(i) + 1 - start;
  ADD_FAILURE() << "no call " << name;
  return 0;
}

}  // namespace

// The part's steps go first, then each user file's two renames, then the
// report and the record.
TEST(Replacement, ItsJournalListsThePartFirstThenTheUserFilesThenTheRest) {
  Directory d(3);
  CountingPart part;
  const std::vector<std::string> steps = d.replacement(part).step_texts();
  const std::vector<std::string> expected = {
      "remove USERS.BAK", "remove LASTREAD.BAK", "remove COMBINED.BAK",
      "rename USERS.BBS to USERS.BAK",      "rename USERS.BA$ to USERS.BBS",
      "rename LASTREAD.BBS to LASTREAD.BAK", "rename LASTREAD.BA$ to LASTREAD.BBS",
      "rename COMBINED.BBS to COMBINED.BAK", "rename COMBINED.BA$ to COMBINED.BBS",
      host_form("rename BULL/talmer.as$ to BULL/talmer.asc"), "rename MAINT.UN$ to MAINT.UND"};
  EXPECT_EQ(steps, expected);
}

TEST(Replacement, EachEndCleansUpAndSaysWhatHappened) {
  struct Case {
    const char* what;
    int backups;
    std::function<void(FakePlatform&)> fault;
    int status;
    bool replaced;
    int abandoned, finished;
    std::vector<const char*> said;  // on the error stream, in order
    std::vector<const char*> gone;  // drafts and the journal no longer there
  } cases[] = {
      {"done", 3, [](FakePlatform&) {}, EXIT_DONE, true, 0, 1, {}, {"MAINT.JNL", "USERS.BA$"}},
      {"not begun: a held file", 3,
       [](FakePlatform& f) { f.hold("LASTREAD.BBS", "held"); }, EXIT_FAILED, false, 1, 0,
       {"LASTREAD.BBS cannot be renamed now", "The run stopped before anything was put in place"},
       {"MAINT.JNL", "USERS.BA$", "BULL/talmer.as$", "MAINT.UN$"}},
      {"taken back, the backups removed", 3,
       [](FakePlatform& f) { f.fail_rename("COMBINED.BA$", "Permission denied"); },
       EXIT_NOT_ROTATED, false, 1, 0,
       {"Unable to rename COMBINED.BA$ to COMBINED.BBS: Permission denied.",
        "are as they were before the run; the backups USERS.BAK, LASTREAD.BAK and "
        "COMBINED.BAK, which it had removed as names, are gone.\n"},
       {"MAINT.JNL", "USERS.BA$", "BULL/talmer.as$", "MAINT.UN$", "MAINT.TMP"}},
      {"taken back, the one backup there removed", 1,
       [](FakePlatform& f) { f.fail_rename("USERS.BBS", "Operation not permitted"); },
       EXIT_NOT_ROTATED, false, 1, 0,
       {"Unable to rename USERS.BBS to USERS.BAK: Operation not permitted.",
        "the backup USERS.BAK, which it had removed as a name, is gone.\n"},
       {"MAINT.JNL", "USERS.BA$", "MAINT.UN$"}},
      {"taken back, no backup there to remove", 0,
       [](FakePlatform& f) { f.fail_rename("COMBINED.BA$", "Permission denied"); },
       EXIT_NOT_ROTATED, false, 1, 0, {"before the run, and so are their backups.\n"},
       {"MAINT.JNL", "USERS.BA$", "BULL/talmer.as$", "MAINT.UN$"}},
      {"a report not in place", 3,
       [](FakePlatform& f) {
         f.fail_call(f.calls() + clean_call("replace BULL/talmer.as$ BULL/talmer.asc"));
       },
       EXIT_NOT_ROTATED, true, 0, 1,
       {"Unable to rename BULL/talmer.as$ to BULL/talmer.asc: Input/output error.",
        "The BBS's files are swapped, but BULL/talmer.asc is not in place; a report not put in "
        "place stays as it was.\n"},
       {"MAINT.JNL", "BULL/talmer.as$"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Directory d(c.backups);
    c.fault(d.fake);
    CountingPart part;
    Replacement r = d.replacement(part);
    const ReplacementOutcome outcome = apply_replacement(d.fake, r);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.replaced, c.replaced);
    EXPECT_EQ(part.abandoned, c.abandoned);
    EXPECT_EQ(part.finished, c.finished);
    EXPECT_EQ(d.fake.fake_console().out, c.replaced ? "done.\n" : "");
    const std::string& err = d.fake.fake_console().err;
    std::size_t from = 0;
    for (const char* text : c.said) {
      from = err.find(host_form(text), from);
      EXPECT_NE(from, std::string::npos) << text << "\nin: " << err;
      if (from == std::string::npos) break;
    }
    if (c.said.empty()) {
      EXPECT_EQ(err, "");
    }
    for (const char* name : c.gone) EXPECT_FALSE(d.fake.exists(name)) << name;
    // Whatever the end, the user files are one whole version.
    std::string error;
    const char* const bbs[] = {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"};
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(*digest_of_file(d.fake, bbs[i], &error) == (c.replaced ? d.after[i] : d.before[i]))
          << bbs[i];
    EXPECT_TRUE(d.fake.violations().empty());
  }
}
