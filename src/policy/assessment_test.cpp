// Tests the assessment of worked users and of users at the edges of each
// setting.
#include "policy/assessment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "bbsdata/byte_order.h"
#include "bbsdata/record_format.h"

namespace {

using Flags = std::array<std::uint8_t, 4>;  // sets A, B, C, D

// The outcome of a row decides which checks run. check_case turns it into the two deletion flags
// and the exempt flag, with dropped_both setting both deletions, and only a row marked assessed
// may have its record changed.
enum class Outcome { assessed, exempt, dropped_level, dropped_inactive, dropped_both };

// Ram3 Llow10 Lnor20 Lvip50 Kil5 Del30 FnorD4 FlowC5 FvipD1: both modes.
RunSettings both_modes() {
  RunSettings s;
  s.ram = 3;
  s.llow = 10;
  s.lnor = 20;
  s.lvip = 50;
  s.kil = 5;
  s.del = 30;
  s.levels_mode = true;
  s.flags_mode = true;
  // fnor and flow hold a set and a one-bit mask: {3, 0x08} is set D, bit 3, so D4, and {2, 0x10}
  // is set C, bit 4, so C5.
  s.fnor = {3, 0x08};
  s.flow = {2, 0x10};
  // fvip holds a bit number, not a mask, so {3, 0} is D1. Writing {3, 0x01} here would name D2.
  s.fvip = {3, 0};
  return s;
}

// Log alone: every default, neither mode, exemption flag A1.
RunSettings log_alone() {
  RunSettings s;
  s.ram = 10;
  s.del = 1000;
  // The two modes stay false and Kil stays 0, so level -1 is dropped while level 0 is kept. fvip
  // stays {0, 0}, which is A1, the flag the exempt row of this group sets.
  s.log = true;
  return s;
}

// Ram3 FnorB2 FlowB2 FvipD1: flags mode only, one flag for both switches.
RunSettings one_flag_both_ways() {
  RunSettings s;
  s.ram = 3;
  s.del = 1000;
  s.flags_mode = true;
  // With B2 as the flag of both switches, the table expects it clear whether the ratio is OK (0x02
  // becomes 0) or too high (0x03 becomes 0x01), so clearing must win over setting.
  s.fnor = {1, 0x02};
  s.flow = {1, 0x02};
  s.fvip = {3, 0};
  return s;
}

// The settings come in by value, so the change is made to a copy and the base can be reused for
// the next variant.
template <typename Change>
RunSettings with(RunSettings s, Change change) {
  change(s);
  return s;
}

// One row of a table. The ratio is checked for every outcome, but level_after, flags_after and row
// are read only when the outcome is assessed, and the bar fields only when the row is a bar. What
// a dropped or exempt row gives for them is not compared.
struct Case {
  const char* label;
  RunSettings settings;
  std::int16_t level;
  std::int16_t calls;
  std::int16_t messages;  // a stored 65531 is -5, and so on
  const char* last_call;
  std::int16_t days;      // what last_call gives against today
  bool attribute_bit4;
  Flags flags_before;
  Outcome outcome;
  // Compared without tolerance, so a quotient that a float can't hold is written out as the float
  // nearest to it: 2 calls over 5 messages is 0.4000000059604644775390625.
  float ratio;
  std::int16_t level_after;
  Flags flags_after;
  BulletinRow row;
  float bar_value;
  std::int16_t bar_mark;
  // Must stay the last member: rows that leave it out get this default, and only the two 380-day
  // rows name a day of their own.
  const char* today = "06-15-90";
};

// Turns both today's date and the last call into day numbers by the same route, so the difference
// checked in check_case and the one assess_user works out start from the same numbers.
DayNumber day_of(std::string_view text) {
  CalendarDate date = parse_last_call_date(text);
  return day_number(date.day, date.month, date.year2);
}

// Writes the length byte, then the characters, with no terminator; "Joe Caller" gives 10 and ten
// characters. The text must fit its field, and the rest of the field keeps the fill pattern of
// make_user.
void put_counted(UserRecord& user, std::size_t offset, std::string_view text) {
  user.image[offset] = static_cast<unsigned char>(text.size());
  std::memcpy(user.image.data() + offset + 1, text.data(), text.size());
}

// Every byte the assessment must not touch holds a value of its own, so a
// stray write anywhere in the record shows.
UserRecord make_user(const Case& c) {
  UserRecord user;
  // Because 37 is odd, the low byte takes all 256 values before one repeats: byte 0 is 11, byte 1
  // is 48, and byte 7 is 270 cut to 14. The fill has to come before the fields below, or it would
  // overwrite them.
  for (std::size_t i = 0; i < user.image.size(); ++i) {
    user.image[i] = static_cast<unsigned char>(i * 37 + 11);
  }
  put_counted(user, USER_NAME_OFFSET, "Joe Caller");
  put_counted(user, LAST_CALL_DATE_OFFSET, c.last_call);
  // Every other attribute bit is the opposite of bit 4, so only bit 4 can
  // be what protects the user.
  user.image[ATTRIBUTE_OFFSET] = c.attribute_bit4 ? 0x10 : 0xef;
  for (std::size_t set = 0; set < 4; ++set) user.set_flags(set, c.flags_before[set]);
  put_le16(user.image.data(), MESSAGES_OFFSET, c.messages);
  put_le16(user.image.data(), SECURITY_LEVEL_OFFSET, c.level);
  put_le16(user.image.data(), CALLS_OFFSET, c.calls);
  return user;
}

void expect_same(const Assessment& a, const Assessment& b) {
  EXPECT_EQ(a.deleted_low_level, b.deleted_low_level);
  EXPECT_EQ(a.deleted_inactive, b.deleted_inactive);
  EXPECT_EQ(a.exempt, b.exempt);
  EXPECT_EQ(std::memcmp(&a.ratio, &b.ratio, sizeof a.ratio), 0) << a.ratio << " " << b.ratio;
  EXPECT_EQ(a.level_before, b.level_before);
  EXPECT_EQ(a.level_after, b.level_after);
  EXPECT_EQ(a.row, b.row);
  EXPECT_EQ(std::memcmp(&a.bar_value, &b.bar_value, sizeof a.bar_value), 0);
  EXPECT_EQ(a.bar_mark, b.bar_mark);
  EXPECT_EQ(a.days_since_last_call, b.days_since_last_call);
  EXPECT_EQ(a.spared_by_attribute, b.spared_by_attribute);
  EXPECT_EQ(a.flags_before, b.flags_before);
  EXPECT_EQ(a.flags_after, b.flags_after);
}

// The plan of the settings gives for `user` what assess_user gives, and
// leaves the same bytes. Returns whether it did, to stop at the first.
bool expect_plan_gives(const AssessmentPlan& plan, const RunSettings& settings, DayNumber today,
                       const UserRecord& user) {
  UserRecord by_rules = user, by_plan = user;
  const Assessment expected = assess_user(by_rules, settings, today);
  const Assessment planned = plan.assess(by_plan);
  EXPECT_TRUE(by_plan.image == user.image) << "the plan changed the record it assessed";
  apply_assessment(by_plan, planned);
  expect_same(planned, expected);
  EXPECT_TRUE(by_plan.image == by_rules.image) << "the plan left other bytes";
  return !::testing::Test::HasFailure();
}

void check_case(const Case& c) {
  SCOPED_TRACE(c.label);
  ASSERT_EQ(day_difference(day_of(c.today), day_of(c.last_call)), c.days)
      << "the table's last-call date does not give its days";

  UserRecord user = make_user(c);
  const UserRecord before = user;
  Assessment a = assess_user(user, c.settings, day_of(c.today));
  expect_plan_gives(AssessmentPlan(c.settings, day_of(c.today)), c.settings, day_of(c.today),
                    before);

  bool by_level = c.outcome == Outcome::dropped_level || c.outcome == Outcome::dropped_both;
  bool by_inactivity =
      c.outcome == Outcome::dropped_inactive || c.outcome == Outcome::dropped_both;
  EXPECT_EQ(a.deleted_low_level, by_level);
  EXPECT_EQ(a.deleted_inactive, by_inactivity);
  EXPECT_EQ(a.dropped(), by_level || by_inactivity);
  EXPECT_EQ(a.exempt, c.outcome == Outcome::exempt);
  EXPECT_EQ(a.ratio, c.ratio);  // exactly the float, no tolerance
  EXPECT_EQ(a.level_before, c.level);
  EXPECT_EQ(a.days_since_last_call, c.days);
  EXPECT_EQ(a.spared_by_attribute, c.attribute_bit4 && c.days > c.settings.del);

  if (c.outcome != Outcome::assessed) {
    // Dropped and exempt users are left exactly as read.
    EXPECT_EQ(a.level_after, c.level);
    EXPECT_EQ(a.row, BulletinRow::none);
    EXPECT_TRUE(user.image == before.image) << "the record was changed";
    EXPECT_EQ(a.flags_after, a.flags_before);
    return;
  }

  EXPECT_EQ(a.level_after, c.level_after);
  EXPECT_EQ(a.row, c.row);
  if (c.row == BulletinRow::bar) {
    EXPECT_EQ(a.bar_value, c.bar_value);
    EXPECT_EQ(a.bar_mark, c.bar_mark);
  }

  UserRecord expected = before;
  put_le16(expected.image.data(), SECURITY_LEVEL_OFFSET, c.level_after);
  for (std::size_t set = 0; set < 4; ++set) expected.set_flags(set, c.flags_after[set]);
  EXPECT_EQ(a.flags_after, static_cast<std::uint32_t>(c.flags_after[0] | c.flags_after[1] << 8 |
                                                      c.flags_after[2] << 16 |
                                                      static_cast<std::uint32_t>(c.flags_after[3]) << 24));
  for (std::size_t i = 0; i < expected.image.size(); ++i) {
    EXPECT_EQ(user.image[i], expected.image[i]) << "byte " << i;
  }
}

constexpr Flags NONE = {0, 0, 0, 0};
// CLEAR and SET give the state of attribute bit 4 in a row; they have nothing to do with the user
// flags.
constexpr bool CLEAR = false;
constexpr bool SET = true;
constexpr auto NO_ROW = BulletinRow::none;
constexpr auto NO_MSG = BulletinRow::no_messages;
constexpr auto BAR = BulletinRow::bar;

// Today is 06-15-90. Last calls 0 to 1001 days before it:
// 06-15-90 0, 06-13-90 2, 06-12-90 3, 06-10-90 5, 05-15-90 30, 05-14-90 31,
// 05-10-89 400, 09-19-87 1000, 09-18-87 1001.
TEST(Assessment, WorkedUsers) {
  const RunSettings both = both_modes(), defaults = log_alone(), one_flag = one_flag_both_ways();
  // Bar value and mark are five times the ratio and Ram, worked out in float. 21 calls over 5
  // messages give 4.19999980926513671875; five times that lies halfway between two floats and
  // rounds to 21.0, so cell 21 of the bar is filled. At Ram 3 a ratio of 2.2 gets a bar and 2.0
  // gets none.
  const Case cases[] = {
      // label, settings, level, calls, messages, last call, days, bit 4, flags before,
      // outcome, ratio, level after, flags after, row, bar value, bar mark
      {"both modes: level at Kil", both, 5, 40, 10, "06-12-90", 3, CLEAR, NONE,
       Outcome::dropped_level, 4.0f, 5, NONE, NO_ROW, 0, 0},
      {"both modes: level 0 is never deleted", both, 0, 40, 10, "06-12-90", 3, CLEAR, NONE,
       Outcome::assessed, 4.0f, 0, {0, 0, 0x10, 0}, BAR, 20.0f, 15},
      {"both modes: one day past Del", both, 20, 100, 10, "05-14-90", 31, CLEAR, NONE,
       Outcome::dropped_inactive, 10.0f, 20, NONE, NO_ROW, 0, 0},
      {"both modes: bit 4 keeps an inactive user", both, 20, 100, 10, "05-14-90", 31, SET, NONE,
       Outcome::assessed, 10.0f, 10, {0, 0, 0x10, 0}, BAR, 50.0f, 15},
      {"both modes: ratio equal to Ram is OK", both, 30, 9, 3, "06-13-90", 2, CLEAR, {0, 0, 0x10, 0},
       Outcome::assessed, 3.0f, 20, {0, 0, 0, 0x08}, BAR, 15.0f, 15},
      {"both modes: ratio 1 with more calls than Ram", both, 30, 12, 12, "06-13-90", 2, CLEAR, NONE,
       Outcome::assessed, 1.0f, 50, {0, 0, 0, 0x08}, NO_ROW, 0, 0},
      {"both modes: ratio 0.4", both, 30, 2, 5, "06-13-90", 2, CLEAR, NONE,
       Outcome::assessed, 0.4000000059604644775390625f, 20, {0, 0, 0, 0x08}, NO_ROW, 0, 0},
      {"both modes: no messages", both, 30, 7, 0, "06-13-90", 2, CLEAR, {0, 0, 0, 0x08},
       Outcome::assessed, 1000.0f, 10, {0, 0, 0x10, 0}, NO_MSG, 0, 0},
      {"both modes: 1000 calls, 1 message", both, 30, 1000, 1, "06-13-90", 2, CLEAR, NONE,
       Outcome::assessed, 1000.0f, 10, {0, 0, 0x10, 0}, NO_MSG, 0, 0},
      {"both modes: both deletions, exempt or not", both, 5, 50, 1, "05-10-89", 400, CLEAR, {0, 0, 0, 0x01},
       Outcome::dropped_both, 50.0f, 5, {0, 0, 0, 0x01}, NO_ROW, 0, 0},
      {"both modes: level below Llow stays", both, 8, 10, 3, "06-15-90", 0, CLEAR, NONE,
       Outcome::assessed, 3.3333332538604736328125f, 8, {0, 0, 0x10, 0}, BAR,
       16.6666660308837890625f, 15},
      {"both modes: days equal to Del", both, 30, 11, 5, "05-15-90", 30, CLEAR, NONE,
       Outcome::assessed, 2.2000000476837158203125f, 20, {0, 0, 0, 0x08}, BAR, 11.0f, 15},
      {"both modes: bar value rounds the tie to even", both, 30, 21, 5, "06-10-90", 5, CLEAR, NONE,
       Outcome::assessed, 4.19999980926513671875f, 10, {0, 0, 0x10, 0}, BAR, 21.0f, 15},
      {"both modes: exempt by D1", both, 30, 100, 1, "06-10-90", 5, CLEAR, {0, 0, 0, 0x09},
       Outcome::exempt, 100.0f, 30, {0, 0, 0, 0x09}, NO_ROW, 0, 0},

      {"log alone: negative level below Kil 0", defaults, -1, 40, 10, "06-12-90", 3, CLEAR, NONE,
       Outcome::dropped_level, 4.0f, -1, NONE, NO_ROW, 0, 0},
      {"log alone: nothing switched", defaults, 0, 95, 10, "06-12-90", 3, CLEAR, NONE,
       Outcome::assessed, 9.5f, 0, NONE, BAR, 47.5f, 50},
      {"log alone: one day past Del 1000", defaults, 10, 90, 10, "09-18-87", 1001, CLEAR, NONE,
       Outcome::dropped_inactive, 9.0f, 10, NONE, NO_ROW, 0, 0},
      {"log alone: exempt by A1, days equal to Del", defaults, 10, 90, 10, "09-19-87", 1000, CLEAR,
       {0x01, 0, 0, 0}, Outcome::exempt, 9.0f, 10, {0x01, 0, 0, 0}, NO_ROW, 0, 0},
      {"log alone: ratio well below Ram", defaults, 10, 10, 3, "06-12-90", 3, CLEAR, NONE,
       Outcome::assessed, 3.3333332538604736328125f, 10, NONE, NO_ROW, 0, 0},

      {"one flag: same flag, ratio OK", one_flag, 10, 6, 3, "06-12-90", 3, CLEAR, {0, 0x02, 0, 0},
       Outcome::assessed, 2.0f, 10, NONE, NO_ROW, 0, 0},
      {"one flag: same flag, ratio too high", one_flag, 10, 60, 3, "06-12-90", 3, CLEAR, {0, 0x03, 0, 0},
       Outcome::assessed, 20.0f, 10, {0, 0x01, 0, 0}, BAR, 100.0f, 15},
  };
  for (const Case& c : cases) check_case(c);
}

TEST(Assessment, EdgeUsers) {
  const RunSettings both = both_modes(), defaults = log_alone();
  // With Ram -2, a ratio of 0.5 earns the bonus and is also too high, so level 30 goes to 50 and
  // then to Llow 10.
  const RunSettings negative_ram = with(both, [](RunSettings& s) { s.ram = -2; });
  // The final level 10 above does not show that the bonus was given. With Llow 60 the level stays
  // at 50, a value only Lvip supplies.
  const RunSettings negative_ram_high_llow = with(negative_ram, [](RunSettings& s) { s.llow = 60; });
  // From 12-31-88 to 01-15-90 is 365 + 15 = 380 days. Del 380 must keep the user and Del 379 must
  // drop him, which pins the comparison to a day.
  const RunSettings del_380 = with(both, [](RunSettings& s) { s.del = 380; });
  const RunSettings del_379 = with(both, [](RunSettings& s) { s.del = 379; });
  // flag_mask gives 0 for bit 8 and for bit -1, so even a user with all eight flags of the set is
  // not exempt.
  const RunSettings fvip_d9 = with(both, [](RunSettings& s) { s.fvip = {3, 8}; });
  const RunSettings fvip_a0 = with(both, [](RunSettings& s) { s.fvip = {0, -1}; });
  // Mask 0 sets nothing in D, but the other switch still works: C5 is cleared while D stays 0x06.
  const RunSettings fnor_d9 = with(both, [](RunSettings& s) { s.fnor = {3, 0}; });
  // A ratio of 1000 is OK at this Ram, yet the row is still the one for no messages, although one
  // message is stored. The row follows the ratio, not the count.
  const RunSettings ram_1000 = with(both, [](RunSettings& s) { s.ram = 1000; });
  // Five times 10000 is 50000, which a 16-bit mark holds as 50000 - 65536 = -15536, while the
  // float bar value stays 50000.
  const RunSettings ram_10000 = with(defaults, [](RunSettings& s) { s.ram = 10000; });
  // For 7 calls and 3 messages the bar value is five times the rounded ratio, 11.66666603;
  // rounding 35 / 3 once would give 11.66666698, and the exact comparison would tell them apart.
  const Case cases[] = {
      {"negative Ram: bonus, then degraded", negative_ram, 30, 5, 10, "06-13-90", 2, CLEAR, NONE,
       Outcome::assessed, 0.5f, 10, {0, 0, 0x10, 0}, BAR, 2.5f, -10},
      {"negative Ram: bonus below Llow stays", negative_ram_high_llow, 30, 5, 10, "06-13-90", 2,
       CLEAR, NONE, Outcome::assessed, 0.5f, 50, {0, 0, 0x10, 0}, BAR, 2.5f, -10},
      {"stored messages 65531 count as none", both, 30, 10, -5, "06-13-90", 2, CLEAR, NONE,
       Outcome::assessed, 1000.0f, 10, {0, 0, 0x10, 0}, NO_MSG, 0, 0},
      {"stored calls 65436 give a negative ratio, OK", both, 30, -100, 10, "06-13-90", 2, CLEAR,
       NONE, Outcome::assessed, -10.0f, 20, {0, 0, 0, 0x08}, NO_ROW, 0, 0},
      {"bar value from the float ratio, not the exact quotient", both, 30, 7, 3, "06-13-90", 2,
       CLEAR, NONE, Outcome::assessed, 2.3333332538604736328125f, 20, {0, 0, 0, 0x08}, BAR,
       11.6666660308837890625f, 15},
      {"ratio 1 with calls equal to Ram: no bonus", both, 30, 3, 3, "06-13-90", 2, CLEAR, NONE,
       Outcome::assessed, 1.0f, 20, {0, 0, 0, 0x08}, NO_ROW, 0, 0},
      {"Ram 1000: the no-message ratio is OK", ram_1000, 30, 1000, 1, "06-13-90", 2, CLEAR, NONE,
       Outcome::assessed, 1000.0f, 20, {0, 0, 0, 0x08}, NO_MSG, 0, 0},
      {"bar mark in 16 bits", ram_10000, 30, 20000, 2, "06-13-90", 2, CLEAR, NONE,
       Outcome::assessed, 10000.0f, 30, NONE, BAR, 50000.0f, -15536},
      {"bit 4 does not protect a low level", both, 5, 40, 10, "05-10-89", 400, SET, NONE,
       Outcome::dropped_level, 4.0f, 5, NONE, NO_ROW, 0, 0},
      {"last call after today", both, 30, 40, 10, "06-20-90", -5, CLEAR, NONE,
       Outcome::assessed, 4.0f, 10, {0, 0, 0x10, 0}, BAR, 20.0f, 15},
      {"380 days across the sign change, Del 380", del_380, 30, 9, 3, "12-31-88", 380, CLEAR,
       NONE, Outcome::assessed, 3.0f, 20, {0, 0, 0, 0x08}, BAR, 15.0f, 15, "01-15-90"},
      {"380 days across the sign change, Del 379", del_379, 30, 9, 3, "12-31-88", 380, CLEAR,
       NONE, Outcome::dropped_inactive, 3.0f, 30, NONE, NO_ROW, 0, 0, "01-15-90"},
      {"Fvip D9 exempts nobody; other bits kept", fvip_d9, 30, 40, 10, "06-13-90", 2, CLEAR,
       {0, 0, 0, 0xff}, Outcome::assessed, 4.0f, 10, {0, 0, 0x10, 0xf7}, BAR, 20.0f, 15},
      {"Fvip A0 exempts nobody", fvip_a0, 30, 40, 10, "06-13-90", 2, CLEAR, {0xff, 0, 0, 0},
       Outcome::assessed, 4.0f, 10, {0xff, 0, 0x10, 0}, BAR, 20.0f, 15},
      {"Fnor without a flag changes no D bit", fnor_d9, 30, 9, 3, "06-13-90", 2, CLEAR,
       {0, 0, 0x10, 0x06}, Outcome::assessed, 3.0f, 20, {0, 0, 0, 0x06}, BAR, 15.0f, 15},
      {"ratio OK keeps every other bit (D1 clear)", both, 30, 9, 3, "06-13-90", 2, CLEAR,
       {0xff, 0xff, 0xff, 0xf6}, Outcome::assessed, 3.0f, 20, {0xff, 0xff, 0xef, 0xfe}, BAR,
       15.0f, 15},
      {"ratio too high keeps every other bit (D1 clear)", both, 30, 40, 10, "06-13-90", 2, CLEAR,
       {0xff, 0xff, 0xef, 0xfe}, Outcome::assessed, 4.0f, 10, {0xff, 0xff, 0xff, 0xf6}, BAR,
       20.0f, 15},
  };
  for (const Case& c : cases) check_case(c);
}

// The plan made once for the settings gives what the rules give, for
// records of every kind under settings at their edges: the same flag for
// Fnor and Flow, a flag in no set, masks of 0, Fvip naming no flag,
// negative and large Ram, either mode; every last call MM-DD-YY of two-digit
// fields and odd texts; levels, counts and flags of every sign.
TEST(Assessment, ThePlanGivesWhatTheRulesGive) {
  const RunSettings both = both_modes(), defaults = log_alone(), one_flag = one_flag_both_ways();
  const RunSettings settings[] = {
      both,
      defaults,
      one_flag,
      with(both, [](RunSettings& s) { s.flow = {3, 0x08}; }),
      with(both, [](RunSettings& s) { s.fnor = {4, 0x01}; s.flow = {-1, 0x80}; }),
      with(both, [](RunSettings& s) { s.fnor.mask = 0; s.fvip = {3, 8}; }),
      with(both, [](RunSettings& s) { s.fvip = {-1, 0}; s.kil = -32768; s.del = -5; }),
      with(both, [](RunSettings& s) { s.ram = -3; s.lvip = 5; s.llow = 10; }),
      with(both, [](RunSettings& s) { s.ram = -32768; s.kil = 32767; }),
      with(both, [](RunSettings& s) { s.ram = 32767; s.del = 32767; s.levels_mode = false; }),
      with(both, [](RunSettings& s) { s.ram = 1000; s.flags_mode = false; s.fvip = {0, 7}; }),
      with(defaults, [](RunSettings& s) { s.ram = 1; s.del = 0; s.fvip = {2, 3}; }),
      with(defaults, [](RunSettings& s) { s.fvip = {2, 8}; }),
  };
  const DayNumber todays[] = {day_of("06-15-90"), day_of("01-01-27"), day_of("12-31-99"), -32768};
  std::uint64_t state = 1990;
  auto random = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 32);
  };
  const std::int16_t edges[] = {0, 1, -1, 2, 3, 9, 10, 20, 1000, 32767, -32768};
  auto any16 = [&] {
    const std::uint32_t r = random();
    return (r & 3) == 0 ? static_cast<std::int16_t>(r >> 16) : edges[(r >> 2) % std::size(edges)];
  };
  auto user_of = [&](const char* date) {
    UserRecord user;
    for (auto& byte : user.image) byte = static_cast<unsigned char>(random());
    if (date) put_counted(user, LAST_CALL_DATE_OFFSET, date);
    if (!date && (random() & 1)) user.image[LAST_CALL_DATE_OFFSET] = static_cast<unsigned char>(random() % 12);
    put_le16(user.image.data(), SECURITY_LEVEL_OFFSET, any16());
    put_le16(user.image.data(), CALLS_OFFSET, any16());
    put_le16(user.image.data(), MESSAGES_OFFSET, random() % 4 == 0 ? 0 : any16());
    for (std::size_t set = 0; set < 4; ++set)
      if (random() % 3 == 0) user.set_flags(set, 0);
    return user;
  };
  std::vector<AssessmentPlan> plans;  // settings by today
  for (const RunSettings& s : settings)
    for (DayNumber today : todays) plans.emplace_back(s, today);
  auto check = [&](const UserRecord& user) {
    const std::size_t s = random() % std::size(settings), t = random() % std::size(todays);
    return expect_plan_gives(plans[s * std::size(todays) + t], settings[s], todays[t], user);
  };
  char date[9];
  for (int day = 0; day < 100; ++day)
    for (int month = 0; month < 100; ++month)
      for (int year = 0; year < 100; ++year) {
        std::snprintf(date, sizeof date, "%02d-%02d-%02d", month, day, year);
        ASSERT_TRUE(check(user_of(date))) << date;
      }
  const char* odd[] = {"6-15-90", "06/15/90", "06-15-9", "0a-15-90", "06-15-90x", "99-99-99",
                       ":0-00-00", "/9-00-00", "00-00-0:", nullptr};
  for (int i = 0; i < 200000; ++i) ASSERT_TRUE(check(user_of(odd[random() % std::size(odd)])));
  // Eight bytes of NULs, and one "06-15-90" after them, into fresh plans.
  for (int with_date = 0; with_date < 2; ++with_date) {
    UserRecord user = user_of(nullptr);
    user.image[LAST_CALL_DATE_OFFSET] = static_cast<unsigned char>(8 + random() % 248);
    std::memset(user.image.data() + LAST_CALL_DATE_OFFSET + 1, 0, 8);
    const AssessmentPlan plan(both, todays[0]);
    if (with_date) {
      ASSERT_TRUE(expect_plan_gives(plan, both, todays[0], user_of("06-15-90")));
    }
    ASSERT_TRUE(expect_plan_gives(plan, both, todays[0], user));
  }
}

}  // namespace
