// The preview's text: each user's verdict line and notes in their columns,
// wrapped to the width, the column heads, the prose broken at blanks, and
// the summary of the counts.
#include "reports/preview_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "bbsdata/record_format.h"
#include "platform/shown_text.h"
#include "reports/count_text.h"
#include "reports/flag_text.h"
#include "reports/text_format.h"

namespace {

// The user lines, laid out for a sysop who reads them on an 80-column
// terminal or pipes them into `less`. A name takes up to 35 columns and is
// never cut, which leaves no room for a verdict in words, the level, the
// ratio, the bulletin row and the flags on one line of 80. So the first
// line holds what every user has, in fixed columns a sysop can run his eye
// down (number, name, a one-word verdict, ratio, level), and what only some
// users have (why the verdict, the bulletin row, the flags switched) goes
// below it as notes, indented under the name, so that a user with nothing
// more to say keeps to one line. A terminal wider than 80 columns takes the
// notes on the first line, after the ratio and level.
constexpr std::size_t LINE_WIDTH = 80;
constexpr std::size_t NUMBER_WIDTH = 6;  // up to 999,999 users in line
constexpr std::size_t NAME_WIDTH = 35;
constexpr std::size_t VERDICT_WIDTH = 7;  // "dropped"
constexpr std::size_t RATIO_WIDTH = 8;    // 65535.00, the most two counts give
constexpr int LEVEL_BEFORE_WIDTH = 6;     // -32768
// The first line at its widest: " -> -32768" after the level.
constexpr std::size_t FIRST_LINE_WIDTH = NUMBER_WIDTH + 2 + NAME_WIDTH + 2 + VERDICT_WIDTH + 1 +
                                         RATIO_WIDTH + 1 + LEVEL_BEFORE_WIDTH + 10;
// The notes stand under the name.
constexpr std::size_t NOTE_INDENT = NUMBER_WIDTH + 2;

std::string number_text(long long value) { return std::to_string(value); }

bool flags_differ(const Assessment& a) { return a.flags_before != a.flags_after; }

/// The verdict in its column, blanks after it: "kept   ", "exempt " or
/// "dropped", VERDICT_WIDTH bytes each.
const char* verdict_column(const Assessment& a) {
  // Picked from a table, not by a branch the processor would guess wrong
  // for one user in three (bench/README.md).
  static constexpr const char* VERDICTS[4] = {"kept   ", "exempt ", "dropped", "dropped"};
  return VERDICTS[(a.dropped() << 1) | a.exempt];
}

// The longest lines of a user, for PreviewLayout::LINES_ROOM: the first
// line with a number of 20 digits and a ratio of FIXED2_MAX_SIZE bytes;
// the blanks before the notes column; each note at its longest (16-bit
// numbers, every flag switched), each after a line feed and the indent.
constexpr std::size_t LONGEST_FIRST_LINE = 20 + 2 + NAME_WIDTH + 2 + VERDICT_WIDTH + 1 +
                                           FIXED2_MAX_SIZE + 1 + LEVEL_BEFORE_WIDTH + 4 + 6;
constexpr std::size_t LONGEST_NOTES =
    34 /* level -32768 at or below Kil-32768 */ +
    72 /* -32768 days since the last call, past Del-32768, kept by attribute bit 4 */ +
    30 /* has flag ... (Fvip...) */ + 25 /* bulletin row: no messages */ +
    18 + FIXED2_MAX_SIZE /* bulletin row: bar ... */ + 7 + FLAG_CHANGES_MAX_SIZE /* flags: */;
// What a note writes past its end at most: a Piece's whole block.
constexpr std::size_t WRITTEN_PAST_THE_END = 48;
static_assert(LONGEST_FIRST_LINE + (shown_room(NAME_WIDTH) - NAME_WIDTH) + FIRST_LINE_WIDTH + 2 +
                  LONGEST_NOTES + 6 * (1 + NOTE_INDENT) + 1 + WRITTEN_PAST_THE_END <=
              PreviewLayout::LINES_ROOM);

// `value`'s digits, a minus before them, ending just before `end`; returns
// where they start.
char* put_int_before(char* end, long long value) {
  const bool negative = value < 0;
  const auto magnitude = negative ? 0 - static_cast<unsigned long long>(value)
                                  : static_cast<unsigned long long>(value);
  char* start = put_digits_before(end, magnitude);
  if (negative) *--start = '-';
  return start;
}

// The text from `start` to `end` at `at`, right-aligned in WIDTH columns:
// the WIDTH bytes before `end` are blanks where the text does not reach.
// A longer text goes whole. Returns the end of what it put.
template <std::size_t WIDTH>
char* put_right(char* at, const char* start, const char* end) {
  const auto size = static_cast<std::size_t>(end - start);
  if (size <= WIDTH) {
    std::memcpy(at, end - WIDTH, WIDTH);
    return at + WIDTH;
  }
  std::memcpy(at, start, size);
  return at + size;
}

// How many decimal digits `value` has: at most one division for a 16-bit
// number.
std::size_t digit_count(std::uint64_t value) {
  std::size_t count = 1;
  for (; value >= 10000; value /= 10000) count += 4;
  return count + (value >= 10) + (value >= 100) + (value >= 1000);
}

// `value` at `at`, a minus before it; returns its end. Its digits are
// counted first and written straight into place. Put together elsewhere
// and copied, the bytes just written would be read back at once, which the
// processor cannot pass on from the narrow stores that wrote them until
// they reach the cache: that stall took a quarter of the time of the
// preview's lines (bench/README.md).
char* put_number(char* at, long long value) {
  const bool negative = value < 0;
  const auto magnitude = negative ? 0 - static_cast<unsigned long long>(value)
                                  : static_cast<unsigned long long>(value);
  if (negative) *at++ = '-';
  at += digit_count(magnitude);
  put_digits_before(at, magnitude);
  return at;
}

// The note from `note_start` to `end`, put after `before` on a line of its
// own: the line so far goes out as it stands, the first line without the
// blanks before its notes column when no note went on it. Returns the
// note's new end.
char* move_note_down(char* before, const char* note_start, const char* end) {
  const auto size = static_cast<std::size_t>(end - note_start);
  std::memmove(before + 1 + NOTE_INDENT, note_start, size);
  *before = '\n';
  std::memset(before + 1, ' ', NOTE_INDENT);
  return before + 1 + NOTE_INDENT + size;
}

static_assert(USER_NAME_OFFSET + 1 + SHOWN_COLUMN_READ <= USER_RECORD_SIZE);
static_assert(NAME_WIDTH <= SHOWN_COLUMN_MAX && NAME_WIDTH == USER_NAME_SIZE - 1);

#if defined(__GNUC__)
#define FLATTEN __attribute__((flatten))
#else
#define FLATTEN
#endif

constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;

// The eight decimal digits of `value` (below 10^8), the first in the
// lowest byte, each 0 to 9: split in halves of four digits, each half in
// pairs, each pair in digits, the lanes side by side in one word, with no
// division and no table (a multiplication and a shift divide each lane by
// 100 or by 10 exactly in its range).
std::uint64_t eight_digits(std::uint64_t value) {
  const std::uint64_t high = value / 10000;
  const std::uint64_t fours = high | (value - high * 10000) << 32;
  const std::uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007F0000007Full;
  const std::uint64_t pairs = hundreds | (fours - hundreds * 100) << 16;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
  return tens | (pairs - tens * 10) << 8;
}

// The user's number right-aligned in its column and the two blanks after
// it, at `at`; returns their end. Below 10^8, its digits made in a word
// and written at once: through put_digits_before, a pair of digits at a
// time, the divisions one after the other and the stores of each pair took
// a tenth of the preview's time (bench/README.md).
char* put_number_column(char* at, std::uint64_t number) {
  constexpr std::uint64_t BLANKS = 0x2020202020202020ull;
  if (number >= 100000000 || !LITTLE_ENDIAN_HOST) {
    const std::size_t size = number < 1000000 ? NUMBER_WIDTH : digit_count(number);
    std::memset(at, ' ', NUMBER_WIDTH);
    put_digits_before(at + size, number);
    at[size] = ' ';
    at[size + 1] = ' ';
    return at + size + 2;
  }
  const std::uint64_t digits = eight_digits(number);
  // The zeros before the first digit that is not (all but the last for 0)
  // are blanks.
  const int zeros = std::min(std::countr_zero(digits) / 8, 7);
  const std::uint64_t before = (std::uint64_t{1} << (8 * zeros)) - 1;
  const std::uint64_t text = ((digits + 0x3030303030303030ull) & ~before) | (BLANKS & before);
  if (zeros >= 2) {  // six columns or fewer: the last six, two blanks after
    const std::uint64_t column = (text >> 16) | (BLANKS << 48);
    std::memcpy(at, &column, 8);
    return at + NUMBER_WIDTH + 2;
  }
  const std::uint64_t column = text >> (8 * zeros);
  std::memcpy(at, &column, 8);
  at += 8 - zeros;
  *at++ = ' ';
  *at++ = ' ';
  return at;
}

// %.2f of `value` right-aligned in eight columns, as put_fixed2_before
// writes it before eight blanks, made in one word: for a value of 0 to
// 9999.99 once rounded (nearly every ratio), on a host that keeps the
// lowest byte first; false for any other, which put_fixed2_before makes.
// The hundredths are rounded as put_fixed2_before rounds them, from the
// float's exact value; their three pairs of digits put side by side, the
// point before the last, the zeros before the units blanks. `*blanks`
// says how many columns are blank. Made in place a digit or two at a time
// and kept in slots by the float's bits, a ratio cost a wrong guess for
// one user in three, and a stall where the slot just made was read back
// (bench/README.md).
bool fixed2_column(float value, std::uint64_t* column, int* blanks) {
  if (!LITTLE_ENDIAN_HOST || std::signbit(value) || !(value < 10000.0f)) return false;
  // A float's 24 bits times 100 are exact in a double, and adding 2^52
  // rounds that to a whole number, a tie to the even one, as %.2f rounds
  // the exact value.
  const double scaled = static_cast<double>(value) * 100.0;
  const auto hundredths = static_cast<std::uint64_t>((scaled + 0x1p52) - 0x1p52);
  if (hundredths >= 1000000) return false;  // 9999.995 and on round to 10000.00
  const std::uint64_t whole = hundredths / 100, cents = hundredths - whole * 100;
  const std::uint64_t high = whole / 100, low = whole - high * 100;
  std::uint16_t pairs[3] = {};
  std::memcpy(&pairs[0], DIGIT_PAIRS + 2 * high, 2);
  std::memcpy(&pairs[1], DIGIT_PAIRS + 2 * low, 2);
  std::memcpy(&pairs[2], DIGIT_PAIRS + 2 * cents, 2);
  // " hhll.cc", the zeros before the units blanks: those of the three
  // digits before it that are '0' up to the first that is not.
  const std::uint64_t text = 0x00002E0000000020ull | std::uint64_t{pairs[0]} << 8 |
                             std::uint64_t{pairs[1]} << 24 | std::uint64_t{pairs[2]} << 48;
  const std::uint64_t not_zeros = ((text >> 8) ^ 0x303030) & 0xFFFFFF;
  *blanks = 1 + std::countr_zero(not_zeros | 0x1000000) / 8;
  const std::uint64_t before = (std::uint64_t{1} << (8 * *blanks)) - 1;
  *column = (text & ~before) | (0x2020202020202020ull & before);
  return true;
}

// The bar's value as put_fixed2_before writes it: its column's word
// without the blanks before it, as most are (fixed2_column).
char* put_bar_value(char* at, float value) {
  std::uint64_t column = 0;
  int blanks = 0;
  if (fixed2_column(value, &column, &blanks)) {
    column >>= 8 * blanks;
    std::memcpy(at, &column, 8);
    return at + (8 - blanks);
  }
  char field[FIXED2_MAX_SIZE];
  char* const field_end = field + sizeof field;
  const char* const start = put_fixed2_before(field_end, value);
  const auto size = static_cast<std::size_t>(field_end - start);
  std::memcpy(at, start, size);
  return at + size;
}

template <std::size_t N>
char* put_text(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + (N - 1);
}

}  // namespace

std::size_t preview_width(int columns) {
  return columns > static_cast<int>(LINE_WIDTH) ? static_cast<std::size_t>(columns) : LINE_WIDTH;
}

std::string wrapped(std::string_view text, std::size_t width, std::size_t indent) {
  std::string out;
  std::string line;
  bool line_empty = true;  // nothing but the indent on it yet
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!line_empty && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.assign(indent, ' ');
      line_empty = true;
    }
    if (!line_empty) line += ' ';
    line += word;
    line_empty = false;
  }
  return out + line + "\n";
}


std::string preview_heading(std::size_t width) {
  std::string text(NUMBER_WIDTH - 1, ' ');
  text += "#  ";
  append_left(text, "User", NAME_WIDTH);
  text += "  ";
  append_left(text, "Verdict", VERDICT_WIDTH);
  text += "    Ratio  Level";
  if (width > LINE_WIDTH) {
    text.append(FIRST_LINE_WIDTH - text.size(), ' ');
    text += "  Notes";
  }
  return text + "\n";
}

PreviewLayout::Piece PreviewLayout::piece(const std::string& text) {
  Piece made;
  made.size = std::min(text.size(), sizeof made.text);
  std::memcpy(made.text, text.data(), made.size);
  return made;
}

PreviewLayout::PreviewLayout(const RunSettings& settings, std::size_t width)
    : width_(width),
      kil_text_(piece(" at or below Kil" + number_text(settings.kil))),
      del_text_(piece(" days since the last call, past Del" + number_text(settings.del))),
      exempt_note_(piece("has flag " + flag_name(settings.fvip.set, settings.fvip.bit) +
                         " (Fvip" + flag_name(settings.fvip.set, settings.fvip.bit) + ")")) {
  for (std::size_t level = 0; level < LEVELS_IN_TABLE; ++level) {
    std::memset(level_columns_[level], ' ', sizeof(Word));
    put_digits_before(level_columns_[level] + LEVEL_BEFORE_WIDTH, level);
    char* const end = put_number(put_text(level_changes_[level], " -> "), static_cast<long long>(level));
    level_changes_[level][sizeof(Word) - 1] = static_cast<char>(end - level_changes_[level]);
  }
}

// Everything it calls in line (but the name's column, which lies in the
// platform's code): the calls of the lines' pieces, each of them few
// instructions, were a tenth of the preview's (bench/README.md).
FLATTEN char* PreviewLayout::put_user_lines(char* out, const PreviewUser& user, bool utf8) const {
  char* first_line = out;
  char* const at = put_first_line(out, user, utf8, &first_line);
  return put_notes(at, first_line, user);
}

// The users' lines in one loop, each user's in line in it: a call for each
// user took about 40 instructions a user more (bench/README.md).
FLATTEN char* PreviewLayout::put_users_lines(char* out, std::uint64_t first_number,
                                             const unsigned char* records,
                                             const Assessment* assessments, std::size_t count,
                                             bool utf8) const {
  for (std::size_t i = 0; i < count; ++i) {
    const PreviewUser user{first_number + i, {}, record_at(records + i * USER_RECORD_SIZE),
                           assessments[i], true};
    out = put_user_lines(out, user, utf8);
  }
  return out;
}

char* PreviewLayout::put_first_line(char* out, const PreviewUser& user, bool utf8,
                                    char** first_line) const {
  const Assessment& a = user.assessment;
  // The first line, its numbers right-aligned in their columns: each
  // written last digit first before the end of its field of blanks, in
  // place (see put_number); one that may not fit is put together apart.
  char field[FIXED2_MAX_SIZE];
  char* const field_end = field + sizeof field;
  char* at = out;
  at = put_user_number(at, user.number);
  // The name shown, never obeyed; each of its bytes is one column, so the
  // blanks after it are as many as it falls short of its column by, and
  // the first line is as many columns wide as it would be with the name's
  // bytes as they are stored: its start is counted that much later.
  if (user.name_from_record) {
    // Looked at once, the plain runs copied in blocks: through put_shown
    // and a fill of blanks, the name took an eighth of the preview's
    // instructions (bench/README.md).
    const char* const name_start = at;
    at = put_shown_counted(at, user.before.image.data() + USER_NAME_OFFSET, NAME_WIDTH, utf8);
    *first_line = out + ((at - name_start) - static_cast<std::ptrdiff_t>(NAME_WIDTH));
  } else {
    const char* const name_start = at;
    at = put_shown(at, user.name, utf8);
    *first_line = out + ((at - name_start) - static_cast<std::ptrdiff_t>(user.name.size()));
    if (user.name.size() < NAME_WIDTH) {
      std::memset(at, ' ', NAME_WIDTH);
      at += NAME_WIDTH - user.name.size();
    }
  }
  at = put_text(at, "  ");
  std::memcpy(at, verdict_column(a), VERDICT_WIDTH);
  at += VERDICT_WIDTH;
  *at++ = ' ';
  std::uint64_t column = 0;
  int blanks = 0;
  if (fixed2_column(a.ratio, &column, &blanks)) {
    std::memcpy(at, &column, RATIO_WIDTH);
    at += RATIO_WIDTH;
  } else {
    std::memset(field_end - RATIO_WIDTH, ' ', RATIO_WIDTH);
    at = put_right<RATIO_WIDTH>(at, put_fixed2_before(field_end, a.ratio), field_end);
  }
  *at++ = ' ';
  return put_levels(at, a.level_before, a.level_after);
}

// The user's number in its column, counted up from the one before when it
// follows it and the last digit before was not a 9 (nine users in ten):
// the eight bytes of the column before kept as one number, the last digit
// one more. Made anew, the number took about 45 instructions a user.
char* PreviewLayout::put_user_number(char* at, std::uint64_t number) const {
  constexpr int LAST_DIGIT = 8 * (NUMBER_WIDTH - 1);
  static_assert(LAST_DIGIT == 40, "the column the layout starts with ends in a 9 there");
  if (number == last_number_ + 1 && ((last_column_ >> LAST_DIGIT) & 0xFF) != '9') {
    last_column_ += std::uint64_t{1} << LAST_DIGIT;
    last_number_ = number;
    std::memcpy(at, &last_column_, 8);
    return at + NUMBER_WIDTH + 2;
  }
  char* const end = put_number_column(at, number);
  // Only a column of NUMBER_WIDTH digits and two blanks, on a host that
  // keeps the lowest byte first, is counted up; any other is kept as one
  // whose last digit is a 9.
  last_number_ = number;
  last_column_ = std::uint64_t{'9'} << LAST_DIGIT;
  if (LITTLE_ENDIAN_HOST && end == at + NUMBER_WIDTH + 2) std::memcpy(&last_column_, at, 8);
  return end;
}

// The level in its column, and " -> " and the level after when it
// changes; the levels most bases hold from the tables (through
// put_int_before and put_number, about 28 instructions a user more).
char* PreviewLayout::put_levels(char* at, std::int16_t before, std::int16_t after) const {
  const auto before_index = static_cast<std::uint16_t>(before);
  if (before_index < LEVELS_IN_TABLE) {
    std::memcpy(at, level_columns_[before_index], sizeof(Word));
  } else {
    std::memset(at, ' ', LEVEL_BEFORE_WIDTH);  // "-32768" at most
    put_int_before(at + LEVEL_BEFORE_WIDTH, before);
  }
  at += LEVEL_BEFORE_WIDTH;
  const auto after_index = static_cast<std::uint16_t>(after);
  if (after_index >= LEVELS_IN_TABLE)
    return after == before ? at : put_number(put_text(at, " -> "), after);
  // Written for every user and kept where the level changed: whether it
  // did follows no pattern the processor could guess.
  const Word& change = level_changes_[after_index];
  std::memcpy(at, change, sizeof(Word));
  const auto size = static_cast<std::size_t>(change[sizeof(Word) - 1]);
  return at + (size & (0 - static_cast<std::size_t>(after != before)));
}

// "flags: " and the flags switched, from the slot of the change, made
// there when the slot holds another; a text too long for a slot is made
// where it goes.
char* PreviewLayout::put_flags_note(char* at, std::uint32_t before, std::uint32_t after) const {
  const std::uint64_t change = std::uint64_t{after & ~before} << 32 | (before & ~after);
  FlagsNote& slot = flags_notes_[(change * 0x9E3779B97F4A7C15ull) >> (64 - FLAGS_NOTE_SLOT_BITS)];
  if (slot.change != change) {
    char text[7 + FLAG_CHANGES_MAX_SIZE];
    const char* const end = put_flag_changes(put_text(text, "flags: "), before, after);
    const auto size = static_cast<std::size_t>(end - text);
    if (size > sizeof slot.text) {
      std::memcpy(at, text, size);
      return at + size;
    }
    slot.change = change;
    slot.size = static_cast<std::uint32_t>(size);
    std::memcpy(slot.text, text, size);
  }
  std::memcpy(at, slot.text, sizeof slot.text);
  return at + slot.size;
}

char* PreviewLayout::put(char* to, const Piece& piece) {
  std::memcpy(to, piece.text, sizeof piece.text);
  return to + piece.size;
}

// The lines the notes go on. On 80 columns they start below the first
// line, which may take 78 of them; a wider terminal starts them on the
// first line, in a column of their own, the blanks up to it going out only
// with a note that fits there. Each note is written after its "; " (or
// those blanks) at once, begin() to end(); one that then runs past the
// width moves to a line of its own.
struct PreviewLayout::NoteLines {
  NoteLines(char* out, const char* first_line, std::size_t width) : at(out), width(width) {
    line_start = first_line;
    if (width > LINE_WIDTH) {
      const auto line_size = static_cast<std::size_t>(out - first_line);
      to_column = FIRST_LINE_WIDTH + 2 - std::min(line_size, FIRST_LINE_WIDTH);
    } else {
      *at++ = '\n';
      line_start = at;
      std::memset(at, ' ', NOTE_INDENT);
      at += NOTE_INDENT;
      fresh = true;
    }
  }
  void begin() {
    before_note = at;
    if (to_column > 0) {
      std::memset(at, ' ', to_column);
      at += to_column;
      to_column = 0;
    } else if (!fresh) {
      at = put_text(at, "; ");
    }
    note_start = at;
  }
  void end() {
    if (!fresh && static_cast<std::size_t>(at - line_start) > width) {
      line_start = before_note + 1;
      at = move_note_down(before_note, note_start, at);
    }
    fresh = false;
  }

  char* at;                // where the next note goes
  std::size_t width;
  const char* line_start;  // the line the notes are going on, counted in columns
  bool fresh = false;      // that line is a line of notes with none on it yet
  std::size_t to_column = 0;  // blanks still owed before the notes column
  char* note_start = nullptr;
  char* before_note = nullptr;
};

char* PreviewLayout::put_notes(char* at, const char* first_line, const PreviewUser& user) const {
  // The notes, in the order a sysop asks: why the verdict, then what the
  // run writes for the user besides the record. Each goes where it fits:
  // after a "; " on the line being filled, or on a new line under the
  // name (NoteLines). A user with nothing more to say ends his line here.
  const Assessment& a = user.assessment;
  // One branch for the lot, not one for each.
  if (!(a.deleted_low_level | a.deleted_inactive | a.spared_by_attribute | a.exempt |
        (a.row != BulletinRow::none) | flags_differ(a))) {
    *at++ = '\n';
    return at;
  }
  NoteLines notes(at, first_line, width_);
  put_verdict_notes(notes, a);
  put_record_notes(notes, user);
  *notes.at++ = '\n';
  return notes.at;
}

void PreviewLayout::put_verdict_notes(NoteLines& notes, const Assessment& a) const {
  if (a.deleted_low_level) {
    notes.begin();
    notes.at = put(put_number(put_text(notes.at, "level "), a.level_before), kil_text_);
    notes.end();
  }
  if (a.deleted_inactive || (a.spared_by_attribute && !a.dropped())) {
    notes.begin();
    notes.at = put(put_number(notes.at, a.days_since_last_call), del_text_);
    if (!a.deleted_inactive) notes.at = put_text(notes.at, ", kept by attribute bit 4");
    notes.end();
  }
  if (a.exempt && !a.dropped()) {
    notes.begin();
    notes.at = put(notes.at, exempt_note_);
    notes.end();
  }
}

void PreviewLayout::put_record_notes(NoteLines& notes, const PreviewUser& user) const {
  const Assessment& a = user.assessment;
  if (a.row == BulletinRow::no_messages) {
    notes.begin();
    notes.at = put_text(notes.at, "bulletin row: no messages");
    notes.end();
  }
  if (a.row == BulletinRow::bar) {
    notes.begin();
    notes.at = put_bar_value(put_text(notes.at, "bulletin row: bar "), a.bar_value);
    notes.end();
  }
  if (flags_differ(a)) {
    notes.begin();
    notes.at = put_flags_note(notes.at, a.flags_before, a.flags_after);
    notes.end();
  }
}

std::string preview_user_lines(const PreviewUser& user, const RunSettings& settings,
                               std::size_t width) {
  std::string text(PreviewLayout::LINES_ROOM + shown_room(std::max(user.name.size(), NAME_WIDTH)), ' ');
  const char* const end = PreviewLayout(settings, width).put_user_lines(text.data(), user, false);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

void tally_user(PreviewTally& tally, const Assessment& a, std::uint64_t count) {
  tally.read += count;
  if (a.dropped()) {
    tally.dropped += count;
    if (a.deleted_low_level) tally.dropped_for_level += count;
    if (a.deleted_inactive) tally.dropped_for_inactivity += count;
    if (a.deleted_low_level && a.deleted_inactive) tally.dropped_for_both += count;
    return;
  }
  if (a.spared_by_attribute) tally.protected_by_attribute += count;
  if (a.exempt) {
    tally.exempt += count;
    return;
  }
  tally.kept += count;
  if (a.level_after > a.level_before) tally.levels_raised += count;
  if (a.level_after < a.level_before) tally.levels_lowered += count;
  if (flags_differ(a)) tally.flags_changed += count;
  if (a.row == BulletinRow::bar) tally.bar_rows += count;
  if (a.row == BulletinRow::no_messages) tally.no_messages_rows += count;
}

PreviewTally PreviewCounts::tally() const {
  // Each kind as one user who is of it, counted as many times.
  PreviewTally tally;
  for (std::size_t kind = 0; kind < std::size(counts_); ++kind) {
    if (counts_[kind] == 0) continue;
    Assessment a;
    a.deleted_low_level = (kind & 1) != 0;
    a.deleted_inactive = (kind & 2) != 0;
    a.exempt = (kind & 4) != 0;
    a.spared_by_attribute = (kind & 8) != 0;
    a.level_after = static_cast<std::int16_t>((kind & 16) != 0 ? 1 : (kind & 32) != 0 ? -1 : 0);
    a.row = static_cast<BulletinRow>(kind >> 7);
    a.flags_after = (kind & 64) != 0 ? 1 : 0;
    tally_user(tally, a, counts_[kind]);
  }
  return tally;
}

std::string preview_summary(const PreviewTally& tally, const RunSettings& settings) {
  // The counts right-aligned in nine columns, as far as 999,999,999: a user
  // base of a million callers still reads in line.
  std::string text;
  auto line = [&](const char* label, std::uint64_t count, const std::string& note) {
    append_left(text, label, 16);
    const std::string number = grouped(count);
    if (number.size() < 9) text.append(9 - number.size(), ' ');
    text += number;
    if (!note.empty()) text += "  (" + note + ")";
    text += "\n";
  };
  const std::string fvip = names_a_flag(settings.fvip)
                               ? "flag " + flag_name(settings.fvip.set, settings.fvip.bit)
                               : "Fvip names no flag";
  line("Users read", tally.read, "");
  line("Kept", tally.kept, "");
  line("Exempt", tally.exempt, fvip);
  line("Dropped", tally.dropped,
       "for level " + grouped(tally.dropped_for_level) + ", for inactivity " +
           grouped(tally.dropped_for_inactivity) + ", " + grouped(tally.dropped_for_both) +
           " of them for both");
  line("Levels raised", tally.levels_raised, "");
  line("Levels lowered", tally.levels_lowered, "");
  line("Flags changed", tally.flags_changed, "");
  line("Past Del, kept", tally.protected_by_attribute, "attribute bit 4");
  std::string mark;
  append_int(mark, static_cast<std::int16_t>(settings.ram * 5), 0);
  line("Bulletin rows", tally.bar_rows + tally.no_messages_rows,
       grouped(tally.bar_rows) + " bars, the mark at cell " + mark + "; " +
           grouped(tally.no_messages_rows) + " without messages");
  return text;
}
