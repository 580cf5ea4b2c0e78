// Tests both bulletins byte for byte: header and trailer, bar rows by the
// rule for any value, long names written whole, 79 columns, no escape in .asc.
#include "reports/bulletin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_file.h"

namespace {

// ---------------------------------------------------------------------------
// The fixed parts of both bulletins as a caller's terminal receives them,
// CR LF line ends included, for a run dated 06/08/90.

#define RULE_11 "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
// Four of these make the 32 rules over the name part of a row, which is one blank and the
// 31-column name field.
#define RULE_8 "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"

// Seven times 11 rules and two corners make 79 columns. The bulletin code writes only a line feed;
// the carriage return in these constants comes from the text form of the stream.
const std::string ASC_TOP =
    "\r\n\xda" RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 "\xbf";
// The title is cut in two around the date, so that the date test can put other dates between the
// same halves.
const std::string ASC_TITLE_START =
    "\r\n\xb3 \xaf TALMERUNE \xae  Users that Hate posting Messages ....Too Bad !! ";
const std::string ASC_TITLE_END = "     \xb3";
// One edge, 32 rules, nine groups of five and the right edge add up to 79. Both bulletins share
// this text, line end included, because the ANS header sends no colour code before it.
const std::string HEADER_SEPARATOR =
    "\r\n\xc3" RULE_8 RULE_8 RULE_8 RULE_8
    "\xc2\xc4\xc4\xc4\xc4" "\xc2\xc4\xc4\xc4\xc4" "\xc2\xc4\xc4\xc4\xc4"
    "\xc2\xc4\xc4\xc4\xc4" "\xc2\xc4\xc4\xc4\xc4" "\xc2\xc4\xc4\xc4\xc4"
    "\xc2\xc4\xc4\xc4\xc4" "\xc2\xc4\xc4\xc4\xc4" "\xc2\xc4\xc4\xc4\xc4" "\xb4";
// The ruler's left grid line is cell 0 and digit n stands over cell 5n. A bar has five cells for
// each call per message, so a bar that ends under the 4 means a ratio of 4.
const std::string ASC_RULER =
    "\r\n\xb3                                "
    "\xb3....1....2....3....4....5....6....7....8....\xb3";
// Strings at namespace scope are built in the order they are defined in the file, so the parts
// must stay above the header they are joined into. The same goes for the ANS header and both
// trailers.
const std::string ASC_HEADER =
    ASC_TOP + ASC_TITLE_START + "06/08/90" + ASC_TITLE_END + HEADER_SEPARATOR + ASC_RULER;

// The erase sequence sits on a line of its own, which gives the ANS bulletin one more line than
// the ASC one, with no visible columns.
const std::string ANS_TOP =
    "\r\n\x1b[2J"
    "\r\n\x1b[0m\x1b[35m\xda" RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 "\xbf";
const std::string ANS_TITLE_START =
    "\r\n\x1b[35m\xb3 \x1b[32m\xaf \x1b[36mTALMERUNE \x1b[32m\xae  "
    "\x1b[1;31mUsers that Hate posting Messages ....Too Bad !!\x1b[33m ";
// Four blanks, the colour change and one more blank match the five blanks of the ASC title. The 0
// in the sequence also ends the bold begun before the title text; without it the separator and
// ruler would show bright.
const std::string ANS_TITLE_END = "    \x1b[0;35m \xb3";
// The digits are switched to white, and magenta is restored before the right edge, so the edges
// keep the colour of the frame.
const std::string ANS_RULER =
    "\r\n\xb3                                "
    "\xb3\x1b[37m....1....2....3....4....5....6....7....8....\x1b[35m\xb3";
const std::string ANS_HEADER =
    ANS_TOP + ANS_TITLE_START + "06/08/90" + ANS_TITLE_END + HEADER_SEPARATOR + ANS_RULER;

// Holds no line start, unlike the header separator, because the ANS trailer sets magenta between
// the line end and the first character.
const std::string TRAILER_SEPARATOR =
    "\xc3" RULE_8 RULE_8 RULE_8 RULE_8
    "\xc1\xc4\xc4\xc4\xc4" "\xc1\xc4\xc4\xc4\xc4" "\xc1\xc4\xc4\xc4\xc4"
    "\xc1\xc4\xc4\xc4\xc4" "\xc1\xc4\xc4\xc4\xc4" "\xc1\xc4\xc4\xc4\xc4"
    "\xc1\xc4\xc4\xc4\xc4" "\xc1\xc4\xc4\xc4\xc4" "\xc1\xc4\xc4\xc4\xc4" "\xb4";
const std::string BOTTOM =
    "\r\n\xc0" RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 RULE_11 "\xd9";
// 26 blanks, 27 characters of text and the closing \x01 make the 54 columns that the width test
// expects. No line end follows.
const std::string PROMPT = "\r\n                          Press [ Enter ] to continue\x01";

// The version is spelled out here instead of being taken from version_number.h, so a change of
// TALMERUNE_VERSION fails these tests until this text and the ANS one are changed too.
const std::string ASC_TRAILER =
    "\r\n" + TRAILER_SEPARATOR +
    "\r\n\xb3 \xdb\xb2\xb1\xb0\xaf TALMERUNE \xae\xb0\xb1\xb2\xdb   vers.: 1.21E - July 1990"
    "    \xdb\xb2\xb1\xb0 "
    "             " /* 13 blanks */ " \xb0\xb1\xb2\xdb \xb3" +
    BOTTOM + PROMPT;
const std::string ANS_TRAILER =
    "\r\n\x1b[35m" + TRAILER_SEPARATOR +
    "\r\n\xb3\x1b[36m \xdb\xb2\xb1\xb0\xaf \x1b[1;33mTALMERUNE \x1b[0;36m\xae\xb0\xb1\xb2\xdb"
    "   \x1b[37mvers.: 1.21E - July 1990   \x1b[32m \xdb\xb2\xb1\xb0 "
    "             " /* 13 blanks */ " \xb0\xb1\xb2\xdb \x1b[35m\xb3" +
    BOTTOM + PROMPT + "\x1b[0;m";

#undef RULE_8
#undef RULE_11

// 26 letters and 9 digits, four more than the 31-column name field, so a row with this name is 83
// columns wide instead of 79.
const char NAME_35[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";

// Both bulletins of one run, as the driver hands them over: text streams
// over freshly created files.
struct Bulletins {
  // Flushes first, since the stream may still hold bytes that have not reached the file. The check
  // is an EXPECT because the ASSERT macros can't be used in a function that returns a value.
  std::string asc() {
    EXPECT_TRUE(asc_stream.flush());
    return asc_file.bytes;
  }
  std::string ans() {
    EXPECT_TRUE(ans_stream.flush());
    return ans_file.bytes;
  }

  // The files must be declared before the streams: members are built in this order, and each
  // stream takes a reference to its file. They are destroyed in reverse, so a stream goes before
  // the file it writes to.
  MemoryFile asc_file;
  MemoryFile ans_file;
  OutStream asc_stream{asc_file, OutStream::Form::text};
  OutStream ans_stream{ans_file, OutStream::Form::text};
};

// The visible columns of each line of a bulletin, with the ANSI sequences
// taken out; the first entry is the empty first line.
std::vector<std::size_t> line_columns(const std::string& bytes) {
  std::vector<std::size_t> columns;
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Steps over the escape and the bracket, then over the parameters up to the final letter. In
      // \x1b[1;35m the loop stops on the m, and the step of the for loop passes it, so nothing of
      // the sequence is counted.
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
      continue;
    }
    // Only the pair ends a line. A carriage return or line feed on its own would be counted as a
    // column and show up as a wrong width.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      columns.push_back(count);
      count = 0;
      ++i;
      continue;
    }
    ++count;
  }
  // Each line is written with its line end first, so the last line has none after it and must be
  // added here. A file holding a single row therefore gives two entries, 0 and the width of the
  // row.
  columns.push_back(count);
  return columns;
}

// ---------------------------------------------------------------------------

TEST(Bulletin, RunListingNobodyIsHeaderThenTrailer) {
  Bulletins b;
  // The arguments are day, month and year, so 6, 8, 90 is the 06/08/90 in the header constants.
  write_bulletin_headers(b.asc_stream, b.ans_stream, 6, 8, 90);
  write_bulletin_trailers(b.asc_stream, b.ans_stream);
  EXPECT_EQ(b.asc(), ASC_HEADER + ASC_TRAILER);
  EXPECT_EQ(b.ans(), ANS_HEADER + ANS_TRAILER);
}

TEST(Bulletin, TitleDateIsDayMonthYearInTwoDigitsEach) {
  // The 31 can only be a day, which fixes the order, and the years 0 and 5 must come out as 00 and
  // 05.
  struct Case {
    std::int16_t day, month, year2;
    const char* date;
  } cases[] = {
      {6, 8, 90, "06/08/90"},
      {31, 12, 0, "31/12/00"},
      {1, 1, 99, "01/01/99"},
      {10, 10, 5, "10/10/05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    Bulletins b;
    write_bulletin_headers(b.asc_stream, b.ans_stream, c.day, c.month, c.year2);
    EXPECT_EQ(b.asc(),
              ASC_TOP + ASC_TITLE_START + c.date + ASC_TITLE_END + HEADER_SEPARATOR + ASC_RULER);
    EXPECT_EQ(b.ans(),
              ANS_TOP + ANS_TITLE_START + c.date + ANS_TITLE_END + HEADER_SEPARATOR + ANS_RULER);
  }
}

TEST(Bulletin, BarRows) {
  // The expected strings are cut into one piece for each group of five cells, a grid line and the
  // four cells after it, and end with the right edge at cell 45. Counting pieces finds a cell: the
  // mark of 15 opens the fourth.
  struct Case {
    const char* title;
    const char* name;
    // A cell is filled when its index is not above this value. With 21.0, cell 21 is filled and 22
    // is blank; with 42.5, cells 41 and 42 are filled and 43 is blank; 47.5 fills the row up to
    // its right edge.
    float bar_value;
    // Cells up to the mark are light and those past it full. With value 21 and mark 15,
    // write_bar_row gets filled_end 22 and light_end 16, so 16 to 19 and 21 are full blocks. Mark
    // -5 gives light_end 0 and full blocks only; mark 50 lies outside the row, so no threshold is
    // drawn.
    std::int16_t bar_mark;
    const char* asc;
    // Green is switched on once in a group, at its first cell, and only if that cell is filled. A
    // blank group has no colour code but that of its grid line, and blanks after a filled cell
    // have none either.
    const char* ans;
  } cases[] = {
      {"Ram 3, 21 calls and 5 messages: whole bar value fills its cell", "John Smith", 21.0f,
       15,
       "\r\n\xb3 John Smith                     "
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
       "\xba\xdb\xdb\xdb\xdb" "\xb3\xdb   " "\xb3    " "\xb3    " "\xb3    " "\xb3    " "\xb3",
       "\r\n\x1b[35m\xb3 \x1b[36mJohn Smith                     "
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[31m\xba\x1b[32m\xdb\xdb\xdb\xdb"
       "\x1b[35m\xb3\x1b[32m\xdb   " "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3    " "\x1b[35m\xb3"},
      {"Ram 9: the threshold is the right edge", "Nine", 42.5f, 45,
       "\r\n\xb3 Nine                           "
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
       "\xb3\xb0\xb0  " "\xba",
       "\r\n\x1b[35m\xb3 \x1b[36mNine                           "
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0  " "\x1b[31m\xba"},
      {"Ram 5, ratio 4.5: threshold drawn beyond the end of the bar", "Five", 22.5f, 25,
       "\r\n\xb3 Five                           "
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
       "\xb3\xb0\xb0  " "\xba    " "\xb3    " "\xb3    " "\xb3    " "\xb3",
       "\r\n\x1b[35m\xb3 \x1b[36mFive                           "
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0  " "\x1b[31m\xba    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3"},
      {"default Ram 10: full bar of light shades, no threshold", "Ten", 47.5f, 50,
       "\r\n\xb3 Ten                            "
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
       "\xb3\xb0\xb0\xb0\xb0" "\xb3",
       "\r\n\x1b[35m\xb3 \x1b[36mTen                            "
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3"},
      {"negative Ram: full blocks and no threshold", "Minus", 12.5f, -5,
       "\r\n\xb3 Minus                          "
       "\xb3\xdb\xdb\xdb\xdb" "\xb3\xdb\xdb\xdb\xdb" "\xb3\xdb\xdb  " "\xb3    " "\xb3    "
       "\xb3    " "\xb3    " "\xb3    " "\xb3    " "\xb3",
       "\r\n\x1b[35m\xb3 \x1b[36mMinus                          "
       "\x1b[35m\xb3\x1b[32m\xdb\xdb\xdb\xdb" "\x1b[35m\xb3\x1b[32m\xdb\xdb\xdb\xdb"
       "\x1b[35m\xb3\x1b[32m\xdb\xdb  " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3"},
      {"Ram 1, bar value below 1: grid and threshold only", "Tiny", 0.5f, 5,
       "\r\n\xb3 Tiny                           "
       "\xb3    " "\xba    " "\xb3    " "\xb3    " "\xb3    " "\xb3    " "\xb3    " "\xb3    "
       "\xb3    " "\xb3",
       "\r\n\x1b[35m\xb3 \x1b[36mTiny                           "
       "\x1b[35m\xb3    " "\x1b[31m\xba    " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3    " "\x1b[35m\xb3"},
      {"empty name: 31 blanks; a whole group past the threshold", "", 15.0f, 10,
       "\r\n\xb3                                "
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xba\xdb\xdb\xdb\xdb" "\xb3    "
       "\xb3    " "\xb3    " "\xb3    " "\xb3    " "\xb3    " "\xb3",
       "\r\n\x1b[35m\xb3 \x1b[36m                               "
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[31m\xba\x1b[32m\xdb\xdb\xdb\xdb" "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3"},
      {"35-character name widens the row", NAME_35, 21.0f, 15,
       "\r\n\xb3 ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789"
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
       "\xba\xdb\xdb\xdb\xdb" "\xb3\xdb   " "\xb3    " "\xb3    " "\xb3    " "\xb3    " "\xb3",
       "\r\n\x1b[35m\xb3 \x1b[36mABCDEFGHIJKLMNOPQRSTUVWXYZ123456789"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[31m\xba\x1b[32m\xdb\xdb\xdb\xdb"
       "\x1b[35m\xb3\x1b[32m\xdb   " "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3    " "\x1b[35m\xb3"},
      {"per cent signs in a name are written unchanged", "100%s %n%d", 21.0f, 15,
       "\r\n\xb3 100%s %n%d                     "
       "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
       "\xba\xdb\xdb\xdb\xdb" "\xb3\xdb   " "\xb3    " "\xb3    " "\xb3    " "\xb3    " "\xb3",
       "\r\n\x1b[35m\xb3 \x1b[36m100%s %n%d                     "
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
       "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[31m\xba\x1b[32m\xdb\xdb\xdb\xdb"
       "\x1b[35m\xb3\x1b[32m\xdb   " "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
       "\x1b[35m\xb3    " "\x1b[35m\xb3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Bulletins b;
    // The row is written between header and trailer as in a real run, so a missing or doubled line
    // end where they meet fails as well.
    write_bulletin_headers(b.asc_stream, b.ans_stream, 6, 8, 90);
    write_bar_row(b.asc_stream, b.ans_stream, c.name, c.bar_value, c.bar_mark);
    write_bulletin_trailers(b.asc_stream, b.ans_stream);
    EXPECT_EQ(b.asc(), ASC_HEADER + c.asc + ASC_TRAILER);
    EXPECT_EQ(b.ans(), ANS_HEADER + c.ans + ANS_TRAILER);
  }
}

TEST(Bulletin, NoMessagesRows) {
  // The two bulletins differ in wording as well as colour: the ASC row says No, the ANS row NO.
  // Both have 44 columns between the grid lines, the same as cells 1 to 44 of a bar row. In the
  // ANS row the bold is ended before the right edge.
  struct Case {
    const char* name;
    const char* asc;
    const char* ans;
  } cases[] = {
      {"Jane Doe",
       "\r\n\xb3 Jane Doe                       \xb3   No Message Posted since Validation !!!   \xb3",
       "\r\n\x1b[35m\xb3 \x1b[32mJane Doe                       \x1b[35m\xb3 \x1b[1;35m"
       "  NO Message Posted since Validation !!!   \x1b[0;35m\xb3"},
      {"",
       "\r\n\xb3                                \xb3   No Message Posted since Validation !!!   \xb3",
       "\r\n\x1b[35m\xb3 \x1b[32m                               \x1b[35m\xb3 \x1b[1;35m"
       "  NO Message Posted since Validation !!!   \x1b[0;35m\xb3"},
      {NAME_35,
       "\r\n\xb3 ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789\xb3   No Message Posted since Validation !!!"
       "   \xb3",
       "\r\n\x1b[35m\xb3 \x1b[32mABCDEFGHIJKLMNOPQRSTUVWXYZ123456789\x1b[35m\xb3 \x1b[1;35m"
       "  NO Message Posted since Validation !!!   \x1b[0;35m\xb3"},
      {"100%s %n%d",
       "\r\n\xb3 100%s %n%d                     \xb3   No Message Posted since Validation !!!   \xb3",
       "\r\n\x1b[35m\xb3 \x1b[32m100%s %n%d                     \x1b[35m\xb3 \x1b[1;35m"
       "  NO Message Posted since Validation !!!   \x1b[0;35m\xb3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bulletins b;
    write_bulletin_headers(b.asc_stream, b.ans_stream, 6, 8, 90);
    // The percent signs in the last name must come out as they are, so a name must not be used as
    // a format string on its way to the file.
    write_no_messages_row(b.asc_stream, b.ans_stream, c.name);
    write_bulletin_trailers(b.asc_stream, b.ans_stream);
    EXPECT_EQ(b.asc(), ASC_HEADER + c.asc + ASC_TRAILER);
    EXPECT_EQ(b.ans(), ANS_HEADER + c.ans + ANS_TRAILER);
  }
}

TEST(Bulletin, RowsOfANameLongerThanAnyTheBbsStoresAreWrittenWhole) {
  // Far past the 35 bytes a user record holds, and past the few hundred
  // bytes of the longest row: the rows grow with the name, nothing is cut.
  const std::string name(600, 'N');
  // No header is written here, so the output begins with the line end of the first row, and the
  // second row has to start right after the bar row's right edge.
  Bulletins b;
  write_bar_row(b.asc_stream, b.ans_stream, name, 21.0f, 15);
  write_no_messages_row(b.asc_stream, b.ans_stream, name);
  EXPECT_EQ(b.asc(),
            "\r\n\xb3 " + name +
                "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
                "\xba\xdb\xdb\xdb\xdb" "\xb3\xdb   " "\xb3    " "\xb3    " "\xb3    " "\xb3    "
                "\xb3"
                "\r\n\xb3 " + name + "\xb3   No Message Posted since Validation !!!   \xb3");
  EXPECT_EQ(b.ans(),
            "\r\n\x1b[35m\xb3 \x1b[36m" + name +
                "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
                "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[31m\xba\x1b[32m\xdb\xdb\xdb\xdb"
                "\x1b[35m\xb3\x1b[32m\xdb   " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
                "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3"
                "\r\n\x1b[35m\xb3 \x1b[32m" + name +
                "\x1b[35m\xb3 \x1b[1;35m  NO Message Posted since Validation !!!   \x1b[0;35m\xb3");
}

TEST(Bulletin, RowOfEachUserFollowsItsAssessment) {
  Assessment none;
  none.row = BulletinRow::none;
  // The bar fields are filled in although there is to be no row, so the test fails if a row is
  // drawn from the values instead of from the row kind.
  none.bar_value = 21.0f;
  none.bar_mark = 15;
  Assessment bar;
  bar.row = BulletinRow::bar;
  bar.ratio = 4.2f;
  bar.bar_value = 21.0f;
  bar.bar_mark = 15;
  Assessment no_messages;
  no_messages.row = BulletinRow::no_messages;
  no_messages.ratio = 1000.0f;
  // Five times the ratio of 1000. Drawn as a bar it would fill the row, which makes a mix-up of
  // the two kinds of row visible.
  no_messages.bar_value = 5000.0f;
  no_messages.bar_mark = 15;

  Bulletins b;
  write_bulletin_headers(b.asc_stream, b.ans_stream, 6, 8, 90);
  // Users without a row stand before, and below after, the listed ones. They must leave nothing
  // behind, not even a line end.
  write_bulletin_row(b.asc_stream, b.ans_stream, "Fair Poster", none);
  write_bulletin_row(b.asc_stream, b.ans_stream, "John Smith", bar);
  write_bulletin_row(b.asc_stream, b.ans_stream, "Jane Doe", no_messages);
  write_bulletin_row(b.asc_stream, b.ans_stream, "Good Poster", none);
  write_bulletin_trailers(b.asc_stream, b.ans_stream);

  EXPECT_EQ(b.asc(),
            ASC_HEADER +
                "\r\n\xb3 John Smith                     "
                "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0" "\xb3\xb0\xb0\xb0\xb0"
                "\xba\xdb\xdb\xdb\xdb" "\xb3\xdb   " "\xb3    " "\xb3    " "\xb3    " "\xb3    "
                "\xb3"
                "\r\n\xb3 Jane Doe                       "
                "\xb3   No Message Posted since Validation !!!   \xb3" +
                ASC_TRAILER);
  EXPECT_EQ(b.ans(),
            ANS_HEADER +
                "\r\n\x1b[35m\xb3 \x1b[36mJohn Smith                     "
                "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
                "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0" "\x1b[31m\xba\x1b[32m\xdb\xdb\xdb\xdb"
                "\x1b[35m\xb3\x1b[32m\xdb   " "\x1b[35m\xb3    " "\x1b[35m\xb3    "
                "\x1b[35m\xb3    " "\x1b[35m\xb3    " "\x1b[35m\xb3"
                "\r\n\x1b[35m\xb3 \x1b[32mJane Doe                       \x1b[35m\xb3 \x1b[1;35m"
                "  NO Message Posted since Validation !!!   \x1b[0;35m\xb3" +
                ANS_TRAILER);
}

TEST(Bulletin, EveryLineIsSeventyNineColumnsButTheFirstTheLastAndALongName) {
  Bulletins b;
  write_bulletin_headers(b.asc_stream, b.ans_stream, 6, 8, 90);
  write_bar_row(b.asc_stream, b.ans_stream, "John Smith", 21.0f, 15);
  // This name is exactly 31 characters long and fills its field with no blank left, so the row
  // must still be 79 columns. The 35-character name below is the one that widens it.
  write_bar_row(b.asc_stream, b.ans_stream, "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", 42.5f, 45);
  write_no_messages_row(b.asc_stream, b.ans_stream, "Jane Doe");
  write_bar_row(b.asc_stream, b.ans_stream, NAME_35, 47.5f, 50);
  write_no_messages_row(b.asc_stream, b.ans_stream, NAME_35);
  write_bulletin_trailers(b.asc_stream, b.ans_stream);

  // Empty first line, four header lines, five rows, three trailer lines and
  // the 54-column prompt line; the ANS file has its erase line first.
  const std::vector<std::size_t> asc = {0,  79, 79, 79, 79, 79, 79, 79, 83,
                                        83, 79, 79, 79, 54};
  const std::vector<std::size_t> ans = {0,  0,  79, 79, 79, 79, 79, 79, 79,
                                        83, 83, 79, 79, 79, 54};
  EXPECT_EQ(line_columns(b.asc()), asc);
  EXPECT_EQ(line_columns(b.ans()), ans);
}

TEST(Bulletin, AscBulletinHoldsNoEscapeAndBothEndWithoutLineEnd) {
  Bulletins b;
  write_bulletin_headers(b.asc_stream, b.ans_stream, 6, 8, 90);
  // Both kinds of row are written, so the search for an escape covers every function that writes
  // to the ASC stream.
  write_bar_row(b.asc_stream, b.ans_stream, "John Smith", 21.0f, 15);
  write_no_messages_row(b.asc_stream, b.ans_stream, "Jane Doe");
  write_bulletin_trailers(b.asc_stream, b.ans_stream);
  const std::string asc = b.asc();
  const std::string ans = b.ans();
  EXPECT_EQ(asc.find('\x1b'), std::string::npos);
  EXPECT_EQ(asc.back(), '\x01');
  // These six bytes are the \x01 of the prompt and the five bytes of the closing reset. Comparing
  // them together also shows that no line end comes between or after them.
  EXPECT_EQ(ans.substr(ans.size() - 6), "\x01\x1b[0;m");
}

// ---------------------------------------------------------------------------

TEST(BarCell, KindOfEachCell) {
  // write_bar_row does not call bar_cell; it puts its rows together from prepared drawings. A
  // change to the rule has to be made in both places, with these cases checking bar_cell and the
  // last test checking the drawn row.
  struct Case {
    const char* title;
    // Multiples of five are settled first, as grid line or threshold mark, whatever the bar value
    // is. That is why cell 10 under a bar of 21 is still a grid line and cell 25 shows the mark
    // although the bar ends at 22.5.
    int i;
    float bar_value;
    std::int16_t bar_mark;
    BarCell expected;
  } cases[] = {
      {"left edge", 0, 21.0f, 15, BarCell::grid_line},
      {"right edge", 45, 21.0f, 15, BarCell::grid_line},
      {"grid line inside the bar", 10, 21.0f, 15, BarCell::grid_line},
      {"threshold", 15, 21.0f, 15, BarCell::threshold_mark},
      {"threshold on the right edge", 45, 47.5f, 45, BarCell::threshold_mark},
      {"threshold on the left edge", 0, 10.0f, 0, BarCell::threshold_mark},
      {"threshold beyond the bar", 25, 22.5f, 25, BarCell::threshold_mark},
      {"threshold past the bar area", 45, 47.5f, 50, BarCell::grid_line},
      {"first filled cell", 1, 21.0f, 15, BarCell::up_to_threshold},
      {"last cell up to the threshold", 14, 21.0f, 15, BarCell::up_to_threshold},
      {"first cell past the threshold", 16, 21.0f, 15, BarCell::past_threshold},
      {"cell equal to a whole bar value is filled", 21, 21.0f, 15, BarCell::past_threshold},
      {"cell after a whole bar value is blank", 22, 21.0f, 15, BarCell::blank},
      {"cell just above the bar value", 21, 20.999998f, 15, BarCell::blank},
      {"cell below a half bar value", 22, 22.5f, 25, BarCell::up_to_threshold},
      {"cell above a half bar value", 23, 22.5f, 25, BarCell::blank},
      {"bar value below 1 leaves cell 1 blank", 1, 0.5f, 5, BarCell::blank},
      {"bar value below 1 leaves cell 4 blank", 4, 0.5f, 5, BarCell::blank},
      {"bar value of exactly 1 fills cell 1", 1, 1.0f, 5, BarCell::up_to_threshold},
      {"bar value of exactly 1 leaves cell 2 blank", 2, 1.0f, 5, BarCell::blank},
      {"zero bar value", 1, 0.0f, 5, BarCell::blank},
      {"Ram 10: last cell light shade", 44, 47.5f, 50, BarCell::up_to_threshold},
      {"negative Ram: full block", 1, 12.5f, -5, BarCell::past_threshold},
      {"negative Ram: blank after the bar", 13, 12.5f, -5, BarCell::blank},
      {"Ram 0: full block", 1, 12.5f, 0, BarCell::past_threshold},
      {"largest threshold", 44, 47.5f, 32767, BarCell::up_to_threshold},
      {"smallest threshold", 44, 47.5f, -32768, BarCell::past_threshold},
      {"negative bar value", 1, -3.0f, 15, BarCell::blank},
      // A threshold off the grid (Ram times five wrapped round in 16 bits):
      // the cell at the threshold is still up to it.
      {"cell at a threshold off the grid", 4, 21.0f, 4, BarCell::up_to_threshold},
      {"cell past a threshold off the grid", 6, 21.0f, 4, BarCell::past_threshold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(bar_cell(c.i, c.bar_value, c.bar_mark), c.expected);
  }
}


// The row is drawn in pieces, not cell by cell: across bar values and
// thresholds on and off the grid, inside and outside the row, each cell of
// the ASC row must still be the one the bar's rule gives it.
TEST(Bulletin, BarRowsShowEachCellByTheRuleForAnyValueAndThreshold) {
  // Covers each way out of last_filled_cell that a number can take: below 0 gives -1, 44.999996
  // gives 44, and 46 or more gives 46. In that last case the filled part ends at 47, and
  // write_bar_row has to cut it at the 46 cells of the row.
  const float values[] = {-40.0f, -0.5f, 0.0f, 0.5f, 1.0f, 4.0f, 4.99f, 5.0f, 11.0f,
                          15.0f, 16.6666660f, 21.0f, 22.5f, 44.999996f, 45.0f, 46.0f,
                          250.0f, 5000.0f};
  // Marks 4, 17 and 44 lie in the row but off the grid: they divide light from full without being
  // drawn. 46, 50 and the two 16-bit limits lie outside the row and show no mark either.
  const std::int16_t marks[] = {-32768, -5, 0, 4, 5, 15, 17, 44, 45, 46, 50, 32767};
  for (float value : values) {
    for (std::int16_t mark : marks) {
      SCOPED_TRACE(testing::Message() << "bar " << value << ", mark " << mark);
      // Fresh files for each of the 216 pairs, so the ASC output is just the one row and can be
      // compared whole.
      Bulletins b;
      write_bar_row(b.asc_stream, b.ans_stream, "Cell Rule", value, mark);
      std::string expected = "\r\n\xb3 Cell Rule                      ";
      // The rule is written out again here instead of calling bar_cell, so a mistake made there
      // can't hide the same mistake in the drawn row.
      for (int i = 0; i < 46; ++i) {
        // The mark is looked for on grid cells only. With mark 17, cell 17 comes out light if it
        // is filled and blank if not, never as a threshold.
        if (i % 5 == 0)
          expected += i == mark ? '\xba' : '\xb3';
        else if (static_cast<double>(i) > static_cast<double>(value))
          expected += ' ';
        else
          expected += i > mark ? '\xdb' : '\xb0';
      }
      EXPECT_EQ(b.asc(), expected);
      // The ANS row shows the same cells, 79 columns wide.
      EXPECT_EQ(line_columns(b.ans()).back(), 79u);
    }
  }
}

}  // namespace
