// Cuts and repairs in any order: a run at the store's limit and a restore,
// each killed at every rename, removal and replacement of its swap (with
// and without the power going out there); then each repair word killed at
// each of its own; then either word, and, for each, a third cut between.
// Every sequence ends with the three user files one whole version, no
// journal, every folder of the store whole (its record matching its files)
// or not there, the reports and MAINT.UND in place when the command's
// version is, no draft left when the earlier one is, and a next run that
// goes through.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "driver/store/version_store.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

using namespace test_bbs;

namespace {

constexpr int USERS = 40;
const char* const REPORTS[] = {"BULL/talmer.asc", "BULL/talmer.ans", "RATIO.LOG", "MAINT.UND"};
const char* const DRAFTS[] = {"BULL/talmer.as$", "BULL/talmer.an$", "RATIO.LO$", "MAINT.UN$",
                              "USERS.BA$",       "LASTREAD.BA$",    "COMBINED.BA$"};

std::vector<std::string> files_at(const FakePlatform& fake, const char* const (&names)[3]) {
  std::vector<std::string> t;
  for (const char* name : names) t.push_back(fake.exists(name) ? fake.contents(name) : "<none>");
  return t;
}

// Two nights' runs with callers between: the store holds one version, the
// second night's backups are under the .BAK names.
void two_nights(FakePlatform& fake) {
  add_sample_bbs(fake, USERS);
  fake.host_clock = LocalTime{2026, 12, 20, 0, 4, 30, 0};
  ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE);
  for (int night = 0; night < 2; ++night) {
    fake.add_file("USERS.BBS", fake.contents("USERS.BBS") +
                                   user_record(sample_user(100 * night), 3000u));
    fake.add_file("LASTREAD.BBS", fake.contents("LASTREAD.BBS") + random_bytes(400, 5));
    fake.add_file("COMBINED.BBS", fake.contents("COMBINED.BBS") + random_bytes(200, 6));
    if (night == 0) {
      fake.host_clock.day = 21;
      ASSERT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
    }
  }
  fake.host_clock.day = 22;
  fake.fake_console() = FakeConsole{};
}

using Words = std::vector<std::string>;

struct Scenario {
  const char* what;
  std::function<Words(FakePlatform&)> words;
};

const Scenario SCENARIOS[] = {
    {"a run at the store's limit",
     [](FakePlatform&) {
       Words words = FULL_RUN;
       words.insert(words.end(), {"--keep", "1"});
       return words;
     }},
    {"a restore",
     [](FakePlatform& fake) {
       std::string why;
       return Words{"talmerune", "--restore", list_store(fake, &why)->versions.back().folder};
     }},
};

// The calls of `words` on `fake` that rename, replace or remove a name,
// counted from its first call; `*journal` the one that puts its journal in
// place.
std::vector<long> renames_of(FakePlatform& fake, const Words& words, long* journal = nullptr) {
  const long start = fake.calls();
  (void)run_maintenance(fake, words);
  std::vector<long> calls;
  for (std::size_t i = static_cast<std::size_t>(start); i < fake.call_log().size(); ++i) {
    const std::string& call = fake.call_log()[i];
    if (journal && call == "replace MAINT.JN$ MAINT.JNL" && *journal == 0)
      *journal = static_cast<long>(i) + 1 - start;
    if (call.rfind("rename ", 0) == 0 || call.rfind("replace ", 0) == 0 ||
        call.rfind("remove ", 0) == 0)
      calls.push_back(static_cast<long>(i) + 1 - start);
  }
  return calls;
}

// A cut sequence: the command's call, then each repair word with the call
// it is killed at (0: not killed).
struct Step {
  Words words;
  long cut = 0;
};

// `power`: the power goes out at each cut too.
void play(FakePlatform& fake, const std::vector<Step>& steps, bool power) {
  two_nights(fake);
  for (const Step& s : steps) (void)cut(fake, s.words, s.cut, power && s.cut != 0);
}

// What the clean command leaves.
struct Ends {
  std::vector<std::string> before, after;
  std::vector<std::string> reports_after;
};

// `journaled`: the command was cut once its journal was in place (before
// it, the bulletin drafts stay until the next run makes them anew).
void expect_whole(FakePlatform& fake, const Ends& ends, bool journaled) {
  EXPECT_FALSE(fake.exists("MAINT.JNL"));
  EXPECT_TRUE(fake.violations().empty());
  const std::vector<std::string> bbs = files_at(fake, BBS_FILES);
  const bool after = bbs == ends.after;
  ASSERT_TRUE(after || bbs == ends.before) << "the BBS's files are no whole version";
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(!after || fake.contents(REPORTS[i]) == ends.reports_after[i]) << REPORTS[i];
  for (const char* draft : DRAFTS)
    EXPECT_TRUE((!journaled && draft[0] == 'B') || !fake.exists(draft)) << draft;
  std::string why;
  const auto listing = list_store(fake, &why);
  ASSERT_TRUE(listing) << why;
  EXPECT_TRUE(listing->damaged.empty());
  const auto folders = fake.list_directory(STORE_DIRECTORY);
  ASSERT_TRUE(folders);
  EXPECT_EQ(folders->size(), listing->versions.size()) << "a folder with no record";
  for (const StoredVersion& v : listing->versions)
    EXPECT_TRUE(check_version(fake, v).matches) << v.folder << check_version(fake, v).differences;
  fake.fake_console() = FakeConsole{};
  EXPECT_EQ(run_maintenance(fake, FULL_RUN), EXIT_DONE) << fake.fake_console().err;
}

const Words GO_BACK = {"talmerune", "--go-back"};
const Words FINISH = {"talmerune", "--finish-swap"};

}  // namespace

TEST(RepairCompose, AnyOrderOfCutsAndRepairWordsEndsWithOneWholeVersion) {
  long sequences = 0;
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.what);
    FakePlatform clean;
    two_nights(clean);
    const Words words = s.words(clean);
    Ends ends;
    ends.before = files_at(clean, BBS_FILES);
    long journal = 0;
    const std::vector<long> command_cuts = renames_of(clean, words, &journal);
    ends.after = files_at(clean, BBS_FILES);
    for (const char* report : REPORTS) ends.reports_after.push_back(clean.contents(report));
    ASSERT_GT(command_cuts.size(), 8u);
    for (const long first : command_cuts)
    for (const bool power : {false, true}) {
      const bool journaled = first > journal;
      for (const Words& word : {GO_BACK, FINISH}) {
        FakePlatform probe;
        play(probe, {{words, first}}, power);
        const std::vector<long> word_cuts = renames_of(probe, word);
        for (std::size_t k = 0; k <= word_cuts.size(); ++k) {
          const long second = k < word_cuts.size() ? word_cuts[k] : 0;
          for (const Words& last : {GO_BACK, FINISH}) {
            SCOPED_TRACE(std::string(power ? "power cut" : "killed") + " at call " +
                         std::to_string(first) + ", then " + word[1] +
                         " cut at call " + std::to_string(second) + ", then " + last[1]);
            FakePlatform fake;
            play(fake, {{words, first}, {word, second}, {last, 0}}, power);
            expect_whole(fake, ends, journaled);
            ++sequences;
            if (HasFatalFailure() || HasNonfatalFailure()) return;
          }
          // A repair cut three times: the other word cut at its middle
          // rename in between.
          if (second == 0) continue;
          const Words& other = word == GO_BACK ? FINISH : GO_BACK;
          FakePlatform third;
          play(third, {{words, first}, {word, second}}, power);
          const std::vector<long> other_cuts = renames_of(third, other);
          if (other_cuts.empty()) continue;
          SCOPED_TRACE(std::string(power ? "power cut" : "killed") + " at call " +
                       std::to_string(first) + ", " + word[1] + " at " +
                       std::to_string(second) + ", " + other[1] + " at its middle rename");
          FakePlatform fake;
          play(fake, {{words, first}, {word, second},
                      {other, other_cuts[other_cuts.size() / 2]}, {word, 0}},
               power);
          expect_whole(fake, ends, journaled);
          ++sequences;
        }
      }
    }
  }
  RecordProperty("sequences", std::to_string(sequences));
  EXPECT_GT(sequences, 500);
}

namespace {

// The call of `words` on `fake` that is its `n`-th beginning with
// `prefix`, counted from its first call; 0 when there is none.
long nth_call(FakePlatform& fake, const Words& words, const std::string& prefix, int n) {
  const long start = fake.calls();
  (void)run_maintenance(fake, words);
  for (std::size_t i = static_cast<std::size_t>(start); i < fake.call_log().size(); ++i)
    if (fake.call_log()[i].rfind(prefix, 0) == 0 && --n == 0) return static_cast<long>(i) + 1 - start;
  return 0;
}

}  // namespace

// The case told first: a run at the store's limit cut at its third rename
// that never replaces (a backup into the store), the --go-back that heals
// it cut at its first, then --finish-swap. The reports and MAINT.UND are
// put in place (not removed), the new folder has its record, and --undo
// takes the run back.
TEST(RepairCompose, AGoingBackCutShortAndThenFinishedPutsEverythingInPlace) {
  Words words = FULL_RUN;
  words.insert(words.end(), {"--keep", "1"});
  FakePlatform clean;
  two_nights(clean);
  const std::vector<std::string> before = files_at(clean, BBS_FILES);
  const long third = nth_call(clean, words, "rename ", 3);
  ASSERT_GT(third, 0);
  FakePlatform probe;
  play(probe, {{words, third}}, false);
  const long first = nth_call(probe, GO_BACK, "rename ", 1);
  ASSERT_GT(first, 0);

  FakePlatform fake;
  play(fake, {{words, third}, {GO_BACK, first}}, false);
  ASSERT_TRUE(fake.exists("MAINT.JNL"));
  EXPECT_EQ(run_maintenance(fake, FINISH), EXIT_DONE) << fake.fake_console().err;
  EXPECT_TRUE(files_at(fake, BBS_FILES) == files_at(clean, BBS_FILES));
  for (const char* report : REPORTS)
    EXPECT_TRUE(fake.contents(report) == clean.contents(report)) << report;
  std::string why;
  const auto listing = list_store(fake, &why);
  ASSERT_TRUE(listing) << why;
  EXPECT_EQ(listing->versions.size(), 2u);
  for (const StoredVersion& v : listing->versions) EXPECT_TRUE(check_version(fake, v).matches);
  fake.fake_console() = FakeConsole{};
  EXPECT_EQ(run_maintenance(fake, {"talmerune", "--undo"}), EXIT_DONE) << fake.fake_console().err;
  EXPECT_TRUE(files_at(fake, BBS_FILES) == before);
}
