// Tests MAINT.UND's lines: written and read back, the XXH3 sums of version 4
// and the XXH64 sums of versions 2 and 3, hex in either case in the old
// versions, anything malformed refused, the longest within the read limit.
#include "bbsdata/undo_record.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// A record of an earlier release: its sums XXH64, written as version 2.
UndoRecord sample_record() {
  // host_clock stays empty here. Together with six XXH64 sums, that is what makes
  // format_undo_record pick the version 2 first line and leave out the host-clock line. Tests that
  // need version 3 or 4 start from this record and set host_clock or change a kind.
  UndoRecord record;
  record.made_by = "run";
  record.when = "2026-12-20T12:00:00";
  record.bbs[0] = {"USERS.BBS", {7584, 0x1a2b3c4d5e6f7081ull, ChecksumKind::xxh64}};
  record.bak[0] = {"USERS.BAK", {9480, 0x00000000badf00d5ull, ChecksumKind::xxh64}};
  // The hashes of this pair are the two ends of the 64-bit range. Zero must still come out as
  // sixteen digits, and all ones must survive the trip through the parser without overflow.
  record.bbs[1] = {"LASTREAD.BBS", {19200, 0x0000000000000000ull, ChecksumKind::xxh64}};
  record.bak[1] = {"LASTREAD.BAK", {24000, 0xffffffffffffffffull, ChecksumKind::xxh64}};
  // A size of zero is the one case in which parse_size lets the text start with '0'; "09480" is
  // refused further down.
  record.bbs[2] = {"COMBINED.BBS", {0, 0xef46db3751d8e999ull, ChecksumKind::xxh64}};
  record.bak[2] = {"COMBINED.BAK", {12000, 0x9abcdef012345678ull, ChecksumKind::xxh64}};
  return record;
}

constexpr std::string_view SAMPLE_BYTES =
    "TALMERUNE undo record 2\r\n"
    "made-by run 2026-12-20T12:00:00\r\n"
    "USERS.BBS 7584 1a2b3c4d5e6f7081\r\n"
    "USERS.BAK 9480 00000000badf00d5\r\n"
    "LASTREAD.BBS 19200 0000000000000000\r\n"
    "LASTREAD.BAK 24000 ffffffffffffffff\r\n"
    "COMBINED.BBS 0 ef46db3751d8e999\r\n"
    "COMBINED.BAK 12000 9abcdef012345678\r\n";

// A record as the program wrote it before its sums were XXH64: CRC-32s in
// eight digits under version 1.
constexpr std::string_view VERSION_1_BYTES =
    "TALMERUNE undo record 1\r\n"
    "made-by run 2026-12-20T12:00:00\r\n"
    "USERS.BBS 7584 1a2b3c4d\r\n"
    "USERS.BAK 9480 0badf00d\r\n"
    "LASTREAD.BBS 19200 00000000\r\n"
    "LASTREAD.BAK 24000 ffffffff\r\n"
    "COMBINED.BBS 0 12345678\r\n"
    "COMBINED.BAK 12000 9abcdef0\r\n";

// The whole text is compared, which pins the order of the lines, the single blanks, the decimal
// sizes without leading zeros and the hashes padded in lower case: 0xbadf00d5 is written as
// 00000000badf00d5.
TEST(UndoRecord, FormatsEightCrLfLines) {
  EXPECT_EQ(format_undo_record(sample_record()), SAMPLE_BYTES);
}

TEST(UndoRecord, ReadsBackWhatItWrote) {
  UndoRecord lower = sample_record();
  lower.made_by = "undo";
  // The made-by date is free text to the parser, 1 to 64 visible characters, so a form unlike the
  // sample's must come back unchanged. The host-clock line is the one held to a fixed pattern.
  lower.when = "12-20-26/23:59:59";
  // Names are matched ignoring case, but parse_entry stores the spelling found in the line, not
  // the expected name. The comparison of whole records below would fail if it stored the latter.
  lower.bbs[0].name = "users.bbs";
  lower.bak[0].name = "users.bak";
  lower.bbs[1].name = "LastRead.Bbs";
  // The largest size accepted, 9223372036854775807. Before the last digit, value is
  // 922337203685477580, which equals (MAX_SIZE - 7) / 10 and passes. With a last digit of 8 the
  // bound drops to 922337203685477579, and the size is refused.
  lower.bak[2].digest.size = 0x7FFFFFFFFFFFFFFFull;
  for (const UndoRecord& record : {sample_record(), lower}) {
    SCOPED_TRACE(record.made_by);
    std::string why;
    // The formatted text is a temporary that is gone after this statement. The result may outlive
    // it because the parser copies its views into the record's own strings.
    std::optional<UndoRecord> read = parse_undo_record(format_undo_record(record), &why);
    ASSERT_TRUE(read.has_value()) << why;
    EXPECT_EQ(*read, record);
  }
}

TEST(UndoRecord, ReadsTheSampleAndHexInEitherCase) {
  std::optional<UndoRecord> read = parse_undo_record(SAMPLE_BYTES, nullptr);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, sample_record());

  std::string upper(SAMPLE_BYTES);
  // The record keeps the number and not its spelling, so upper-case digits give the same hash.
  // This holds for the bare digits of versions 2 and 3; version 4 refuses upper case, as its own
  // test shows.
  upper.replace(upper.find("9abcdef012345678"), 16, "9ABCDEF012345678");
  read = parse_undo_record(upper, nullptr);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->bak[2].digest.hash, 0x9abcdef012345678ull);
}

// The sample with the first `from` replaced by `to`.
std::string changed(std::string_view from, std::string_view to) {
  std::string bytes(SAMPLE_BYTES);
  const std::size_t at = bytes.find(from);
  // A `from` that is not in the sample is reported here without leaving the function, which still
  // has to return a string. The sample then comes back unaltered and parses, so the case that
  // asked for the change fails as well.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

TEST(UndoRecord, RefusesAnythingMalformed) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string_view why;
  } cases[] = {
      {"empty", "", "line 1: not \"TALMERUNE undo record 5\" (nor 4, 3 or 2)"},
      {"another file", "USERS.BBS 7584 1a2b3c4d\r\n", "line 1: not \"TALMERUNE undo record 5\" (nor 4, 3 or 2)"},
      {"a later version", changed("record 2", "record 6"),
       "line 1: not \"TALMERUNE undo record 5\" (nor 4, 3 or 2)"},
      {"version 1, with CRC-32s", std::string(VERSION_1_BYTES),
       "line 1: not \"TALMERUNE undo record 5\" (nor 4, 3 or 2)"},
      {"CRC-32s under the version 2 line",
       "TALMERUNE undo record 2\r\n" + std::string(VERSION_1_BYTES.substr(25)),
       "line 3: the checksum is not sixteen hexadecimal digits"},
      {"first line in lower case", changed("TALMERUNE", "talmerune"),
       "line 1: not \"TALMERUNE undo record 5\" (nor 4, 3 or 2)"},
      {"line ends of a Unix editor", "TALMERUNE undo record 2\n",
       "line 1 does not end in CR LF"},
      {"bare line feed inside", changed("7584 1a2b3c4d5e6f7081\r\n", "7584 1a2b3c4d5e6f7081\n\r\n"),
       "line 3 holds a bare line end"},
      {"cut short after the last line's end", std::string(SAMPLE_BYTES.substr(0, 100)),
       "line 4 does not end in CR LF"},
      {"last CR LF missing", std::string(SAMPLE_BYTES.substr(0, SAMPLE_BYTES.size() - 2)),
       "line 8 does not end in CR LF"},
      {"line missing", changed("USERS.BAK 9480 00000000badf00d5\r\n", ""), "7 lines, not 8"},
      {"extra line", std::string(SAMPLE_BYTES) + "MAINT.TMP 0 0000000000000000\r\n",
       "9 lines, not 8"},
      {"blank line at the end", std::string(SAMPLE_BYTES) + "\r\n", "9 lines, not 8"},
      {"trailing byte", std::string(SAMPLE_BYTES) + " ", "line 9 does not end in CR LF"},
      {"made-by missing", changed("made-by ", "made "),
       "line 2: not \"made-by\", what made it and when"},
      {"made by something else", changed("made-by run", "made-by sysop"),
       "line 2: made by none of \"run\", \"undo\" and \"restore\""},
      {"made by in upper case", changed("made-by run", "made-by RUN"),
       "line 2: made by none of \"run\", \"undo\" and \"restore\""},
      {"no date", changed(" 2026-12-20T12:00:00", ""),
       "line 2: the date and time is not 1 to 64 visible characters"},
      {"empty date", changed("2026-12-20T12:00:00", ""),
       "line 2: the date and time is not 1 to 64 visible characters"},
      {"date with a blank", changed("2026-12-20T12:00:00", "2026-12-20 12:00:00"),
       "line 2: the date and time is not 1 to 64 visible characters"},
      {"date with an escape", changed("2026-12-20T12:00:00", "2026\x1b[2J"),
       "line 2: the date and time is not 1 to 64 visible characters"},
      {"date too long", changed("2026-12-20T12:00:00", std::string(65, '9')),
       "line 2: the date and time is not 1 to 64 visible characters"},
      {"files out of order",
       changed("USERS.BBS 7584 1a2b3c4d5e6f7081\r\nUSERS.BAK 9480 00000000badf00d5",
               "USERS.BAK 9480 00000000badf00d5\r\nUSERS.BBS 7584 1a2b3c4d5e6f7081"),
       "line 3: not USERS.BBS"},
      {"another file's name", changed("LASTREAD.BAK", "LASTREAD.BBS"), "line 6: not LASTREAD.BAK"},
      {"a name with a directory", changed("COMBINED.BBS", "../COMBINED.BBS"),
       "line 7: not COMBINED.BBS"},
      {"name only", changed("USERS.BBS 7584 1a2b3c4d5e6f7081", "USERS.BBS"),
       "line 3: not a file name, a size and a checksum"},
      {"checksum missing", changed("USERS.BBS 7584 1a2b3c4d5e6f7081", "USERS.BBS 7584"),
       "line 3: not a file name, a size and a checksum"},
      {"two blanks", changed("USERS.BBS 7584", "USERS.BBS  7584"),
       "line 3: the size is not a number below 2^63"},
      {"blank first", changed("USERS.BBS 7584", " USERS.BBS 7584"), "line 3: not USERS.BBS"},
      {"tab for a blank", changed("USERS.BBS 7584", "USERS.BBS\t7584"),
       "line 3: not a file name, a size and a checksum"},
      {"size not a number", changed("9480", "94x0"), "line 4: the size is not a number below 2^63"},
      {"size with a sign", changed("9480", "+9480"), "line 4: the size is not a number below 2^63"},
      {"size negative", changed("9480", "-9480"), "line 4: the size is not a number below 2^63"},
      {"size with a leading zero", changed("9480", "09480"),
       "line 4: the size is not a number below 2^63"},
      {"size 2^63", changed("9480", "9223372036854775808"),
       "line 4: the size is not a number below 2^63"},
      {"size 2^64", changed("9480", "18446744073709551616"),
       "line 4: the size is not a number below 2^63"},
      {"size of many digits", changed("9480", "99999999999999999999999999"),
       "line 4: the size is not a number below 2^63"},
      {"checksum too short", changed("00000000badf00d5", "0000000badf00d5"),
       "line 4: the checksum is not sixteen hexadecimal digits"},
      {"checksum too long", changed("00000000badf00d5", "00000000badf00d50"),
       "line 4: the checksum is not sixteen hexadecimal digits"},
      {"checksum of eight digits", changed("00000000badf00d5", "badf00d5"),
       "line 4: the checksum is not sixteen hexadecimal digits"},
      {"checksum not hexadecimal", changed("00000000badf00d5", "00000000badg00d5"),
       "line 4: the checksum is not sixteen hexadecimal digits"},
      {"checksum with 0x", changed("00000000badf00d5", "0x000000badf00d5"),
       "line 4: the checksum is not sixteen hexadecimal digits"},
      {"blank after the checksum", changed("9abcdef012345678", "9abcdef012345678 "),
       "line 8: the checksum is not sixteen hexadecimal digits"},
      {"longer than any record", std::string(SAMPLE_BYTES) + std::string(600, 'x'),
       "longer than any undo record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(parse_undo_record(c.bytes, &why).has_value());
    EXPECT_EQ(why, c.why);
    // With nowhere to put the reason, the record is refused all the same.
    EXPECT_FALSE(parse_undo_record(c.bytes, nullptr).has_value());
  }
}

TEST(UndoRecord, LongestRecordFitsTheReadLimit) {
  UndoRecord record = sample_record();
  record.made_by = "undo";
  record.when = std::string(UNDO_RECORD_MAX_WHEN, '9');
  record.host_clock = "2026-12-20T12:00:07Z";
  // The widest sums are those of version 5 that name XXH64.
  for (UndoEntry* entry : {&record.bbs[0], &record.bbs[1], &record.bbs[2], &record.bak[0],
                           &record.bak[1], &record.bak[2]})
    entry->digest.size = 0x7FFFFFFFFFFFFFFFull;
  record.bbs[0].digest.kind = ChecksumKind::xxh3;
  const std::string bytes = format_undo_record(record);
  EXPECT_EQ(bytes.substr(0, 25), "TALMERUNE undo record 5\r\n");
  EXPECT_LE(bytes.size(), UNDO_RECORD_MAX_SIZE);
  EXPECT_TRUE(parse_undo_record(bytes, nullptr).has_value());
}

}  // namespace

namespace {

// `bytes` with the first `from` in them put as `to`.
std::string replaced(std::string_view bytes, std::string_view from, std::string_view to) {
  std::string out(bytes);
  out.replace(out.find(from), from.size(), to);
  return out;
}

// A record's bytes that the parse refuses, and the words it says why in.
struct Refused {
  std::string bytes;
  std::string_view why;
};

void expect_refused(std::initializer_list<Refused> cases) {
  for (const Refused& c : cases) {
    std::string why;
    EXPECT_FALSE(parse_undo_record(c.bytes, &why)) << c.why;
    EXPECT_EQ(why, c.why);
  }
}

// Version 3: the host's clock on a line of its own.
constexpr std::string_view VERSION_3_BYTES =
    "TALMERUNE undo record 3\r\n"
    "made-by restore 2099-01-01T00:00:00\r\n"
    "host-clock 2026-12-20T12:00:07\r\n"
    "USERS.BBS 7584 1a2b3c4d5e6f7081\r\n"
    "USERS.BAK 9480 00000000badf00d5\r\n"
    "LASTREAD.BBS 19200 0000000000000000\r\n"
    "LASTREAD.BAK 24000 ffffffffffffffff\r\n"
    "COMBINED.BBS 0 ef46db3751d8e999\r\n"
    "COMBINED.BAK 12000 9abcdef012345678\r\n";

TEST(UndoRecord, Version3CarriesTheHostsClockAndVersion2IsStillRead) {
  UndoRecord record = sample_record();
  record.made_by = "restore";
  record.when = "2099-01-01T00:00:00";
  record.host_clock = "2026-12-20T12:00:07";
  EXPECT_EQ(format_undo_record(record), VERSION_3_BYTES);
  std::string why;
  const auto read = parse_undo_record(VERSION_3_BYTES, &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(*read, record);
  const auto old = parse_undo_record(SAMPLE_BYTES, &why);
  ASSERT_TRUE(old) << why;
  EXPECT_TRUE(old->host_clock.empty());

  auto with = [](std::string_view from, std::string_view to) {
    return replaced(VERSION_3_BYTES, from, to);
  };
  expect_refused({
      {with("host-clock 2026-12-20T12:00:07\r\n", ""), "8 lines, not 9"},
      {with("host-clock 2026-12-20T12:00:07", "host-clock 2026-12-20"),
       "line 3: not \"host-clock\" and a date and time a host's clock can show, 1970-01-01T00:00:00 to 2999-12-31T23:59:60"},
      {with("host-clock", "host-time"),
       "line 3: not \"host-clock\" and a date and time a host's clock can show, 1970-01-01T00:00:00 to 2999-12-31T23:59:60"},
      {with("USERS.BBS 7584", "USERS.BAK 7584"), "line 4: not USERS.BBS"},
  });
  // A host's clock a host can show, and none other: a guest's far date
  // would stop every later command for a clock gone back.
  for (const char* clock : {"9999-12-31T23:59:59", "1969-12-31T23:59:59", "2026-13-01T00:00:00",
                            "2026-02-29T00:00:00", "2026-04-31T00:00:00", "2026-12-00T00:00:00",
                            "2026-12-20T24:00:00", "2026-12-20T12:60:00", "2026-12-20T12:00:61",
                            "3000-01-01T00:00:00"}) {
    SCOPED_TRACE(clock);
    EXPECT_FALSE(parse_undo_record(with("2026-12-20T12:00:07", clock), &why));
    EXPECT_EQ(why.rfind("line 3: ", 0), 0u) << why;
  }
  for (const char* clock : {"1970-01-01T00:00:00", "2024-02-29T23:59:60", "2999-12-31T23:59:59"})
    EXPECT_TRUE(parse_undo_record(with("2026-12-20T12:00:07", clock), &why)) << clock << why;
}

}  // namespace

namespace {

// Version 4: each sum names its hash; a run writes XXH3 sums, and an undo
// after an update keeps the XXH64 sums it checked with.
constexpr std::string_view VERSION_4_BYTES =
    "TALMERUNE undo record 4\r\n"
    "made-by run 2026-12-20T12:00:00\r\n"
    "host-clock 2026-12-20T12:00:07\r\n"
    "USERS.BBS 7584 xxh3:1a2b3c4d5e6f7081\r\n"
    "USERS.BAK 9480 xxh64:00000000badf00d5\r\n"
    "LASTREAD.BBS 19200 xxh3:0000000000000000\r\n"
    "LASTREAD.BAK 24000 xxh3:ffffffffffffffff\r\n"
    "COMBINED.BBS 0 xxh3:2d06800538d394c2\r\n"
    "COMBINED.BAK 12000 xxh3:9abcdef012345678\r\n";

UndoRecord version_4_record() {
  UndoRecord record = sample_record();
  record.host_clock = "2026-12-20T12:00:07";
  // bak[0] is left out and stays XXH64, which gives a record of mixed sums. format_undo_record
  // must then name the hash on all six lines, the XXH64 one included.
  for (UndoEntry* entry : {&record.bbs[0], &record.bbs[1], &record.bbs[2], &record.bak[1],
                           &record.bak[2]})
    entry->digest.kind = ChecksumKind::xxh3;
  // The hash changes along with the kind and must match the COMBINED.BBS line of VERSION_4_BYTES.
  record.bbs[2].digest.hash = 0x2d06800538d394c2ull;
  return record;
}

TEST(UndoRecord, Version4NamesTheHashOfEachSum) {
  EXPECT_EQ(format_undo_record(version_4_record()), VERSION_4_BYTES);
  std::string why;
  const auto read = parse_undo_record(VERSION_4_BYTES, &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(*read, version_4_record());
  EXPECT_EQ(read->bak[0].digest.kind, ChecksumKind::xxh64);
  EXPECT_EQ(read->bbs[0].digest.kind, ChecksumKind::xxh3);

  // The same figure under another hash is another sum.
  UndoRecord other = version_4_record();
  other.bak[0].digest.kind = ChecksumKind::xxh3;
  EXPECT_FALSE(other == version_4_record());

  auto with = [](std::string_view from, std::string_view to) {
    return replaced(VERSION_4_BYTES, from, to);
  };
  constexpr std::string_view NOT_A_SUM =
      "line 4: the checksum is not \"xxh3:\" or \"xxh64:\" and sixteen hexadecimal digits";
  expect_refused({
      // Bare digits are version 3's: under version 4 the hash is named.
      {with("xxh3:1a2b3c4d5e6f7081", "1a2b3c4d5e6f7081"), NOT_A_SUM},
      {with("xxh3:1a2b3c4d5e6f7081", "xxh32:1a2b3c4d5e6f7081"), NOT_A_SUM},
      {with("xxh3:1a2b3c4d5e6f7081", "XXH3:1a2b3c4d5e6f7081"), NOT_A_SUM},
      {with("xxh3:1a2b3c4d5e6f7081", "xxh3:1A2B3C4D5E6F7081"), NOT_A_SUM},
      {with("xxh3:1a2b3c4d5e6f7081", "xxh3:1a2b3c4d5e6f708"), NOT_A_SUM},
      {with("xxh3:1a2b3c4d5e6f7081", "xxh3: 1a2b3c4d5e6f7081"), NOT_A_SUM},
      {with("host-clock 2026-12-20T12:00:07\r\n", ""), "8 lines, not 9"},
  });
}

}  // namespace

namespace {

// Version 5: the host's clock in UTC, whatever the sums; what an update
// finds in version 4 is the local time, read as before.
constexpr std::string_view VERSION_5_BYTES =
    "TALMERUNE undo record 5\r\n"
    "made-by undo 2026-10-25T02:50:00\r\n"
    "host-clock 2026-10-25T00:50:00Z\r\n"
    "USERS.BBS 7584 xxh3:1a2b3c4d5e6f7081\r\n"
    "USERS.BAK 9480 xxh64:00000000badf00d5\r\n"
    "LASTREAD.BBS 19200 xxh3:0000000000000000\r\n"
    "LASTREAD.BAK 24000 xxh3:ffffffffffffffff\r\n"
    "COMBINED.BBS 0 xxh3:2d06800538d394c2\r\n"
    "COMBINED.BAK 12000 xxh3:9abcdef012345678\r\n";

TEST(UndoRecord, Version5HoldsTheHostsClockInUtc) {
  UndoRecord record = version_4_record();
  record.made_by = "undo";
  record.when = "2026-10-25T02:50:00";
  record.host_clock = "2026-10-25T00:50:00Z";
  EXPECT_TRUE(host_clock_is_utc(record));
  EXPECT_EQ(format_undo_record(record), VERSION_5_BYTES);
  std::string why;
  const auto read = parse_undo_record(VERSION_5_BYTES, &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(*read, record);
  // Sums of XXH64 alone, as an undo after an update keeps them, stay named.
  for (UndoEntry* entry : {&record.bbs[0], &record.bbs[1], &record.bbs[2], &record.bak[0],
                           &record.bak[1], &record.bak[2]})
    entry->digest.kind = ChecksumKind::xxh64;
  const std::string old_sums = format_undo_record(record);
  EXPECT_EQ(old_sums.substr(0, 25), "TALMERUNE undo record 5\r\n");
  EXPECT_NE(old_sums.find("USERS.BBS 7584 xxh64:1a2b3c4d5e6f7081\r\n"), std::string::npos);
  EXPECT_EQ(parse_undo_record(old_sums, nullptr), record);

  auto with = [](std::string_view from, std::string_view to) {
    return replaced(VERSION_5_BYTES, from, to);
  };
  constexpr std::string_view NOT_UTC =
      "line 3: not \"host-clock\" and the host's date and time in UTC, 1970-01-01T00:00:00Z to "
      "2999-12-31T23:59:60Z";
  expect_refused({
      {with("00:50:00Z", "00:50:00"), NOT_UTC},
      {with("00:50:00Z", "00:50:00z"), NOT_UTC},
      {with("00:50:00Z", "00:50:00ZZ"), NOT_UTC},
      {with("2026-10-25T00:50:00Z", "2026-02-30T00:50:00Z"), NOT_UTC},
      {with("2026-10-25T00:50:00Z", "2026-10-25T25:50:00Z"), NOT_UTC},
      // The local time of version 4 carries no Z.
      {with("record 5", "record 4"),
       "line 3: not \"host-clock\" and a date and time a host's clock can show, "
       "1970-01-01T00:00:00 to 2999-12-31T23:59:60"},
      {with("2026-10-25T00:50:00Z", "1969-12-31T23:59:59Z"), NOT_UTC},
  });
}

}  // namespace
