// The whole policy through the real program: a user base built from the
// worked rows of the threshold run (Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30
// Kil5 FvipD1), run on a fixed day, 20 December 2026.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/user_records.h"
#include "e2e_support.h"
#include "testing/screens.h"

using namespace e2e;

namespace {

// The day fixes each row's distance from its last call and the whole timestamp reappears in the
// log header, so a change here breaks both tests.
const char* const RUN_TIME = "2026-12-20 12:00:00";

// One row: the user as stored, then what the rewritten USERS.BBS must hold.
// Last-call dates are chosen for the days since the last call on 12-20-26:
// 12-20-26 is 0 days, 12-18-26 2, 12-17-26 3, 12-15-26 5, 11-21-26 30,
// 11-20-26 31, 11-16-25 400.
struct Row {
  // A dropped row is skipped by the comparison before its level_after and flags_after are read, so
  // their zeros there expect nothing.
  std::int16_t level, calls, messages;
  const char* last_call;
  std::uint8_t attribute;
  // One byte per flag set, in the order A to D, with flag 1 in bit 0: C5 is 0x10 in element 2, D4
  // is 0x08 in element 3.
  std::array<std::uint8_t, 4> flags;
  bool kept;
  std::int16_t level_after;
  std::array<std::uint8_t, 4> flags_after;
};

// Neighbouring rows sit on either side of a limit. Level 5 is dropped by Kil5, but levels 0 and 8
// stay. At 31 days a user goes unless the attribute is 0x10, while 30 days is still kept. A ratio
// of 9/3 = 3.00 is within Ram3 and swaps C5 for D4; 10/3 = 3.33 is over it, yet level 8 is not
// raised to 10. Exactly 1.00 earns level 50, but 2/5 = 0.40 only 20. Flag D1 preserves level and
// flags in the last row, but does not save the level 5 user from being dropped.
const Row ROWS[] = {
    {5, 40, 10, "12-17-26", 0x00, {0, 0, 0, 0}, false, 0, {}},
    {0, 40, 10, "12-17-26", 0x00, {0, 0, 0, 0}, true, 0, {0, 0, 0x10, 0}},
    {20, 100, 10, "11-20-26", 0x00, {0, 0, 0, 0}, false, 0, {}},
    {20, 100, 10, "11-20-26", 0x10, {0, 0, 0, 0}, true, 10, {0, 0, 0x10, 0}},
    {30, 9, 3, "12-18-26", 0x00, {0, 0, 0x10, 0}, true, 20, {0, 0, 0, 0x08}},
    {30, 12, 12, "12-18-26", 0x00, {0, 0, 0, 0}, true, 50, {0, 0, 0, 0x08}},
    {30, 2, 5, "12-18-26", 0x00, {0, 0, 0, 0}, true, 20, {0, 0, 0, 0x08}},
    {30, 7, 0, "12-18-26", 0x00, {0, 0, 0, 0x08}, true, 10, {0, 0, 0x10, 0}},
    {30, 1000, 1, "12-18-26", 0x00, {0, 0, 0, 0}, true, 10, {0, 0, 0x10, 0}},
    {5, 50, 1, "11-16-25", 0x00, {0, 0, 0, 0x01}, false, 0, {}},
    {8, 10, 3, "12-20-26", 0x00, {0, 0, 0, 0}, true, 8, {0, 0, 0x10, 0}},
    {30, 11, 5, "11-21-26", 0x00, {0, 0, 0, 0}, true, 20, {0, 0, 0, 0x08}},
    {30, 21, 5, "12-15-26", 0x00, {0, 0, 0, 0}, true, 10, {0, 0, 0x10, 0}},
    {30, 100, 1, "12-15-26", 0x00, {0, 0, 0, 0x09}, true, 30, {0, 0, 0, 0x09}},
};

// Numbers rows from 1, so index 13 gives "14". Two digits are overwritten in place, which limits
// the table to 99 rows.
std::string name_of(int i) {
  std::string n = "Threshold run caller no.00";  // 26 characters
  n[24] = static_cast<char>('0' + (i + 1) / 10);
  n[25] = static_cast<char>('0' + (i + 1) % 10);
  return n;
}

// SetUp builds the base and runs the program afresh for each test, so neither test sees files the
// other has changed.
class ThresholdRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < static_cast<int>(std::size(ROWS)); ++i) {
      const Row& r = ROWS[i];
      TestUser u;
      u.name = name_of(i);
      u.level = r.level;
      u.calls = r.calls;
      u.messages = r.messages;
      u.last_call = r.last_call;
      u.attribute = r.attribute;
      u.flags = r.flags;
      // Each record gets its own seed, so a companion record paired with the wrong user, or a
      // changed byte outside the known fields, shows up in the comparison.
      records.push_back(user_record(u, 500 + static_cast<unsigned>(i)));
      last_reads.push_back(random_bytes(400, 600 + static_cast<unsigned>(i)));
      combineds.push_back(random_bytes(200, 700 + static_cast<unsigned>(i)));
    }
    auto join = [](const std::vector<std::string>& parts) {
      std::string all;
      for (const auto& p : parts) all += p;
      return all;
    };
    dir.put("USERS.BBS", join(records));
    dir.put("LASTREAD.BBS", join(last_reads));
    dir.put("COMBINED.BBS", join(combineds));
    dir.put("CONFIG.BBS", config_file(""));
    result = run_program(dir.path(),
                         {"Ram3", "Llow10", "Lnor20", "Lvip50", "FnorD4", "FlowC5", "Del30",
                          "Kil5", "FvipD1", "Log"},
                         RUN_TIME);
  }

  ScratchDir dir;
  std::vector<std::string> records, last_reads, combineds;
  RunOutput result;
};

}  // namespace

TEST_F(ThresholdRun, RewrittenFilesHoldTheKeptUsersInLockstep) {
  ASSERT_EQ(result.status, 0) << result.err;
  std::string users, last_read, combined;
  for (std::size_t i = 0; i < std::size(ROWS); ++i) {
    const Row& r = ROWS[i];
    if (!r.kept) continue;
    std::string expected = records[i];
    // The level is stored low byte first: 50 becomes 0x32, 0x00. Only these two bytes and the four
    // flag bytes may differ from the input record.
    expected[132] = static_cast<char>(r.level_after & 0xff);
    expected[133] = static_cast<char>((r.level_after >> 8) & 0xff);
    for (int s = 0; s < 4; ++s) expected[120 + s] = static_cast<char>(r.flags_after[s]);
    users += expected;
    last_read += last_reads[i];
    combined += combineds[i];
  }
  EXPECT_EQ(dir.get("USERS.BBS"), users);
  EXPECT_EQ(dir.get("LASTREAD.BBS"), last_read);
  EXPECT_EQ(dir.get("COMBINED.BBS"), combined);
  // Fourteen rows less the three dropped leave 11, a check that does not depend on the table's
  // kept column.
  EXPECT_EQ(dir.get("USERS.BBS").size(), 11u * 158);
  EXPECT_EQ(dir.get("LASTREAD.BBS").size(), 11u * 400);
}

TEST_F(ThresholdRun, LogAndListingShowEachUserInOrder) {
  ASSERT_EQ(result.status, 0) << result.err;
  // The log gives the level after the run, and a user who fails both tests, like no.10, gets a
  // line for each reason.
  EXPECT_EQ(dir.get("RATIO.LOG"),
            "\r\n\r\n=-=-=-= TALMERUNE =-=-= Date: Sun Dec 20 12:00:00 2026\r\n\r\n"
            "\r\nThreshold run caller no.01 > Security Level too low - Deleted"
            "\r\nThreshold run caller no.02 - Level:     0 - Ratio :    4.00"
            "\r\nThreshold run caller no.03 > Too many days since last call - Deleted"
            "\r\nThreshold run caller no.04 - Level:    10 - Ratio :   10.00"
            "\r\nThreshold run caller no.05 - Level:    20 - Ratio :    3.00"
            "\r\nThreshold run caller no.06 - Level:    50 - Ratio :    1.00"
            "\r\nThreshold run caller no.07 - Level:    20 - Ratio :    0.40"
            "\r\nThreshold run caller no.08 - Level:    10 - Ratio : 1000.00"
            "\r\nThreshold run caller no.09 - Level:    10 - Ratio : 1000.00"
            "\r\nThreshold run caller no.10 > Security Level too low - Deleted"
            "\r\nThreshold run caller no.10 > Too many days since last call - Deleted"
            "\r\nThreshold run caller no.11 - Level:     8 - Ratio :    3.33"
            "\r\nThreshold run caller no.12 - Level:    20 - Ratio :    2.20"
            "\r\nThreshold run caller no.13 - Level:    10 - Ratio :    4.20"
            "\r\nThreshold run caller no.14 - Level:    30 - Ratio :  100.00");
  // The screen shows the level before the run, so no.04 reads 20 here and 10 in the log. Dropped
  // users are absent, and so is no.14, who holds D1.
  const std::string listing =
      "  > User : Threshold run caller no.02     - Niveau :     0 - Ratio :    4.00\n"
      "  > User : Threshold run caller no.04     - Niveau :    20 - Ratio :   10.00\n"
      "  > User : Threshold run caller no.05     - Niveau :    30 - Ratio :    3.00\n"
      "  > User : Threshold run caller no.06     - Niveau :    30 - Ratio :    1.00\n"
      "  > User : Threshold run caller no.07     - Niveau :    30 - Ratio :    0.40\n"
      "  > User : Threshold run caller no.08     - Niveau :    30 - Ratio : 1000.00\n"
      "  > User : Threshold run caller no.09     - Niveau :    30 - Ratio : 1000.00\n"
      "  > User : Threshold run caller no.11     - Niveau :     8 - Ratio :    3.33\n"
      "  > User : Threshold run caller no.12     - Niveau :    30 - Ratio :    2.20\n"
      "  > User : Threshold run caller no.13     - Niveau :    30 - Ratio :    4.20\n";
  EXPECT_EQ(result.out, screens::START + listing + screens::END);
}
