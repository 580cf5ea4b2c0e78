// Tests the preview: it creates, writes and renames nothing, its verdicts agree
// with the run that follows, and it stops where the run would stop.
#include "driver/commands/dry_run.h"
#include "driver/command_line/option_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testing/user_records.h"
#include "bbsdata/day_number.h"
#include "reports/preview_layout.h"
#include "policy/assessment.h"
#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/preview_columns.h"

namespace {

// Besides being one of each option the tests use together, the order counts:
// EveryVerdictLineAndTheSummary inserts --dry-run at index 4, between Lvip50 and FnorD4. The
// values decide the verdicts of SetUp's users: with Ram3 a ratio of 3.33 is switched as low and
// one of 2.00 as normal. A changed value therefore changes the expected texts as well.
const std::vector<std::string> THRESHOLD_WORDS = {"Ram3",   "Llow10", "Lnor20", "Lvip50", "FnorD4",
                                           "FlowC5", "Del30",  "Kil5",   "FvipD1", "Log"};

// A BBS directory in memory, on 20 December 2026, with one user for each
// verdict the preview gives, and the files a run would empty or replace
// already there from an earlier night: none of them may change.
class DryRunTest : public ::testing::Test {
 protected:
  // Tests also call this by hand after assigning a fresh FakePlatform, because the assignment
  // loses the clock and the files. Everything here is built from fixed seeds and values, so a
  // second call gives the same directory as the first.
  void SetUp() override {
    fake.clock = LocalTime{2026, 12, 20, 0, 3, 14, 15};
    // After the name come level, calls, messages, last call, attribute and the flag sets A to D;
    // calls over messages is the ratio, as 40 / 10 = 4.00. "Both Rules" has flag D1 and is dropped
    // all the same, so dropping goes before exemption. The ninth user has A1, the default exempt
    // flag, which FvipD1 replaces. "Lurker" has no messages and is shown with 1000.00. The ninth
    // name fills the 35 bytes a record holds, and the escape byte in the eighth must come out as
    // '?'.
    const TestUser users[] = {
        {"Low Level", 5, 40, 10, "12-17-26", 0, {0, 0, 0, 0}},
        {"Gone Away", 20, 100, 10, "11-15-25", 0, {0, 0, 0, 0}},
        {"Both Rules", 5, 50, 1, "11-15-25", 0, {0, 0, 0, 0x01}},
        {"Sysop", 100, 100, 1, "12-15-26", 0, {0, 0, 0, 0x09}},
        {"Protected", 20, 100, 10, "11-15-25", 0x10, {0, 0, 0, 0}},
        {"Ren\x82 Bonus", 30, 12, 12, "12-18-26", 0, {0, 0, 0, 0}},
        {"Lurker", 30, 7, 0, "12-18-26", 0, {0, 0, 0, 0x08}},
        {"Esc\x1b[2J", 8, 10, 3, "12-20-26", 0, {0, 0, 0, 0}},
        {"Maximilian Alexander v. Wuerttember", 20, 6, 3, "12-12-26", 0, {0x01, 0, 0, 0}},
    };
    std::string user_file;
    unsigned seed = 40;
    // The seed differs from user to user, so the records differ in more than the fields given
    // above.
    for (const TestUser& u : users) user_file += user_record(u, seed++);
    const std::size_t count = std::size(users);
    fake.add_file("USERS.BBS", user_file);
    // The companion files hold one record for each user, 400 bytes in LASTREAD.BBS and 200 in
    // COMBINED.BBS. The counts must match USERS.BBS, or the preview stops before it reads a user.
    fake.add_file("LASTREAD.BBS", random_bytes(count * 400, 1));
    fake.add_file("COMBINED.BBS", random_bytes(count * 200, 2));
    fake.add_file("CONFIG.BBS", config_file("BULL/"));
    fake.add_directory("BULL/");
    fake.add_file("USERS.BAK", "last night's users");
    fake.add_file("LASTREAD.BAK", "last night's last reads");
    fake.add_file("COMBINED.BAK", "last night's boards");
    fake.add_file("BULL/talmer.asc", "last night's bulletin");
    fake.add_file("BULL/talmer.ans", "last night's colour bulletin");
    fake.add_file("RATIO.LOG", "last night's log");
    // Taken last, when every file is in place. A test that adds or moves a file afterwards has to
    // take the snapshot again, or its comparison fails for its own change.
    snapshot = files();
  }

  // Names and contents together, so that comparing two of these maps shows a file created, removed
  // or renamed as well as one changed. Looking at the files this way leaves no entry in the call
  // log.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const std::string& name : fake.file_names()) all[name] = fake.contents(name);
    return all;
  }

  // Puts the program's name in front, as the first word of a command line. A test whose words
  // already hold it calls run_maintenance directly.
  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "talmerune");
    return run_maintenance(fake, words);
  }

  /// Every call the preview made was the directory's lock, or an open, a
  /// look at, a read, a seek or a close of one of the four files a run
  /// reads, or of MAINT.UND (for the clock's check).
  void expect_only_reads() {
    // A call is logged as its verb, a blank and the file name, so the allowed calls are built by
    // joining the two lists. A write, a rename or an open of some other name matches none of them
    // and is reported with its text.
    const std::string readable[] = {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS", "CONFIG.BBS",
                                    "MAINT.UND"};
    for (const std::string& call : fake.call_log()) {
      bool allowed = call == "lock .";
      for (const char* verb : {"open ", "info ", "read ", "seek ", "close "})
        for (const std::string& name : readable) allowed |= call == verb + name;
      EXPECT_TRUE(allowed) << call;
    }
    EXPECT_TRUE(fake.violations().empty());
    // A preview that stops half way has to close its files too, which is why the failing cases
    // call this as well.
    EXPECT_TRUE(fake.open_files().empty());
    // A run's cleared screen would take away what the sysop had on it; the preview only adds
    // lines.
    EXPECT_EQ(fake.fake_console().screen.find("<clear>"), std::string::npos);
  }

  FakePlatform fake;
  // The files as they stood before the words were run, to compare with files() afterwards.
  std::map<std::string, std::string> snapshot;
};

TEST_F(DryRunTest, NoWordsCreateWriteOrRenameAnything) {
  // From no option to all of them, with --dry-run first, last and given twice. The last two cases
  // hold words that are no option or carry odd values, and are picked out by position below to
  // expect their warnings; a case put in before them shifts those indexes.
  const std::vector<std::string> cases[] = {
      {"--dry-run"},
      {"--dry-run", "Log"},
      {"Log", "--dry-run", "Ram3"},
      {"--dry-run", "Ram3", "Llow10", "Lnor20", "Lvip50", "FnorD4", "FlowC5", "Del30", "Kil5",
       "FvipD1", "Log"},
      {"--dry-run", "Ram", "3", "help", "--dry-run"},
      {"--dry-run", "Del-5", "Kil32767", "FnorD9", "FvipC0"},
  };
  for (const auto& words : cases) {
    std::string trace;
    for (const std::string& w : words) trace += w + " ";
    SCOPED_TRACE(trace);
    // A fresh platform for each case, as the call log, the clock count and the console texts would
    // otherwise add up over the cases.
    fake = FakePlatform();
    SetUp();
    EXPECT_EQ(run(words), EXIT_DONE);
    EXPECT_EQ(files(), snapshot);
    expect_only_reads();
    // The day is read once for the whole preview, so all users are counted from the same date even
    // if midnight passes during the pass.
    EXPECT_EQ(fake.clock_reads, 1);
    // Words that name no option, or say other than what the run takes,
    // are only named in a warning.
    const char* warned = "";
    // Compares the words themselves, not the position in the loop. "Ram" and "3" are two words
    // here, so Ram gets no number and "3" is left over as unknown.
    if (words == cases[4])
      warned = "\nRam: Ram reads no number here, so Ram is 10, the default."
               "\nIgnored: \"3\" is no option word (see talmerune --help)."
               "\nIgnored: \"help\" is no option word (see talmerune --help).\n";
    // Del-5 is warned about but keeps its value, while FnorD9 and FvipC0 name flags outside 1 to 8
    // and so have no effect. Kil32767 draws no warning.
    if (words == cases[5])
      warned = "\nDel-5: Del takes digits only; it reads -5 here, so Del is -5."
               "\nFnorD9: 9 is no flag number (1 to 8), so Fnor switches no flag."
               "\nFvipC0: 0 is no flag number (1 to 8), so nobody is exempt.\n";
    EXPECT_EQ(fake.fake_console().err, warned);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the text.
    EXPECT_EQ(fake.fake_console().out.rfind("TALMERUNE dry run: no file is created", 0), 0u);
  }
}

// On 80 columns: each user's first line in fixed columns, the notes under
// the name, the prose broken at blanks; no line longer than 80.
TEST_F(DryRunTest, EveryVerdictLineAndTheSummary) {
  std::vector<std::string> words = THRESHOLD_WORDS;
  words.insert(words.begin() + 4, "--dry-run");
  ASSERT_EQ(run(words), EXIT_DONE);
  // On Windows the bulletins are named with backslashes, as Windows writes
  // a path; the rest is the same bytes.
  std::string out = fake.fake_console().out;
#ifdef _WIN32
  EXPECT_NE(out.find("Bulletins: BULL\\talmer.asc and BULL\\talmer.ans\n"), std::string::npos);
  std::replace(out.begin(), out.end(), '\\', '/');
#endif
  EXPECT_EQ(
      out,
      "TALMERUNE dry run: no file is created, emptied, written or renamed.\n"
      "Settings: Ram3 Del30 Kil5, levels Llow10 Lnor20 Lvip50, flags FnorD4 FlowC5,\n"
      "          exempt FvipD1, Log\n"
      "Today: 12-20-26 (last calls are counted from it; the BBS keeps two-digit years)\n"
      "Bulletins: BULL/talmer.asc and BULL/talmer.ans\n"
      "\n"
      "     #  User                                 Verdict    Ratio  Level\n"
      "     1  Low Level                            dropped     4.00      5\n"
      "        level 5 at or below Kil5\n"
      "     2  Gone Away                            dropped    10.00     20\n"
      "        401 days since the last call, past Del30\n"
      "     3  Both Rules                           dropped    50.00      5\n"
      "        level 5 at or below Kil5; 401 days since the last call, past Del30\n"
      "     4  Sysop                                exempt    100.00    100\n"
      "        has flag D1 (FvipD1)\n"
      "     5  Protected                            kept       10.00     20 -> 10\n"
      "        401 days since the last call, past Del30, kept by attribute bit 4\n"
      "        bulletin row: bar 50.00; flags: C5 on\n"
      "     6  Ren\x82 Bonus                           kept        1.00     30 -> 50\n"
      "        flags: D4 on\n"
      "     7  Lurker                               kept     1000.00     30 -> 10\n"
      "        bulletin row: no messages; flags: C5 on, D4 off\n"
      "     8  Esc?[2J                              kept        3.33      8\n"
      "        bulletin row: bar 16.67; flags: C5 on\n"
      "     9  Maximilian Alexander v. Wuerttember  kept        2.00     20\n"
      "        flags: D4 on\n"
      "\n"
      "Users read              9\n"
      "Kept                    5\n"
      "Exempt                  1  (flag D1)\n"
      "Dropped                 3  (for level 2, for inactivity 2, 1 of them for both)\n"
      "Levels raised           1\n"
      "Levels lowered          2\n"
      "Flags changed           5\n"
      "Past Del, kept          1  (attribute bit 4)\n"
      "Bulletin rows           3  (2 bars, the mark at cell 15; 1 without messages)\n"
      "\n"
      "A run would drop 3 of 9 users (33%): 2 for their level, 2 for not calling, 1 of\n"
      "them for both, within --max-drop 50.\n"
      "\n"
      "Nothing was written. A run with these words would write its drafts (USERS.BA$,\n"
      "LASTREAD.BA$, COMBINED.BA$, BULL/talmer.as$, BULL/talmer.an$, RATIO.LO$,\n"
      "MAINT.UN$) and sync them. The .BAK files of now would go into MAINT.OLD as its\n"
      "newest version. Then, journaled in MAINT.JNL, it would rename each .BBS file to\n"
      "its .BAK name, each user file's draft to its .BBS name, and the reports and\n"
      "MAINT.UN$ to their own.\n");
}

// A terminal wider than 80 columns takes the notes on the first line, in a
// column of their own, as far as they fit; what does not fit goes under
// the name as on 80 columns. A terminal of 80 or fewer gets the 80-column
// layout.
TEST_F(DryRunTest, WiderTerminalTakesTheNotesBesideTheFirstLine) {
  // The notes column starts after 80 columns, which leaves 52 at a width of 132. Lurker's notes
  // take 47 and fit. Protected's first note takes 65, so all its notes go under the name, in
  // order, though the shorter second one would have fitted. There the indent and the first note
  // make 73 columns, the bulletin row brings them to 98 and the flags to 112: one line at 132, a
  // break before the flags at 100, and one before the bulletin row at 80.
  struct Case {
    int columns;
    const char* heading;
    const char* protected_user;  // user 5's lines
    const char* lurker;          // user 7's lines
  } cases[] = {
      {132,
       "     #  User                                 Verdict    Ratio  Level            "
       "Notes\n",
       "     5  Protected                            kept       10.00     20 -> 10\n"
       "        401 days since the last call, past Del30, kept by attribute bit 4; bulletin "
       "row: bar 50.00; flags: C5 on\n",
       "     7  Lurker                               kept     1000.00     30 -> 10      "
       "bulletin row: no messages; flags: C5 on, D4 off\n"},
      {100,
       "     #  User                                 Verdict    Ratio  Level            "
       "Notes\n",
       "     5  Protected                            kept       10.00     20 -> 10\n"
       "        401 days since the last call, past Del30, kept by attribute bit 4; bulletin "
       "row: bar 50.00\n"
       "        flags: C5 on\n",
       "     7  Lurker                               kept     1000.00     30 -> 10\n"
       "        bulletin row: no messages; flags: C5 on, D4 off\n"},
      {80,
       "     #  User                                 Verdict    Ratio  Level\n",
       "     5  Protected                            kept       10.00     20 -> 10\n"
       "        401 days since the last call, past Del30, kept by attribute bit 4\n"
       "        bulletin row: bar 50.00; flags: C5 on\n",
       "     7  Lurker                               kept     1000.00     30 -> 10\n"
       "        bulletin row: no messages; flags: C5 on, D4 off\n"},
      {40,
       "     #  User                                 Verdict    Ratio  Level\n",
       "     5  Protected                            kept       10.00     20 -> 10\n"
       "        401 days since the last call, past Del30, kept by attribute bit 4\n"
       "        bulletin row: bar 50.00; flags: C5 on\n",
       "     7  Lurker                               kept     1000.00     30 -> 10\n"
       "        bulletin row: no messages; flags: C5 on, D4 off\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    fake = FakePlatform();
    SetUp();
    // Set after SetUp, as the new platform starts with a new console.
    fake.fake_console().columns_ = c.columns;
    std::vector<std::string> words = THRESHOLD_WORDS;
    words.push_back("--dry-run");
    ASSERT_EQ(run(words), EXIT_DONE);
    const std::string& out = fake.fake_console().out;
    // The blank line in front and the line feed at the end of the heading pin it on both sides, so
    // the 80-column heading cannot match the longer one with "Notes".
    EXPECT_NE(out.find("\n\n" + std::string(c.heading)), std::string::npos) << out;
    // The number of the next user is part of the search, so a missing or extra note line between
    // the two users fails the test.
    EXPECT_NE(out.find("\n" + std::string(c.protected_user) + "     6  "), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n" + std::string(c.lurker) + "     8  "), std::string::npos) << out;
    // Whatever the width, the columns read the same.
    const std::vector<PreviewVerdict> users = preview_verdicts(out);
    ASSERT_EQ(users.size(), 9u);
    EXPECT_EQ(users[6].name, "Lurker");
    EXPECT_EQ(users[6].row(), "no messages");
    EXPECT_EQ(users[6].note("flags: "), "C5 on, D4 off");
    // The same rule as preview_width: 40 columns still give lines of up to 80.
    const std::size_t width = c.columns > 80 ? static_cast<std::size_t>(c.columns) : 80;
    std::size_t at = 0;
    // Measures each line without its line feed. The names are one byte to a character here, so
    // bytes and columns agree.
    for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
      EXPECT_LE(end - at, width) << out.substr(at, end - at);
  }
}


// What the preview says is what the run then does: the same words, the
// same base, the same day.
TEST_F(DryRunTest, VerdictsAgreeWithTheRunThatFollows) {
  std::vector<std::string> words = THRESHOLD_WORDS;
  words.push_back("--dry-run");
  ASSERT_EQ(run(words), EXIT_DONE);
  const std::vector<PreviewVerdict> verdicts = preview_verdicts(fake.fake_console().out);
  // Kept now, because the run below replaces USERS.BBS. The same platform can serve both, since
  // the preview leaves the directory as it was.
  const std::string before = fake.contents("USERS.BBS");
  // A user record is 158 bytes, so this asks for one verdict for each user in the file.
  ASSERT_EQ(verdicts.size(), before.size() / 158);

  // The console collects text over both passes; without this the preview's lines would be searched
  // as part of the run's listing.
  fake.fake_console().out.clear();
  ASSERT_EQ(run(THRESHOLD_WORDS), EXIT_DONE);
  const std::string& listing = fake.fake_console().out;
  const std::string rewritten = fake.contents("USERS.BBS");
  // The index of the next record in the rewritten file. It falls behind `i` by one for each
  // dropped user: after the first three are dropped, the fourth is compared with record 0.
  std::size_t written = 0;
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    const PreviewVerdict& v = verdicts[i];
    SCOPED_TRACE(v.name);
    const std::string old_record = before.substr(i * 158, 158);
    // The record starts with a length byte and the name's characters follow it. The cast keeps a
    // length from being read as negative where char is signed.
    const std::string name = old_record.substr(1, static_cast<unsigned char>(old_record[0]));
    // Only the name can be checked for a dropped user, and this relies on neighbouring users
    // having different names. The size check comes first, for a dropped user with no record
    // written after him.
    if (v.verdict.rfind("dropped", 0) == 0) {
      // Gone from the rewritten file: the next record written is a later user's.
      EXPECT_TRUE(written * 158 >= rewritten.size() ||
                  rewritten.substr(written * 158 + 1, name.size()) != name);
      continue;
    }
    // Stops the test if the file is too short, before the record is cut out and `written` moves
    // on.
    ASSERT_GE(rewritten.size(), (written + 1) * 158);
    const std::string record = rewritten.substr(written++ * 158, 158);
    EXPECT_EQ(record.substr(1, name.size()), name);
    // The level is a signed 16-bit number at bytes 132 and 133, low byte first. Without the casts
    // to unsigned char a low byte of 0x80 or more would spread its sign over the high byte.
    const auto level = static_cast<std::int16_t>(static_cast<unsigned char>(record[132]) |
                                                 (static_cast<unsigned char>(record[133]) << 8));
    EXPECT_EQ(level, v.level_after);
    // The four flag sets stand at bytes 120 to 123. The old sets with the preview's switches
    // applied must equal the new ones, so a switch the preview left out fails as surely as one it
    // made up.
    std::uint8_t flags[4];
    for (int set = 0; set < 4; ++set) flags[set] = static_cast<std::uint8_t>(old_record[120 + set]);
    v.apply_flag_changes(flags);
    EXPECT_EQ(record.substr(120, 4), std::string(flags, flags + 4));
    // The listing shows a name's control bytes, never sends them.
    std::string shown = name;
    // The cast matters for "Ren\x82": where char is signed, 0x82 is negative and would be taken
    // for a control byte.
    for (char& ch : shown)
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
    const bool listed = listing.find("  > User : " + shown) != std::string::npos;
    // Kept users are in the run's listing and exempt ones are not; the dropped ones have left the
    // loop above.
    EXPECT_EQ(listed, v.verdict.rfind("exempt", 0) != 0);
  }
  // No record is left over: six of the nine users remain, 6 * 158 = 948 bytes.
  EXPECT_EQ(rewritten.size(), written * 158);
}

// A base whose lines fill more than one block of output, read in many
// blocks of users: each user's lines are those the layout gives for the
// user as the rules assess it, in order, the same piped as on a terminal,
// where they go out a user at a time.
TEST_F(DryRunTest, ManyUsersEachWithTheLinesOfItsOwnAssessment) {
  std::mt19937 rng(29);
  const char* const dates[] = {"12-19-26", "11-15-25", "12-01-26", "06-15-90", "13-40-26", "1-2-3"};
  std::string users;
  const std::size_t count = 15000;
  for (std::size_t i = 0; i < count; ++i) {
    TestUser u;
    u.name = "User " + std::to_string(i) + (i % 7 == 0 ? " Ren\x82" : "") + (i % 11 == 0 ? "\x1b" : "");
    u.level = static_cast<std::int16_t>(rng() % 60);
    u.calls = static_cast<std::int16_t>(rng() % 400);
    u.messages = static_cast<std::int16_t>(rng() % 5 == 0 ? 0 : rng() % 90);
    u.last_call = dates[rng() % std::size(dates)];
    u.attribute = rng() % 4 == 0 ? 0x10 : 0;
    u.flags = {static_cast<std::uint8_t>(rng()), 0, static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
    users += user_record(u, static_cast<unsigned>(i));
  }
  fake.add_file("USERS.BBS", users);
  fake.add_file("LASTREAD.BBS", random_bytes(count * 400, 1));
  fake.add_file("COMBINED.BBS", random_bytes(count * 200, 2));
  std::vector<std::string> words = THRESHOLD_WORDS;
  words.push_back("--dry-run");
  const RunSettings settings = parse_options(THRESHOLD_WORDS);
  std::string expected;
  for (std::size_t i = 0; i < count; ++i) {
    UserRecord record;
    std::memcpy(record.image.data(), users.data() + i * 158, 158);
    UserRecord assessed = record;
    const Assessment a = assess_user(assessed, settings, day_number(20, 12, 26));
    expected += preview_user_lines(PreviewUser{i + 1, record.name_view(), record, a}, settings, 80);
  }
  for (const int columns : {0, 80}) {
    SCOPED_TRACE(columns);
    fake.fake_console().out.clear();
    fake.fake_console().columns_ = columns;
    ASSERT_EQ(run(words), EXIT_DONE) << fake.fake_console().err;
    const std::string& out = fake.fake_console().out;
    const std::size_t start = out.find("Level\n") + 6, end = out.find("\nUsers read");
    ASSERT_LT(start, end);
    EXPECT_TRUE(out.compare(start, end - start, expected) == 0);
  }
}

TEST_F(DryRunTest, SettingsAsTheSysopWroteThem) {
  // The cases show how the words combine. The first Ram wins, in capitals or small letters, so
  // "ram5" beats "RAM7". One level word is enough to switch levels, and the other two then show
  // their defaults, Llow15 and Lvip50. FnorD9 is reported as naming no flag, while FnorE4, whose
  // letter is no flag set, is treated as if Fnor had not been given.
  struct Case {
    std::vector<std::string> words;
    const char* text;
  } cases[] = {
      {{"Log"}, "Ram10 Del1000 Kil0, levels not switched, flags not switched, exempt FvipA1, Log"},
      {{"Lnor25", "ram5", "RAM7"},
       "Ram5 Del1000 Kil0, levels Llow15 Lnor25 Lvip50, flags not switched, exempt FvipA1, no "
       "Log"},
      {{"FnorD9", "Flowb3", "FvipC9"},
       "Ram10 Del1000 Kil0, levels not switched, flags Fnor names no flag, FlowB3, nobody "
       "exempt (Fvip names no flag), no Log"},
      // The flag not given is not named.
      {{"FnorD4"},
       "Ram10 Del1000 Kil0, levels not switched, flags FnorD4, exempt FvipA1, no Log"},
      {{"FlowC5", "FnorE4"},
       "Ram10 Del1000 Kil0, levels not switched, flags FlowC5, exempt FvipA1, no Log"},
      {{"FnorD4", "FlowC5"},
       "Ram10 Del1000 Kil0, levels not switched, flags FnorD4 FlowC5, exempt FvipA1, no Log"},
      {{"Ram", "3", "Del-5", "Kil5"},
       "Ram10 Del-5 Kil5, levels not switched, flags not switched, exempt FvipA1, no Log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RunSettings settings = parse_options(c.words);
    apply_defaults(settings);
    EXPECT_EQ(preview_settings_text(settings, c.words), c.text);
  }
}

// The line after the report of a BBS file that cannot be opened; the fake
// cannot tell its directory's name.
#define LOOKED_IN "The BBS's files are looked for in the directory the program runs in: nothing was changed.\n"

TEST_F(DryRunTest, FileThatCannotBeReadEndsLikeARunButCreatesNothing) {
  struct Case {
    const char* file;
    const char* report;
  } cases[] = {
      {"USERS.BBS", "\nUnable to open USERS.BBS: Permission denied\n" LOOKED_IN},
      {"LASTREAD.BBS", "\nUnable to open LASTREAD.BBS: Permission denied\n" LOOKED_IN},
      {"COMBINED.BBS", "\nUnable to open COMBINED.BBS: Permission denied\n" LOOKED_IN},
      {"CONFIG.BBS", "\nUnable to open CONFIG.BBS: Permission denied\n" LOOKED_IN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fake = FakePlatform();
    SetUp();
    fake.fail_open(c.file, "Permission denied");
    EXPECT_EQ(run({"--dry-run", "Ram3"}), EXIT_FAILED);
    EXPECT_EQ(fake.fake_console().err,
              std::string(c.report) +
                  "\nA run would stop there too, before it touches any file.\n");
    EXPECT_EQ(files(), snapshot);
    expect_only_reads();
  }
}

TEST_F(DryRunTest, CompanionFileEndingEarlyStopsThePreviewAsTheRunWouldStop) {
  // Three whole records of 200 bytes and 199 bytes of a fourth. The part record does not count, so
  // user 4 is the first without one.
  fake.add_file("COMBINED.BBS", random_bytes(3 * 200 + 199, 2));
  // The shortened file is now the state that must stay unchanged.
  snapshot = files();
  EXPECT_EQ(run({"--dry-run"}), EXIT_FAILED);
  // Known from the sizes, before any user is read.
  EXPECT_EQ(fake.fake_console().err,
            "\nCOMBINED.BBS holds 3 records and USERS.BBS 9 users: users 4 to 9 have no "
            "COMBINED.BBS record, and a run would drop them. Put the files back in step (or "
            "restore them from a backup), then run again. Nothing was changed.\n"
            "\nA run would stop there too, before it touches any file.\n");
  EXPECT_EQ(fake.fake_console().out.find("Both Rules"), std::string::npos);
  EXPECT_EQ(fake.fake_console().out.find("Users read"), std::string::npos);
  EXPECT_EQ(files(), snapshot);
  expect_only_reads();
}

// The preview only passes over the companion records, but a read of one
// that fails stops it at the user where the run stops, with the run's words.
TEST_F(DryRunTest, CompanionFileThatCannotBeReadStopsThePreviewWhereTheRunStops) {
  for (const char* file : {"LASTREAD.BBS", "COMBINED.BBS"}) {
    SCOPED_TRACE(file);
    // Indexed by `preview`: 0 holds the run's error text and 1 the preview's, compared after the
    // inner loop.
    std::string err[2];
    for (bool preview : {false, true}) {
      fake = FakePlatform();
      SetUp();
      std::vector<std::string> words = {"Ram3"};
      if (preview) words.push_back("--dry-run");
      // The first read of the file fails: count the calls up to it on a copy.
      FakePlatform probe = fake;
      // `words` holds the program's name from here on, hence the direct calls to run_maintenance.
      // The probe gets the same words as the real pass, because a preview and a run need not make
      // the same number of calls before this read.
      words.insert(words.begin(), "talmerune");
      run_maintenance(probe, words);
      const auto& log = probe.call_log();
      const auto at = std::find(log.begin(), log.end(), std::string("read ") + file) - log.begin();
      // std::find gives the end of the log when the file was never read; the test then stops
      // instead of making an unrelated call fail.
      ASSERT_LT(at, static_cast<long>(log.size()));
      // The position in the log counts from 0 and fail_call from 1. SetUp logs no call, so both
      // counts start with the first call of the pass.
      fake.fail_call(at + 1);
      EXPECT_EQ(run_maintenance(fake, words), EXIT_FAILED);
      err[preview] = fake.fake_console().err;
      EXPECT_EQ(fake.fake_console().out.find("Users read"), std::string::npos);
      if (preview) {
        EXPECT_EQ(files(), snapshot);
        expect_only_reads();
      }
    }
    const std::string stop = std::string("\nUnable to read ") + file + " at user 1: Input/output error";
    EXPECT_EQ(err[1], stop +
                          "\nA run with these words would stop there and swap nothing; put the "
                          "files back in step (or restore them from a backup) first.\n");
    // Only the start is compared for the run, whose text goes on differently from the preview's
    // after the same stop.
    EXPECT_EQ(err[0].rfind(stop, 0), 0u) << err[0];
  }
}

TEST_F(DryRunTest, InterruptedSwapIsReportedAndLeftAlone) {
  // A MAINT.TMP stands for a swap that did not finish, and its contents may be the only copy of a
  // file. The preview must therefore name it and leave it where it is.
  fake.add_file("MAINT.TMP", "a previous USERS.BBS");
  snapshot = files();
  EXPECT_EQ(run({"--dry-run", "Ram3"}), EXIT_FAILED);
  EXPECT_NE(fake.fake_console().err.find("MAINT.TMP is left from an interrupted run"),
            std::string::npos);
  EXPECT_EQ(files(), snapshot);
  expect_only_reads();
}

// Where a run would stop before touching anything, the preview stops too,
// with the run's status.
TEST_F(DryRunTest, StopsWhereTheRunWouldStop) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing and get the platform
    // as their argument.
    void (*prepare)(FakePlatform&);
    const char* report;  // part of the error stream
  } cases[] = {
      {"a swap of LASTREAD.BBS cut after its first rename",
       [](FakePlatform& f) {
         std::string error;
         // Leaves the directory as it is between the two renames of a swap: LASTREAD.BBS is gone
         // and its contents stand under MAINT.TMP.
         f.rename_noreplace("LASTREAD.BBS", "MAINT.TMP", &error);
       },
       "\nA run would stop there too, before it touches any file.\n"},
      {"CONFIG.BBS that cannot be read",
       [](FakePlatform& f) {
         // Count the calls up to the read of CONFIG.BBS on a copy first.
         FakePlatform probe = f;
         run_maintenance(probe, {"talmerune", "--dry-run"});
         const auto& log = probe.call_log();
         const auto at = std::find(log.begin(), log.end(), "read CONFIG.BBS") - log.begin();
         f.fail_call(at + 1);
       },
       "\nUnable to read CONFIG.BBS: Input/output error"
       "\nA run with these words would stop there too; nothing was changed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool preview : {true, false}) {
      fake = FakePlatform();
      SetUp();
      c.prepare(fake);
      // Taken after prepare, which may itself have renamed a file.
      snapshot = files();
      std::vector<std::string> words = {"Ram3"};
      if (preview) words.push_back("--dry-run");
      EXPECT_EQ(run(words), EXIT_FAILED) << (preview ? "preview" : "run");
      EXPECT_TRUE(fake.open_files().empty());
      // The expected reports are worded for the preview; of the run only the status and the closed
      // files are checked.
      if (!preview) continue;
      EXPECT_NE(fake.fake_console().err.find(c.report), std::string::npos)
          << fake.fake_console().err;
      EXPECT_EQ(fake.fake_console().out.find("Users read"), std::string::npos);
      EXPECT_EQ(files(), snapshot);
    }
  }
}

TEST_F(DryRunTest, VersionAndHelpWinAndTouchNothing) {
  struct Case {
    std::vector<std::string> words;
    const char* out_start;
  } cases[] = {
      {{"--version"}, "talmerune 1.21\n"},
      {{"--dry-run", "--version", "Ram3"}, "talmerune 1.21\n"},
      {{"--dry-run", "--help"}, "\n\n\t\tTALMERUNE  - Call/ Message Ratio Checker - vers.: 1.21\n"
                                "\nSyntax:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out_start);
    fake = FakePlatform();
    SetUp();
    EXPECT_EQ(run(c.words), EXIT_DONE);
    const std::string& out = fake.fake_console().out;
    EXPECT_EQ(out.rfind(c.out_start, 0), 0u);
    // Not even the directory's lock is taken, so both words work while another program holds it.
    EXPECT_TRUE(fake.call_log().empty());
    EXPECT_EQ(files(), snapshot);
  }
  // Without SetUp the directory has no BBS files at all, and --version must still succeed. The
  // screen is compared as a whole, so it may show nothing but that one line.
  fake = FakePlatform();
  EXPECT_EQ(run({"--version"}), EXIT_DONE);
  EXPECT_EQ(fake.fake_console().out, "talmerune 1.21\n");
  EXPECT_EQ(fake.fake_console().screen, "talmerune 1.21\n");
}

}  // namespace
