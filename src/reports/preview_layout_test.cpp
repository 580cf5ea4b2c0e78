// Tests the preview's text: the summary's counts, prose broken to the
// width, and the fields of a user's lines at and past their widths.
#include "reports/preview_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bbsdata/record_format.h"
#include "platform/shown_text.h"
#include "policy/run_settings.h"

namespace {

// The settings of "Ram3 FnorD4 FlowC5 Del30 Kil5 FvipD1".
RunSettings demo_settings() {
  RunSettings settings;
  settings.ram = 3;
  settings.del = 30;
  settings.kil = 5;
  settings.flags_mode = true;
  settings.fnor = {3, 0x08};
  settings.flow = {2, 0x10};
  settings.fvip = {3, 0};
  return settings;
}

// Users of every kind counted by their kind give the tally each user
// counted in turn gives: every verdict, level raised, lowered or kept,
// flags changed or not, each bulletin row, in any mixture.
TEST(PreviewSummary, UsersCountedByKindTallyAsEachInTurn) {
  std::uint64_t state = 29;
  auto random = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  };
  PreviewTally each;
  PreviewCounts counts;
  std::uint32_t flags_after = 0;
  for (int i = 0; i < 50000; ++i) {
    const std::uint32_t r = random();
    Assessment a;
    a.deleted_low_level = (r & 1) != 0 && (r & 0x300) == 0;
    a.deleted_inactive = (r & 2) != 0 && (r & 0xC00) == 0;
    a.exempt = (r & 4) != 0 && (r & 0x3000) == 0;
    a.spared_by_attribute = (r & 8) != 0;
    a.level_before = static_cast<std::int16_t>((r >> 4) % 3);
    a.level_after = static_cast<std::int16_t>((r >> 6) % 3);
    a.row = static_cast<BulletinRow>((r >> 14) % 3);
    const std::uint32_t bit = std::uint32_t{1} << (8 * ((r >> 16) % 4));
    flags_after = (r >> 18) % 2 != 0 ? flags_after | bit : flags_after & ~bit;
    a.flags_after = flags_after;
    tally_user(each, a);
    counts.add(a);
  }
  const PreviewTally by_kind = counts.tally();
  const std::uint64_t PreviewTally::*fields[] = {
      &PreviewTally::read, &PreviewTally::kept, &PreviewTally::exempt, &PreviewTally::dropped,
      &PreviewTally::dropped_for_level, &PreviewTally::dropped_for_inactivity,
      &PreviewTally::dropped_for_both, &PreviewTally::protected_by_attribute,
      &PreviewTally::levels_raised, &PreviewTally::levels_lowered, &PreviewTally::flags_changed,
      &PreviewTally::bar_rows, &PreviewTally::no_messages_rows};
  for (std::size_t f = 0; f < std::size(fields); ++f) {
    EXPECT_EQ(by_kind.*fields[f], each.*fields[f]) << "field " << f;
    EXPECT_GT(each.*fields[f], 0u) << "field " << f << " met no user";
  }
}

// The counts a sysop of a large base reads at a glance.
TEST(PreviewSummary, CountsWithTheirThousandsSetApart) {
  const RunSettings settings = demo_settings();
  PreviewTally tally;
  tally.read = 1'000'000;
  tally.kept = 998'765;
  tally.exempt = 12;
  tally.dropped = 1'223;
  tally.dropped_for_level = 1'000;
  tally.dropped_for_inactivity = 1'200;
  tally.dropped_for_both = 977;
  tally.levels_lowered = 54'321;
  tally.bar_rows = 4'000;
  tally.no_messages_rows = 321;
  EXPECT_EQ(preview_summary(tally, settings),
            "Users read      1,000,000\n"
            "Kept              998,765\n"
            "Exempt                 12  (flag D1)\n"
            "Dropped             1,223  (for level 1,000, for inactivity 1,200, 977 of them "
            "for both)\n"
            "Levels raised           0\n"
            "Levels lowered     54,321\n"
            "Flags changed           0\n"
            "Past Del, kept          0  (attribute bit 4)\n"
            "Bulletin rows       4,321  (4,000 bars, the mark at cell 15; 321 without "
            "messages)\n");
}

// Prose is broken at blanks, never inside a word; a word longer than a line
// (a deep bulletin directory) stands whole.
TEST(PreviewProse, BrokenAtBlanksToTheWidth) {
  struct Case {
    const char* text;
    std::size_t width, indent;
    const char* lines;
  } cases[] = {
      {"Bulletins: a and b", 80, 11, "Bulletins: a and b\n"},
      {"one two three four", 9, 2, "one two\n  three\n  four\n"},
      {"one two three", 7, 0, "one two\nthree\n"},
      {"Bulletins: /a/very/long/bulletin/directory/talmer.asc and b", 20, 11,
       "Bulletins:\n           /a/very/long/bulletin/directory/talmer.asc\n           and b\n"},
      {"", 80, 4, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrapped(c.text, c.width, c.indent), c.lines);
  }
}

// The first line's fields in their columns at their widest and past them,
// as no small base shows them: a number of seven digits and of twenty, a
// ratio of nine characters, the lowest and highest levels, days counted
// back; and the notes of such a line on a wide terminal.
TEST(PreviewUserLines, FieldsAtAndPastTheirWidths) {
  const RunSettings settings = demo_settings();
  UserRecord before;
  struct Case {
    const char* what;
    std::uint64_t number;
    const char* name;
    float ratio;
    std::int16_t level_before, level_after, days;
    bool protect;
    std::size_t width;
    const char* lines;
  } cases[] = {
      {"the widest fields", 999999, "Maximilian Alexander v. Wuerttember", -1234.5f, -32768, 32767,
       0, false, 80,
       "999999  Maximilian Alexander v. Wuerttember  kept    -1234.50 -32768 -> 32767\n"
       "        bulletin row: bar -6172.50; flags: C5 on\n"},
      {"a ratio past its column", 7, "A", -12345.5f, 20, 20, 0, false, 80,
       "     7  A                                    kept    -12345.50     20\n"
       "        bulletin row: bar -61727.50; flags: C5 on\n"},
      {"a seventh digit, beside on a wide terminal", 1000000, "B", 3.5f, 20, 10, -5, true, 132,
       "1000000  B                                    kept        3.50     20 -> 10\n"
       "        -5 days since the last call, past Del30, kept by attribute bit 4; bulletin row: "
       "bar 17.50; flags: C5 on\n"},
      {"twenty digits, on 80 columns, 0.005 held just below", 18446744073709551615ull, "", 0.005f, 0, 0, 31, true, 80,
       "18446744073709551615                                       kept        0.00      0\n"
       "        31 days since the last call, past Del30, kept by attribute bit 4\n"
       "        flags: C5 on\n"},
      {"the last level of the layout's table and the first past it", 8, "C", 1.0f, 255, 256, 0,
       false, 80,
       "     8  C                                    kept        1.00    255 -> 256\n"
       "        flags: C5 on\n"},
      {"past the table and into it", 9, "D", 1.0f, 256, 255, 0, false, 80,
       "     9  D                                    kept        1.00    256 -> 255\n"
       "        flags: C5 on\n"},
      {"below the table and into it", 10, "E", 1.0f, -1, 0, 0, false, 80,
       "    10  E                                    kept        1.00     -1 -> 0\n"
       "        flags: C5 on\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assessment a;
    a.ratio = c.ratio;
    a.level_before = c.level_before;
    a.level_after = c.level_after;
    a.days_since_last_call = c.days;
    a.spared_by_attribute = c.protect;
    a.row = c.ratio > 2.0f || c.ratio < 0.0f ? BulletinRow::bar : BulletinRow::none;
    a.bar_value = c.ratio * 5.0f;
    a.flags_after = 0x10u << 16;
    const PreviewUser user{c.number, c.name, before, a};
    EXPECT_EQ(preview_user_lines(user, settings, c.width), c.lines);
  }
}

// Each user's number right-aligned in its column, the column widened past
// six digits, at the edges of each way of writing it.
TEST(PreviewUserLines, NumbersInTheirColumn) {
  const RunSettings settings = demo_settings();
  UserRecord record;
  Assessment a;
  a.ratio = 1.0f;
  a.level_before = a.level_after = 20;
  struct Case {
    std::uint64_t number;
    const char* column;
  } cases[] = {
      {9, "     9  A"},       {10, "    10  A"},        {99, "    99  A"},
      {100, "   100  A"},     {101, "   101  A"},       {999999, "999999  A"},
      {1000000, "1000000  A"}, {1000001, "1000001  A"}, {5, "     5  A"},
      {6, "     6  A"},       {18446744073709551615ull, "18446744073709551615  A"},
      {0, "     0  A"},       {1, "     1  A"},        {2, "     2  A"},
      {10203, " 10203  A"},     {1234567, "1234567  A"},  {10000000, "10000000  A"},
      {99999999, "99999999  A"}, {100000000, "100000000  A"}, {100000001, "100000001  A"},
      {900090009, "900090009  A"}, {18446744073709551614ull, "18446744073709551614  A"},
      {18446744073709551615ull, "18446744073709551615  A"}, {0, "     0  A"},
  };
  PreviewLayout layout(settings, 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const PreviewUser user{c.number, "A", record, a};
    std::string lines(PreviewLayout::LINES_ROOM + shown_room(1), ' ');
    lines.resize(static_cast<std::size_t>(layout.put_user_lines(lines.data(), user, false) - lines.data()));
    EXPECT_EQ(lines.substr(0, std::string_view(c.column).size()), c.column);
    EXPECT_EQ(lines, preview_user_lines(user, settings, 80));
  }
}

// The number column against the C library's digits for every number up to
// 200,000 and every 997th past them to beyond 10^8.
TEST(PreviewUserLines, NumbersAsTheCLibraryWritesThem) {
  const RunSettings settings = demo_settings();
  UserRecord record;
  Assessment a;
  a.level_before = a.level_after = 20;
  const PreviewLayout layout(settings, 80);
  std::string lines(PreviewLayout::LINES_ROOM + shown_room(1), ' ');
  for (std::uint64_t n = 0; n < 101'000'000; n += n < 200'000 ? 1 : 997) {
    const PreviewUser user{n, "A", record, a};
    layout.put_user_lines(lines.data(), user, false);
    char expected[32];
    const int size = std::snprintf(expected, sizeof expected, "%6llu  A", static_cast<unsigned long long>(n));
    ASSERT_EQ(lines.substr(0, static_cast<std::size_t>(size)), expected);
  }
}

// A name as the pass hands it on, in its record's field, the bytes after it
// in the field anything: shown in its column, the columns after it where
// a name stored that long puts them, in either locale.
TEST(PreviewUserLines, ANameInItsRecordShownInItsColumn) {
  const RunSettings settings = demo_settings();
  UserRecord record;
  const std::string_view stored = "Ren\x82 \x1b[2J";
  record.image[USER_NAME_OFFSET] = static_cast<unsigned char>(stored.size());
  std::memcpy(record.image.data() + USER_NAME_OFFSET + 1, stored.data(), stored.size());
  std::memset(record.image.data() + USER_NAME_OFFSET + 1 + stored.size(), 0x1b,
              USER_NAME_SIZE - 1 - stored.size());
  Assessment a;
  a.ratio = 1.5f;
  a.level_before = 30;
  a.level_after = 20;
  const PreviewUser user{42, {}, record, a, true};
  const PreviewLayout layout(settings, 80);
  for (const bool utf8 : {false, true}) {
    std::string lines(PreviewLayout::LINES_ROOM + shown_room(USER_NAME_SIZE), ' ');
    lines.resize(static_cast<std::size_t>(layout.put_user_lines(lines.data(), user, utf8) - lines.data()));
    EXPECT_EQ(lines, utf8 ? "    42  Ren\u00e9 \u2190[2J                            kept        1.50     30 -> 20\n"
                          : "    42  Ren\x82 ?[2J                            kept        1.50     30 -> 20\n");
  }
}

// The ratio's column and the bar's value against the C library's %.2f of
// the float: the ratios of every pair of counts up to 300 and 200, their
// bars, and the values at the edges of each way of making them (ties,
// -0.00, the smallest floats, the widest that fit eight columns and those
// just past them); then a layout's lines for them against each made anew.
TEST(PreviewUserLines, RatiosAndBarsAsTheCLibraryWritesThem) {
  const RunSettings settings = demo_settings();
  UserRecord record;
  Assessment a;
  a.level_before = a.level_after = 20;
  a.row = BulletinRow::bar;
  std::vector<float> values = {-9998.99f, 99998.99f, 99999.99f, 99999.995f, 100000.0f, 131071.99f,
                               131072.0f, 163835.0f, -0.001f, -0.0f, 0.0f, 0.005f, 0.125f, 0.375f,
                               2.675f, 1e-30f, 1e-45f, 1e30f, 1000.0f, 9.995f, 0.015f,
                               9999.99f, 9999.995f, 9999.996f, 10000.0f};
  for (int calls = 0; calls <= 300; ++calls)
    for (int messages = 1; messages <= 200; ++messages)
      values.push_back(static_cast<float>(calls) / static_cast<float>(messages));
  const PreviewLayout layout(settings, 80);
  std::string lines(PreviewLayout::LINES_ROOM + shown_room(1), ' ');
  for (const float value : values) {
    SCOPED_TRACE(value);
    for (const float ratio : {value, value * 5.0f}) {
      a.ratio = value;
      a.bar_value = ratio;
      const PreviewUser user{7, "A", record, a};
      const char* const end = layout.put_user_lines(lines.data(), user, false);
      const std::string_view shown(lines.data(), static_cast<std::size_t>(end - lines.data()));
      char column[80], bar[80];
      std::snprintf(column, sizeof column, "  %8.2f     20\n", static_cast<double>(value));
      std::snprintf(bar, sizeof bar, "bar %.2f\n", static_cast<double>(ratio));
      ASSERT_NE(shown.find(column), std::string_view::npos) << shown;
      ASSERT_EQ(shown.substr(shown.rfind("bar ")), bar);
      ASSERT_EQ(shown, preview_user_lines(user, settings, 80));
    }
  }
}

// The flags' note of one layout's users, which it keeps from user to user
// for the changes met, against each made anew: changes of one flag, of two,
// and of so many that the note is longer than any kept, in an order that
// finds slots full of another; and one as the sysop reads it.
TEST(PreviewUserLines, EachFlagsNoteAsMadeAnewByOneLayoutForMany) {
  const RunSettings settings = demo_settings();
  UserRecord record;
  Assessment a;
  a.ratio = 1.0f;
  a.level_before = a.level_after = 20;
  std::uint64_t state = 5;
  auto random = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 32);
  };
  const PreviewLayout layout(settings, 80);
  std::string lines(PreviewLayout::LINES_ROOM + shown_room(1), ' ');
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t r = random(), bits = i % 5 == 4 ? random() : (1u << (r % 32)) | (1u << (r >> 27));
    a.flags_before = random() & ~bits;
    a.flags_after = a.flags_before | (bits & random());
    a.flags_before |= bits & ~a.flags_after;
    const PreviewUser user{7, "A", record, a};
    const char* const end = layout.put_user_lines(lines.data(), user, false);
    ASSERT_EQ(std::string_view(lines.data(), static_cast<std::size_t>(end - lines.data())),
              preview_user_lines(user, settings, 80));
  }
  a.flags_before = 0x08u << 24;  // D4 on before, C5 off
  a.flags_after = 0x10u << 16;
  const PreviewUser user{7, "A", record, a};
  const char* const end = layout.put_user_lines(lines.data(), user, false);
  const std::string_view shown(lines.data(), static_cast<std::size_t>(end - lines.data()));
  EXPECT_EQ(shown.substr(shown.find('\n') + 1), "        flags: C5 on, D4 off\n");
}

}  // namespace
