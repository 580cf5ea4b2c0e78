#include "bbsdata/undo_record.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

UndoRecord sample_record() {
  UndoRecord record;
  record.made_by = "run";
  record.when = "2026-12-20T12:00:00";
  record.bbs[0] = {"USERS.BBS", {7584, 0x1a2b3c4du}};
  record.bak[0] = {"USERS.BAK", {9480, 0x0badf00du}};
  record.bbs[1] = {"LASTREAD.BBS", {19200, 0x00000000u}};
  record.bak[1] = {"LASTREAD.BAK", {24000, 0xffffffffu}};
  record.bbs[2] = {"COMBINED.BBS", {0, 0x12345678u}};
  record.bak[2] = {"COMBINED.BAK", {12000, 0x9abcdef0u}};
  return record;
}

constexpr std::string_view SAMPLE_BYTES =
    "TALMERUNE undo record 1\r\n"
    "made-by run 2026-12-20T12:00:00\r\n"
    "USERS.BBS 7584 1a2b3c4d\r\n"
    "USERS.BAK 9480 0badf00d\r\n"
    "LASTREAD.BBS 19200 00000000\r\n"
    "LASTREAD.BAK 24000 ffffffff\r\n"
    "COMBINED.BBS 0 12345678\r\n"
    "COMBINED.BAK 12000 9abcdef0\r\n";

TEST(UndoRecord, FormatsEightCrLfLines) {
  EXPECT_EQ(format_undo_record(sample_record()), SAMPLE_BYTES);
}

TEST(UndoRecord, ReadsBackWhatItWrote) {
  UndoRecord lower = sample_record();
  lower.made_by = "undo";
  lower.when = "12-20-26/23:59:59";
  lower.bbs[0].name = "users.bbs";
  lower.bak[0].name = "users.bak";
  lower.bbs[1].name = "LastRead.Bbs";
  lower.bak[2].digest.size = 0x7FFFFFFFFFFFFFFFull;
  for (const UndoRecord& record : {sample_record(), lower}) {
    SCOPED_TRACE(record.made_by);
    std::string why;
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
  upper.replace(upper.find("9abcdef0"), 8, "9ABCDEF0");
  read = parse_undo_record(upper, nullptr);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->bak[2].digest.crc, 0x9abcdef0u);
}

// The sample with the first `from` replaced by `to`.
std::string changed(std::string_view from, std::string_view to) {
  std::string bytes(SAMPLE_BYTES);
  const std::size_t at = bytes.find(from);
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
      {"empty", "", "line 1: not \"TALMERUNE undo record 1\""},
      {"another file", "USERS.BBS 7584 1a2b3c4d\r\n", "line 1: not \"TALMERUNE undo record 1\""},
      {"another version", changed("record 1", "record 2"),
       "line 1: not \"TALMERUNE undo record 1\""},
      {"first line in lower case", changed("TALMERUNE", "talmerune"),
       "line 1: not \"TALMERUNE undo record 1\""},
      {"line ends of a Unix editor", "TALMERUNE undo record 1\n",
       "line 1 does not end in CR LF"},
      {"bare line feed inside", changed("7584 1a2b3c4d\r\n", "7584 1a2b3c4d\n\r\n"),
       "line 3 holds a bare line end"},
      {"cut short after the last line's end", std::string(SAMPLE_BYTES.substr(0, 100)),
       "line 4 does not end in CR LF"},
      {"last CR LF missing", std::string(SAMPLE_BYTES.substr(0, SAMPLE_BYTES.size() - 2)),
       "line 8 does not end in CR LF"},
      {"line missing", changed("USERS.BAK 9480 0badf00d\r\n", ""), "7 lines, not 8"},
      {"extra line", std::string(SAMPLE_BYTES) + "MAINT.TMP 0 00000000\r\n", "9 lines, not 8"},
      {"blank line at the end", std::string(SAMPLE_BYTES) + "\r\n", "9 lines, not 8"},
      {"trailing byte", std::string(SAMPLE_BYTES) + " ", "line 9 does not end in CR LF"},
      {"made-by missing", changed("made-by ", "made "),
       "line 2: not \"made-by\", what made it and when"},
      {"made by something else", changed("made-by run", "made-by sysop"),
       "line 2: made by neither \"run\" nor \"undo\""},
      {"made by in upper case", changed("made-by run", "made-by RUN"),
       "line 2: made by neither \"run\" nor \"undo\""},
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
       changed("USERS.BBS 7584 1a2b3c4d\r\nUSERS.BAK 9480 0badf00d",
               "USERS.BAK 9480 0badf00d\r\nUSERS.BBS 7584 1a2b3c4d"),
       "line 3: not USERS.BBS"},
      {"another file's name", changed("LASTREAD.BAK", "LASTREAD.BBS"), "line 6: not LASTREAD.BAK"},
      {"a name with a directory", changed("COMBINED.BBS", "../COMBINED.BBS"),
       "line 7: not COMBINED.BBS"},
      {"name only", changed("USERS.BBS 7584 1a2b3c4d", "USERS.BBS"),
       "line 3: not a file name, a size and a CRC-32"},
      {"CRC missing", changed("USERS.BBS 7584 1a2b3c4d", "USERS.BBS 7584"),
       "line 3: not a file name, a size and a CRC-32"},
      {"two blanks", changed("USERS.BBS 7584", "USERS.BBS  7584"),
       "line 3: the size is not a number below 2^63"},
      {"blank first", changed("USERS.BBS 7584", " USERS.BBS 7584"), "line 3: not USERS.BBS"},
      {"tab for a blank", changed("USERS.BBS 7584", "USERS.BBS\t7584"),
       "line 3: not a file name, a size and a CRC-32"},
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
      {"CRC too short", changed("0badf00d", "badf00d"),
       "line 4: the CRC-32 is not eight hexadecimal digits"},
      {"CRC too long", changed("0badf00d", "0badf00d0"),
       "line 4: the CRC-32 is not eight hexadecimal digits"},
      {"CRC not hexadecimal", changed("0badf00d", "0badg00d"),
       "line 4: the CRC-32 is not eight hexadecimal digits"},
      {"CRC with 0x", changed("0badf00d", "0x0badf0"),
       "line 4: the CRC-32 is not eight hexadecimal digits"},
      {"blank after the CRC", changed("9abcdef0", "9abcdef0 "),
       "line 8: the CRC-32 is not eight hexadecimal digits"},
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
  for (UndoEntry* entry : {&record.bbs[0], &record.bbs[1], &record.bbs[2], &record.bak[0],
                           &record.bak[1], &record.bak[2]})
    entry->digest.size = 0x7FFFFFFFFFFFFFFFull;
  const std::string bytes = format_undo_record(record);
  EXPECT_LE(bytes.size(), UNDO_RECORD_MAX_SIZE);
  EXPECT_TRUE(parse_undo_record(bytes, nullptr).has_value());
}

}  // namespace
