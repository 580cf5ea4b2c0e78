// Option words and day numbers as they show in the rewritten USERS.BBS:
// each case runs the real program on one user and reads back the record.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "testing/user_records.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

// Outcome of one run as read back from disk. When `kept` is false the level and flags are zero, so
// the expected value of a dropped user must be {false, 0, {}}.
struct Outcome {
  bool kept;
  std::int16_t level;
  std::array<std::uint8_t, 4> flags;
};

Outcome run_one(const TestUser& user, const std::vector<std::string>& words,
                const char* clock) {
  ScratchDir dir;
  put_one_user_bbs(dir, user);
  // The one user may be dropped: every user of the base, which the run
  // lets go only when told.
  std::vector<std::string> all = words;
  all.push_back("--max-drop=100");
  RunOutput r = run_program(dir.path(), all, clock);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string users = dir.get("USERS.BBS");
  // Dividing first counts the users: one 158-byte record asks for 400 bytes of LASTREAD.BBS, an
  // empty USERS.BBS for none.
  EXPECT_EQ(dir.get("LASTREAD.BBS").size(), users.size() / 158 * 400);
  // Any size but exactly one record counts as dropped, which also keeps the reads below, up to
  // byte 133, inside the string.
  if (users.size() != 158) return {false, 0, {}};
  // The cast matters where char is signed: a low level byte of 0x80 or more would otherwise extend
  // its sign over the high byte.
  auto byte = [&](int i) { return static_cast<std::uint8_t>(users[static_cast<std::size_t>(i)]); };
  // The level is stored low byte first: 0x0F, 0x00 reads as 15, and 0xFF, 0xFF becomes -1 through
  // the 16-bit cast.
  return {true, static_cast<std::int16_t>(byte(132) | (byte(133) << 8)),
          {byte(120), byte(121), byte(122), byte(123)}};
}

}  // namespace

// The limit is inclusive, so cases come in pairs: a difference equal to the Del number keeps the
// user, one more drops. Differences are in the program's own day count, not calendar days:
// 11-21-26 to 12-20-26 is 29 calendar days but counts as 30. The 29012 of 99 to 00 is 65536 -
// 36524, a step back of about a century wrapped to 16 bits.
TEST(DaysSinceLastCall, DeletionBoundaryInTheRewrittenFile) {
  struct Case {
    const char* what;
    const char* clock;
    const char* last_call;
    std::uint8_t attribute;
    const char* del;
    bool kept;
  } cases[] = {
      {"30 days, Del30: kept", "2026-12-20 12:00:00", "11-21-26", 0, "Del30", true},
      {"31 days, Del30: dropped", "2026-12-20 12:00:00", "11-20-26", 0, "Del30", false},
      {"31 days, bit 4 protects", "2026-12-20 12:00:00", "11-20-26", 0x10, "Del30", true},
      {"across the change of sign, 380 days: kept with Del380", "1990-01-15 09:00:00",
       "12-31-88", 0, "Del380", true},
      {"across the change of sign, 380 days: dropped with Del379", "1990-01-15 09:00:00",
       "12-31-88", 0, "Del379", false},
      {"99 to 00 is 29012 days: kept with Del29012", "2000-01-01 09:00:00", "12-31-99", 0,
       "Del29012", true},
      {"99 to 00 is 29012 days: dropped with Del29011", "2000-01-01 09:00:00", "12-31-99", 0,
       "Del29011", false},
      {"a last call after today is never inactive", "2026-12-20 12:00:00", "12-25-26", 0,
       "Del1", true},
      {"a call before 2000 counts as in the future today", "2026-12-20 12:00:00", "12-31-99",
       0, "Del1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestUser u;
    u.name = "Boundary";
    u.last_call = c.last_call;
    u.attribute = c.attribute;
    EXPECT_EQ(run_one(u, {c.del}, c.clock).kept, c.kept);
  }
}

// The ratio 4.2 lies between Ram3 and Ram5, so the Ram word decides whether it is too high or
// normal. The level moves only in rows that also give an Lnor or Llow word: Ram3 with Lnor25 ends
// at 15, while Ram3 with flag words alone stays at 30.
TEST(OptionWords, ShowInTheRewrittenUserRecord) {
  // The user: level 30, 21 calls and 5 messages (ratio 4.2), last call five
  // days before the run, flags as given.
  struct Case {
    // Order counts: of ram5 and RAM3 the first holds, whatever its case.
    std::vector<std::string> words;
    // Sets A to D in order, flag n being bit n - 1: C5 is 0x10 in the third byte, D4 is 0x08 in
    // the fourth.
    std::array<std::uint8_t, 4> flags_before;
    Outcome expected;
  } cases[] = {
      {{"Ram3", "Lnor25"}, {}, {true, 15, {}}},
      {{"Ram5", "Lnor25"}, {}, {true, 25, {}}},
      {{"ram5", "RAM3", "Lnor25"}, {}, {true, 25, {}}},
      {{"Ram", "3", "Lnor25"}, {}, {true, 25, {}}},
      {{"Llow0", "Ram3"}, {}, {true, 15, {}}},
      {{"Ram3", "FnorD4", "FlowC5"}, {}, {true, 30, {0, 0, 0x10, 0}}},
      {{"Ram5", "FnorD4", "FlowC5"}, {0, 0, 0x10, 0}, {true, 30, {0, 0, 0, 0x08}}},
      {{"Ram5", "fnorb3"}, {}, {true, 30, {0, 0x04, 0, 0}}},
      {{"Ram5", "FnorD4", "FnorC5"}, {}, {true, 30, {0, 0, 0, 0x08}}},
      {{"Ram5", "FnorD9"}, {0x55, 0, 0, 0}, {true, 30, {0x55, 0, 0, 0}}},
      {{"Ram5", "FnorE4", "Lnor25"}, {}, {true, 25, {}}},
      {{"Ram3", "Llow10", "FvipC8"}, {0, 0, 0x80, 0}, {true, 30, {0, 0, 0x80, 0}}},
      {{"Ram3", "Llow10"}, {0x01, 0, 0, 0}, {true, 30, {0x01, 0, 0, 0}}},
      {{"Ram3", "Llow10", "FvipC9"}, {0x01, 0, 0, 0}, {true, 10, {0x01, 0, 0, 0}}},
      {{"Kil30"}, {}, {false, 0, {}}},
      {{"Kil29"}, {}, {true, 30, {}}},
      {{"Del4"}, {}, {false, 0, {}}},
      {{"Del5"}, {}, {true, 30, {}}},
      {{"help"}, {}, {true, 30, {}}},
      {{"Lo", "Ram3"}, {}, {true, 30, {}}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& w : c.words) trace += w + " ";
    SCOPED_TRACE(trace);
    TestUser u;
    u.name = "Option Tester";
    u.level = 30;
    u.calls = 21;
    u.messages = 5;
    // Five days before the clock below, so Del4 drops the user and Del5 keeps it.
    u.last_call = "12-15-26";
    u.flags = c.flags_before;
    Outcome got = run_one(u, c.words, "2026-12-20 12:00:00");
    EXPECT_EQ(got.kept, c.expected.kept);
    EXPECT_EQ(got.level, c.expected.level);
    EXPECT_EQ(got.flags, c.expected.flags);
  }
}
