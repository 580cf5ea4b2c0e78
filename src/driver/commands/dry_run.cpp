// The preview (--dry-run): each user's verdict line and notes and the summary,
// through the run's own start and pass; it creates and renames no file.
#include "driver/commands/dry_run.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "bbsdata/bbs_files.h"
#include "bbsdata/record_format.h"
#include "driver/command_line/exit_status.h"
#include "driver/command_line/settings_warnings.h"
#include "driver/commands/run_start.h"
#include "driver/commands/user_pass.h"
#include "driver/store/version_store.h"
#include "platform/host_paths.h"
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

/// "D4": the set letter and the flag number of a set and a bit index.
std::string flag_name(std::int16_t set, int bit) {
  std::string text(1, static_cast<char>('A' + set));
  return text + std::to_string(bit + 1);
}

std::string switch_word(const char* keyword, const FlagSwitch& flag) {
  for (int bit = 0; bit < 8; ++bit)
    if (flag.mask == (1u << bit)) return keyword + flag_name(flag.set, bit);
  return std::string(keyword) + " names no flag";
}

bool names_a_flag(const FlagRef& flag) { return flag.bit >= 0 && flag.bit <= 7; }

/// Writes text whose lines may hold what a caller typed (a name) or what
/// CONFIG.BBS holds: each line through the console's shown text, so that a
/// control byte shows as the PC's glyph (or '?') and is never obeyed; one
/// byte stays one column, so the columns after a name line up.
void write_shown_lines(Console& console, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    console.write_shown(text.substr(0, end));
    if (end == std::string_view::npos) break;
    console.write_out("\n");
    text.remove_prefix(end + 1);
  }
}

bool flags_differ(const UserRecord& a, const UserRecord& b) {
  for (std::size_t set = 0; set < FLAG_SET_COUNT; ++set)
    if (a.flags(set) != b.flags(set)) return true;
  return false;
}

/// Past Del, and kept only because attribute bit 4 says never to delete the
/// user for inactivity.
bool protected_by_attribute(const PreviewUser& user) {
  return !user.assessment.dropped() && user.assessment.spared_by_attribute;
}

/// The verdict in its column, blanks after it: "kept   ", "exempt " or
/// "dropped", VERDICT_WIDTH bytes each.
const char* verdict_column(const Assessment& a) {
  if (a.dropped()) return "dropped";
  if (a.exempt) return "exempt ";
  return "kept   ";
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


std::string preview_settings_text(const RunSettings& settings,
                                  const std::vector<std::string>& words) {
  std::string text = "Ram" + number_text(settings.ram) + " Del" + number_text(settings.del) +
                     " Kil" + number_text(settings.kil);
  if (settings.levels_mode)
    text += ", levels Llow" + number_text(settings.llow) + " Lnor" + number_text(settings.lnor) +
            " Lvip" + number_text(settings.lvip);
  else
    text += ", levels not switched";
  if (settings.flags_mode) {
    // Flags mode means one of the two was given; the other is not named.
    const bool fnor = option_given(words, "fnor"), flow = option_given(words, "flow");
    text += ", flags";
    if (fnor) text += " " + switch_word("Fnor", settings.fnor);
    if (fnor && flow) text += settings.fnor.mask && settings.flow.mask ? "" : ",";
    if (flow) text += " " + switch_word("Flow", settings.flow);
  } else
    text += ", flags not switched";
  if (names_a_flag(settings.fvip))
    text += ", exempt Fvip" + flag_name(settings.fvip.set, settings.fvip.bit);
  else
    text += ", nobody exempt (Fvip names no flag)";
  text += settings.log ? ", Log" : ", no Log";
  return text;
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
                         " (Fvip" + flag_name(settings.fvip.set, settings.fvip.bit) + ")")) {}

char* PreviewLayout::put_user_lines(char* out, const PreviewUser& user, bool utf8) const {
  char* first_line = out;
  char* const at = put_first_line(out, user, utf8, &first_line);
  return put_notes(at, first_line, user);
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
  const std::size_t number_size =
      user.number < 1000000 ? NUMBER_WIDTH : digit_count(user.number);
  std::memset(at, ' ', NUMBER_WIDTH);
  put_digits_before(at + number_size, user.number);
  at += number_size;
  at = put_text(at, "  ");
  // The name shown, never obeyed; each of its bytes is one column, so the
  // blanks after it are as many as it falls short of its column by, and
  // the first line is as many columns wide as it would be with the name's
  // bytes as they are stored: its start is counted that much later.
  const char* const name_start = at;
  at = put_shown(at, user.name, utf8);
  *first_line = out + ((at - name_start) - static_cast<std::ptrdiff_t>(user.name.size()));
  if (user.name.size() < NAME_WIDTH) {
    std::memset(at, ' ', NAME_WIDTH);
    at += NAME_WIDTH - user.name.size();
  }
  at = put_text(at, "  ");
  std::memcpy(at, verdict_column(a), VERDICT_WIDTH);
  at += VERDICT_WIDTH;
  *at++ = ' ';
  if (a.ratio > -9999.0f && a.ratio < 99999.0f) {  // eight characters at most
    std::memset(at, ' ', RATIO_WIDTH);
    put_fixed2_before(at + RATIO_WIDTH, a.ratio);
    at += RATIO_WIDTH;
  } else {
    std::memset(field_end - RATIO_WIDTH, ' ', RATIO_WIDTH);
    at = put_right<RATIO_WIDTH>(at, put_fixed2_before(field_end, a.ratio), field_end);
  }
  *at++ = ' ';
  std::memset(at, ' ', LEVEL_BEFORE_WIDTH);  // "-32768" at most
  put_int_before(at + LEVEL_BEFORE_WIDTH, a.level_before);
  at += LEVEL_BEFORE_WIDTH;
  if (a.level_after != a.level_before) at = put_number(put_text(at, " -> "), a.level_after);
  return at;
}

char* PreviewLayout::put_notes(char* at, const char* first_line, const PreviewUser& user) const {
  const Assessment& a = user.assessment;
  auto put = [](char* to, const Piece& piece) {
    std::memcpy(to, piece.text, sizeof piece.text);
    return to + piece.size;
  };
  char field[FIXED2_MAX_SIZE];
  char* const field_end = field + sizeof field;
  const auto line_size = static_cast<std::size_t>(at - first_line);

  // The notes, in the order a sysop asks: why the verdict, then what the
  // run writes for the user besides the record. Each goes where it fits:
  // after a "; " on the line being filled, or on a new line under the
  // name. On 80 columns the notes start below the first line, which may
  // take 78 of them; a wider terminal starts them on the first line, in a
  // column of their own, the blanks up to it going out only with a note
  // that fits there. Each note is written after its "; " (or those blanks)
  // at once; one that then runs past the width moves to a line of its own.
  const bool protect = protected_by_attribute(user);
  const bool show_exempt = a.exempt && !a.dropped();
  const bool flags_changed = flags_differ(user.before, user.after);
  if (!a.dropped() && !protect && !show_exempt && a.row == BulletinRow::none && !flags_changed) {
    *at++ = '\n';
    return at;
  }
  const char* line_start = first_line;  // the line the notes are going on, counted in columns
  bool fresh = false;         // that line is a line of notes with none on it yet
  std::size_t to_column = 0;  // blanks still owed before the notes column
  if (width_ > LINE_WIDTH) {
    to_column = FIRST_LINE_WIDTH + 2 - std::min(line_size, FIRST_LINE_WIDTH);
  } else {
    *at++ = '\n';
    line_start = at;
    std::memset(at, ' ', NOTE_INDENT);
    at += NOTE_INDENT;
    fresh = true;
  }
  char* note_start = nullptr;
  char* before_note = nullptr;
  auto begin_note = [&] {
    before_note = at;
    if (to_column > 0) {
      std::memset(at, ' ', to_column);
      at += to_column;
      to_column = 0;
    } else if (!fresh) {
      at = put_text(at, "; ");
    }
    note_start = at;
  };
  auto end_note = [&] {
    if (!fresh && static_cast<std::size_t>(at - line_start) > width_) {
      line_start = before_note + 1;
      at = move_note_down(before_note, note_start, at);
    }
    fresh = false;
  };

  if (a.deleted_low_level) {
    begin_note();
    at = put(put_number(put_text(at, "level "), a.level_before), kil_text_);
    end_note();
  }
  if (a.deleted_inactive || protect) {
    begin_note();
    at = put(put_number(at, a.days_since_last_call), del_text_);
    if (!a.deleted_inactive) at = put_text(at, ", kept by attribute bit 4");
    end_note();
  }
  if (show_exempt) {
    begin_note();
    at = put(at, exempt_note_);
    end_note();
  }
  if (a.row == BulletinRow::no_messages) {
    begin_note();
    at = put_text(at, "bulletin row: no messages");
    end_note();
  }
  if (a.row == BulletinRow::bar) {
    begin_note();
    at = put_text(at, "bulletin row: bar ");
    const char* const start = put_fixed2_before(field_end, a.bar_value);
    const auto size = static_cast<std::size_t>(field_end - start);
    std::memcpy(at, start, size);
    at += size;
    end_note();
  }
  if (flags_changed) {
    std::uint8_t old_flags[FLAG_SET_COUNT], new_flags[FLAG_SET_COUNT];
    for (std::size_t set = 0; set < FLAG_SET_COUNT; ++set) {
      old_flags[set] = user.before.flags(set);
      new_flags[set] = user.after.flags(set);
    }
    begin_note();
    at = put_flag_changes(put_text(at, "flags: "), old_flags, new_flags);
    end_note();
  }
  *at++ = '\n';
  return at;
}

std::string preview_user_lines(const PreviewUser& user, const RunSettings& settings,
                               std::size_t width) {
  std::string text(PreviewLayout::LINES_ROOM + shown_room(user.name.size()), ' ');
  const char* const end = PreviewLayout(settings, width).put_user_lines(text.data(), user, false);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

void tally_user(PreviewTally& tally, const PreviewUser& user) {
  tally_user(tally, user.before, user.after, user.assessment);
}

void tally_user(PreviewTally& tally, const UserRecord& before, const UserRecord& after,
                const Assessment& a) {
  ++tally.read;
  if (a.dropped()) {
    ++tally.dropped;
    if (a.deleted_low_level) ++tally.dropped_for_level;
    if (a.deleted_inactive) ++tally.dropped_for_inactivity;
    if (a.deleted_low_level && a.deleted_inactive) ++tally.dropped_for_both;
    return;
  }
  if (a.spared_by_attribute) ++tally.protected_by_attribute;
  if (a.exempt) {
    ++tally.exempt;
    return;
  }
  ++tally.kept;
  if (a.level_after > a.level_before) ++tally.levels_raised;
  if (a.level_after < a.level_before) ++tally.levels_lowered;
  if (flags_differ(before, after)) ++tally.flags_changed;
  if (a.row == BulletinRow::bar) ++tally.bar_rows;
  if (a.row == BulletinRow::no_messages) ++tally.no_messages_rows;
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

namespace {

// The preview's side of the pass: a line per user, and the tally.
class PreviewSink : public PassSink {
 public:
  PreviewSink(Console& console, const RunSettings& settings, std::size_t width)
      : console_(console),
        layout_(settings, width),
        utf8_(console.shows_utf8()),
        each_user_(console.columns() > 0) {}
  bool take(std::uint64_t number, std::string_view name, const UserRecord& before,
            const UserEntry& entry, const Assessment& assessment) override {
    // The lines of user after user go into one block of a fixed size, the
    // names as the console shows them, and the block to the console when
    // it is full: the pass over a large base allocates nothing per user.
    // Built in new strings for each user (a dozen allocations), the preview
    // at 1,000,000 users took 1.06 s instead of 0.54 s; handed to the
    // console a user at a time, the name by write_shown and the rest by
    // write_plain, 0.32 s instead of 0.25 s (bench/README.md).
    if (BLOCK_SIZE - used_ < PreviewLayout::LINES_ROOM) write_lines();
    const PreviewUser user{number, name, before, entry.user, assessment};
    used_ = static_cast<std::size_t>(layout_.put_user_lines(block_.data() + used_, user, utf8_) -
                                     block_.data());
    // On a terminal the sysop watches the lines as they come.
    if (each_user_) write_lines();
    tally_user(tally, user);
    return true;
  }
  /// Hands the console the lines not yet handed on.
  void write_lines() {
    console_.write_ready(std::string_view(block_.data(), used_));
    used_ = 0;
  }
  // The preview writes no record, so it only needs the companion files to
  // hold one for each user: read and copied out as the run reads them, they
  // took the preview at 1,000,000 users 0.44 s instead of 0.35 s
  // (bench/README.md).
  bool takes_companion_records() const override { return false; }
  PreviewTally tally;

 private:
  static constexpr std::size_t BLOCK_SIZE = 256 * 1024;

  Console& console_;
  PreviewLayout layout_;
  bool utf8_;
  bool each_user_;  // each user's lines handed on at once
  std::vector<char> block_ = std::vector<char>(BLOCK_SIZE);
  std::size_t used_ = 0;
};

int stop(Console& console, const std::string& text) {
  console.write_err(text);
  (void)console.flush();
  return EXIT_FAILED;
}

}  // namespace

namespace {

// What a run with these words does after its pass, as it does it: its
// drafts written and synced, the .BAK files into the store (`store`, when
// there are any), then one journaled set of renames; the names in the case
// of the BBS's files.
std::string closing_text(const BbsNames& names, const std::string& bulletins, bool log,
                         const std::string& store) {
  const std::string asc = host_path_shown(bulletins + ASC_BULLETIN_DRAFT);
  const std::string ans = host_path_shown(bulletins + ANS_BULLETIN_DRAFT);
  return "Nothing was written. A run with these words would write its drafts (" + names.draft[0] +
         ", " + names.draft[1] + ", " + names.draft[2] + ", " + asc + ", " + ans +
         (log ? std::string(", ") + RATIO_LOG_DRAFT : std::string()) + ", " + names.undo_draft +
         ") and sync them." + (store.empty() ? "" : " " + store) + " Then, journaled in " +
         names.journal + ", it would rename each .BBS file to its .BAK name, each user file's "
         "draft to its .BBS name, and the reports and " + names.undo_draft + " to their own.";
}

// What a run would do with the store of earlier versions: nothing when
// there are no backups to keep.
std::string store_text(Platform& platform, const BbsNames& names, const CommandLine& line) {
  bool any = false;
  for (const std::string& bak : names.bak) any = any || platform.entry_kind(bak) == EntryKind::file;
  std::string why;
  const auto listing = list_store(platform, &why);
  if (!any || !listing) return std::string();
  if (line.keep == 0)
    return "The .BAK files of now would go as names: --keep 0 stores nothing.";
  const Surplus surplus = choose_surplus(*listing, 1, line.keep, line.force);
  std::string text = "The .BAK files of now would go into " + std::string(STORE_DIRECTORY) +
                     " as its newest version";
  for (std::size_t i = 0; i < surplus.remove.size(); ++i)
    text += (i == 0 ? "; then " : ", ") + surplus.remove[i];
  if (!surplus.remove.empty())
    text += std::string(surplus.remove.size() == 1 ? " goes" : " go") + ", past --keep " +
            std::to_string(line.keep);
  return text + ".";
}

}  // namespace

int run_dry_run(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  console.write_out("TALMERUNE dry run: no file is created, emptied, written or renamed.\n");

  // The run's own start, with its checks: where the run would stop before
  // touching a file, the preview stops too. It opens only the files a run
  // reads, and only for reading.
  StartResult started = check_and_open(platform, line, false);
  if (!started.start)
    // The checks' own texts say that nothing was changed; a failed read
    // does not.
    return stop(console, started.stop != StartStop::read_failed
                             ? "\nA run would stop there too, before it touches any file.\n"
                             : "\nA run with these words would stop there too; nothing was "
                               "changed.\n");
  RunStart& start = *started.start;
  const RunSettings& settings = start.settings;

  const std::string asc_name = start.bulletin_directory + ASC_BULLETIN;
  const std::string ans_name = start.bulletin_directory + ANS_BULLETIN;
  // Prose lines are broken at blanks to fit the layout, so that nothing
  // the preview says runs past the sysop's screen.
  const std::size_t width = preview_width(console.columns());
  console.write_out(wrapped("Settings: " + preview_settings_text(settings, line.option_words), width, 10));
  console.write_out(
      wrapped("Today: " + two_digit_date(start.date.month, start.date.day, start.date.year2, '-') +
                  " (last calls are counted from it; the BBS keeps two-digit years)",
              width, 7));
  write_shown_lines(console, wrapped("Bulletins: " + host_path_shown(asc_name) + " and " +
                                         host_path_shown(ans_name), width, 11) + "\n");
  console.write_out(preview_heading(width));

  PreviewSink sink(console, settings, width);
  const PassResult pass = run_user_pass(start, sink);
  sink.write_lines();
  for (auto& source : start.sources) (void)source->close();
  if (!pass.failure.empty())
    return stop(console, pass.failure +
                             "\nA run with these words would stop there and swap nothing; "
                             "put the files back in step (or restore them from a backup) "
                             "first.\n");

  console.write_out("\n" + preview_summary(sink.tally, settings));
  console.write_out("\n" + wrapped(drop_preview_text(pass.drops, line.max_drop), width, 0));
  // What the run does from here, only when it would go on; the guard's
  // line above says when it would stop.
  if (drops_too_many(pass.drops, line.max_drop)) {
    console.write_out("\n" + wrapped("Nothing was written, and a run with these words would "
                                     "replace nothing.", width, 0));
  } else {
    const std::string closing = closing_text(start.names, start.bulletin_directory, settings.log,
                                             store_text(platform, start.names, line));
    write_shown_lines(console, "\n" + wrapped(closing, width, 0));
  }
  return console.flush() ? EXIT_DONE : EXIT_FAILED;
}
