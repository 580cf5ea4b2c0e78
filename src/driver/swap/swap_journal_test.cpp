// MAINT.JNL's text: every path, whatever its bytes, read back as written;
// a journal damaged or cut short anywhere refused; and a command that finds
// one it cannot read touching nothing.
#include "driver/swap/swap_journal.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"
#include "testing/sample_bbs.h"

namespace {

SwapJournal sample_journal() {
  SwapJournal j;
  j.command = "finish-swap";
  j.made_by = "run";
  j.versions.push_back({0, false, "USERS.BBS", "USERS.BAK", {9480, 0x1a2b3c4d5e6f7081ull}});
  j.versions.push_back({2, true, "COMBINED.BA$", "COMBINED.BBS", {0, 0xef46db3751d8e999ull}});
  j.steps.push_back({JournalStep::Kind::remove, JournalStep::Phase::first, "USERS.BAK", ""});
  j.steps.push_back({JournalStep::Kind::rename, JournalStep::Phase::user, "USERS.BBS", "USERS.BAK"});
  j.steps.push_back({JournalStep::Kind::replace, JournalStep::Phase::last,
                     "/srv/dos/c/my bulletins\x1b[2J%\xb3/talmer.as$",
                     "/srv/dos/c/my bulletins\x1b[2J%\xb3/TALMER.ASC"});
  j.names.push_back("MAINT.OLD/20261220.001/USERS.BAK");
  j.may_replace.push_back("USERS.BAK");
  return j;
}

TEST(SwapJournal, EveryPathAndFigureIsReadBackAsWritten) {
  const SwapJournal j = sample_journal();
  const std::string bytes = format_journal(j);
  std::string why;
  const std::optional<SwapJournal> back = parse_journal(bytes, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_TRUE(*back == j);
  // Plain text the sysop can read: no control byte, no byte above 0x7E.
  for (char c : bytes)
    EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c <= 0x7e)) << static_cast<int>(c);
  EXPECT_EQ(bytes.rfind("TALMERUNE journal 2\r\ncommand finish-swap\r\nmade-by run\r\n", 0), 0u);
  EXPECT_NE(bytes.find(" 9480 xxh3:1a2b3c4d5e6f7081\r\n"), std::string::npos) << bytes;
}

// A journal left by an earlier release's cut names no hash: its sums are
// XXH64, and it is read, and written again by the repair, as such.
TEST(SwapJournal, AnEarlierReleasesJournalIsReadWithItsXxh64Sums) {
  SwapJournal old = sample_journal();
  for (JournalVersion& v : old.versions) v.digest.kind = ChecksumKind::xxh64;
  const std::string bytes = format_journal(old);
  EXPECT_EQ(bytes.rfind("TALMERUNE journal 1\r\n", 0), 0u);
  EXPECT_NE(bytes.find(" 9480 1a2b3c4d5e6f7081\r\n"), std::string::npos) << bytes;
  std::string why;
  const std::optional<SwapJournal> back = parse_journal(bytes, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_TRUE(*back == old);
  EXPECT_EQ(back->versions[0].digest.kind, ChecksumKind::xxh64);
}

// A repair's journal keeps the steps of the command it heals (version 3):
// read back as written, beside its own steps, and damaged anywhere refused.
TEST(SwapJournal, ARepairsJournalKeepsTheStepsOfTheCommandItHeals) {
  SwapJournal repair = sample_journal();
  repair.command_steps = {
      {JournalStep::Kind::rename, JournalStep::Phase::first,
       "MAINT.OLD/20261220.001/VERSION.RE$", "MAINT.OLD/20261220.001/VERSION.REC"},
      {JournalStep::Kind::replace, JournalStep::Phase::last, "MAINT.UN$", "MAINT.UND"}};
  const std::string bytes = format_journal(repair);
  EXPECT_EQ(bytes.rfind("TALMERUNE journal 3\r\n", 0), 0u);
  EXPECT_NE(bytes.find("\r\ncommand-step replace last MAINT.UN$ MAINT.UND\r\ncheck "),
            std::string::npos)
      << bytes;
  std::string why;
  const std::optional<SwapJournal> back = parse_journal(bytes, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_TRUE(*back == repair);
  EXPECT_EQ(&command_steps_of(*back), &back->command_steps);
  // A command's own journal has none: its steps are the command's.
  const SwapJournal own = sample_journal();
  EXPECT_EQ(&command_steps_of(own), &own.steps);
  std::string line_damaged = bytes;
  line_damaged.replace(line_damaged.find("command-step replace"), 20, "command-step replace!");
  EXPECT_FALSE(parse_journal(line_damaged, &why));
  // Its paths are held to the program's own names as a step's are.
  SwapJournal hostile = repair;
  hostile.command_steps.push_back(
      {JournalStep::Kind::replace, JournalStep::Phase::last, "MAINT.UN$", "../../etc/passwd"});
  EXPECT_FALSE(parse_journal(format_journal(hostile), &why));
  EXPECT_NE(why.find("line "), std::string::npos) << why;
}

TEST(SwapJournal, ADamagedOrShortJournalIsRefused) {
  const std::string bytes = format_journal(sample_journal());
  std::string why;
  // Any one byte changed, and any cut short, is refused.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
    EXPECT_FALSE(parse_journal(damaged, &why)) << "byte " << i;
  }
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(parse_journal(bytes.substr(0, size), &why)) << size << " bytes";
  EXPECT_FALSE(parse_journal(bytes + "name X\r\n", &why));
  EXPECT_NE(why.find("after the check"), std::string::npos) << why;
}

// A journal that cannot be read stops every command: the program cannot
// tell from it where the BBS's files are, and guesses nothing.
TEST(SwapJournal, ACommandThatFindsADamagedJournalTouchesNothing) {
  using namespace test_bbs;
  FakePlatform fake;
  add_sample_bbs(fake, 10);
  std::string damaged = format_journal(sample_journal());
  damaged[30] = 'X';
  fake.add_file("MAINT.JNL", damaged);
  const auto left = snapshot(fake);
  for (const std::vector<std::string>& words :
       {FULL_RUN, std::vector<std::string>{"talmerune", "--undo"},
        std::vector<std::string>{"talmerune", "--go-back"},
        std::vector<std::string>{"talmerune", "--finish-swap"}}) {
    SCOPED_TRACE(words[1]);
    fake.fake_console() = FakeConsole{};
    EXPECT_EQ(run_maintenance(fake, words), EXIT_FAILED);
    EXPECT_NE(fake.fake_console().err.find("MAINT.JNL is not a whole journal"), std::string::npos)
        << fake.fake_console().err;
    EXPECT_TRUE(snapshot(fake) == left);
  }
}

}  // namespace
