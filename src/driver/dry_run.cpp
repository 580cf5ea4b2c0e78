/*
 * Plays a maintenance run through on the console without writing any of its files: settings first,
 * then a row per user, then totals and the files a real run would write. The start checks and the
 * user pass come from shared code; the sink here turns each assessed user into a printed row and
 * adds it to one tally. The text builders only return strings, so the console is written to by the
 * sink, the stop helper and the entry function. The totals are printed only after a pass without a
 * failure, since a partial tally would mislead.
 */
#include "driver/dry_run.h"

#include <cstdio>
#include <memory>

#include "bbsdata/bbs_files.h"
#include "bbsdata/record_format.h"
#include "driver/exit_status.h"
#include "driver/run_start.h"
#include "driver/user_pass.h"
#include "reports/text_format.h"

namespace {

// Column widths of the user lines. Names hold at most 35 characters, so the
// columns after them always line up.
constexpr std::size_t NAME_WIDTH = 35;
// Holds the longest verdict with a five-digit day count: "dropped for level, " is 19 characters, "
// days idle" 10, and 19 + 5 + 10 = 34.
constexpr std::size_t VERDICT_WIDTH = 34;
// Five for the old level, four for the arrow and five for the new level make 14.
constexpr std::size_t LEVEL_WIDTH = 14;
constexpr std::size_t ROW_WIDTH = 13;
const char* const GAP = "  ";

std::string number_text(long long value) { return std::to_string(value); }

/// "D4": the set letter and the flag number of a set and a bit index.
std::string flag_name(std::int16_t set, int bit) {
  // Nothing is checked here: set 3 with bit 3 gives "D4", but bit -1 would give a number 0.
  // Callers that print settings test the bit first.
  std::string text(1, static_cast<char>('A' + set));
  return text + std::to_string(bit + 1);
}

// Turns a mask back into a flag name by looking for the one bit that equals it: mask 0x08 in set 3
// after "Fnor" reads "FnorD4". A mask of zero, or with several bits set, matches no single bit and
// is told as naming no flag.
std::string switch_word(const char* keyword, const FlagSwitch& flag) {
  for (int bit = 0; bit < 8; ++bit)
    if (flag.mask == (1u << bit)) return keyword + flag_name(flag.set, bit);
  return std::string(keyword) + " names no flag";
}

bool names_a_flag(const FlagRef& flag) { return flag.bit >= 0 && flag.bit <= 7; }

/// A name as the sysop's terminal may show it: the BBS stores whatever a
/// caller typed, and a control character (an escape, say) would act on the
/// terminal instead of showing.
std::string shown_name(const std::string& name) {
  std::string text = name;
  for (char& c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the test below as a
    // control character. The cast keeps such letters as they are. Each replacement is one for one,
    // so the column keeps its width.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return text;
}

std::string flag_bytes(const UserRecord& user) {
  std::string text;
  // Room for two hex digits and the closing null, with one byte spare.
  char buffer[4];
  for (std::size_t set = 0; set < FLAG_SET_COUNT; ++set) {
    if (set) text += '/';
    std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(user.flags(set)));
    text += buffer;
  }
  return text;
}

bool flags_differ(const UserRecord& a, const UserRecord& b) {
  for (std::size_t set = 0; set < FLAG_SET_COUNT; ++set)
    if (a.flags(set) != b.flags(set)) return true;
  return false;
}

/// Past Del, and kept only because attribute bit 4 says never to delete the
/// user for inactivity.
bool protected_by_attribute(const PreviewUser& user) {
  // The dropped test is needed because being spared for inactivity does not rule out a drop for
  // level.
  return !user.assessment.dropped() && user.assessment.spared_by_attribute;
}

std::string verdict(const PreviewUser& user, const RunSettings& settings) {
  const Assessment& a = user.assessment;
  const std::string days = number_text(a.days_since_last_call);
  // Both reasons must be tested first, or the single-reason lines below would hide one of them.
  // Exemption comes before the attribute, so a user with both reads as exempt.
  if (a.deleted_low_level && a.deleted_inactive) return "dropped for level, " + days + " days idle";
  if (a.deleted_low_level) return "dropped for level (Kil" + number_text(settings.kil) + ")";
  if (a.deleted_inactive) return "dropped for inactivity, " + days + " days";
  if (a.exempt) return "exempt (flag " + flag_name(settings.fvip.set, settings.fvip.bit) + ")";
  if (protected_by_attribute(user)) return "kept: attribute bit 4, " + days + " days";
  return "kept";
}

std::string row_text(const Assessment& a) {
  switch (a.row) {
    case BulletinRow::none: return "-";
    case BulletinRow::no_messages: return "no messages";
    case BulletinRow::bar: {
      std::string text = "bar ";
      append_fixed2(text, a.bar_value, 0);
      return text;
    }
  }
  // Reached only if the row holds a value outside the enumeration.
  return "-";
}

void trim_right(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}


}  // namespace

bool is_dry_run_word(const std::string& word) { return word == "--dry-run"; }

std::string preview_settings_text(const RunSettings& settings) {
  std::string text = "Ram" + number_text(settings.ram) + " Del" + number_text(settings.del) +
                     " Kil" + number_text(settings.kil);
  if (settings.levels_mode)
    text += ", levels Llow" + number_text(settings.llow) + " Lnor" + number_text(settings.lnor) +
            " Lvip" + number_text(settings.lvip);
  else
    text += ", levels not switched";
  if (settings.flags_mode)
    text += ", flags " + switch_word("Fnor", settings.fnor) + " " + switch_word("Flow", settings.flow);
  else
    text += ", flags not switched";
  if (names_a_flag(settings.fvip))
    text += ", exempt Fvip" + flag_name(settings.fvip.set, settings.fvip.bit);
  else
    text += ", nobody exempt (Fvip names no flag)";
  text += settings.log ? ", Log" : ", no Log";
  return text;
}

// Must stay in step with preview_user_line: the number takes four characters, the ratio seven, and
// the other columns use the shared widths and gap.
std::string preview_heading() {
  std::string text = "   #  ";
  append_left(text, "User", NAME_WIDTH);
  text += GAP;
  append_left(text, "Verdict", VERDICT_WIDTH);
  text += GAP;
  append_left(text, "Level", LEVEL_WIDTH);
  text += GAP;
  text += "  Ratio";
  text += GAP;
  append_left(text, "Bulletin row", ROW_WIDTH);
  text += GAP;
  text += "Flags A/B/C/D\n";
  return text;
}

std::string preview_user_line(const PreviewUser& user, const RunSettings& settings) {
  const Assessment& a = user.assessment;
  std::string line;
  std::string number = number_text(static_cast<long long>(user.number));
  // A number past 9999 is not cut; 10000 simply pushes its row one place to the right.
  if (number.size() < 4) line.append(4 - number.size(), ' ');
  line += number;
  line += GAP;
  append_left(line, shown_name(user.name), NAME_WIDTH);
  line += GAP;
  append_left(line, verdict(user, settings), VERDICT_WIDTH);
  line += GAP;

  std::string level;
  append_int(level, a.level_before, 5);
  if (a.level_after != a.level_before) {
    level += " -> ";
    level += number_text(a.level_after);
  }
  append_left(line, level, LEVEL_WIDTH);
  line += GAP;
  append_fixed2(line, a.ratio, 7);
  line += GAP;
  append_left(line, row_text(a), ROW_WIDTH);
  line += GAP;
  // Unchanged flags leave the last column empty, and the trim below then removes the gap left
  // hanging before it.
  if (flags_differ(user.before, user.after))
    line += flag_bytes(user.before) + " -> " + flag_bytes(user.after);
  trim_right(line);
  return line + "\n";
}

// Each user lands in exactly one of dropped, exempt and kept, so the three add up to the users
// read. The early returns keep dropped and exempt users out of the level, flag and bulletin row
// counts.
void tally_user(PreviewTally& tally, const PreviewUser& user) {
  const Assessment& a = user.assessment;
  ++tally.read;
  if (a.dropped()) {
    ++tally.dropped;
    if (a.deleted_low_level) ++tally.dropped_for_level;
    if (a.deleted_inactive) ++tally.dropped_for_inactivity;
    // Counted on top of the two reasons: two users dropped for both and nobody else give dropped
    // 2, level 2, inactivity 2, both 2.
    if (a.deleted_low_level && a.deleted_inactive) ++tally.dropped_for_both;
    return;
  }
  // Stands before the exempt return, so a user who is both spared and exempt counts in both
  // totals, although the row's verdict says only exempt.
  if (protected_by_attribute(user)) ++tally.protected_by_attribute;
  if (a.exempt) {
    ++tally.exempt;
    return;
  }
  ++tally.kept;
  if (a.level_after > a.level_before) ++tally.levels_raised;
  if (a.level_after < a.level_before) ++tally.levels_lowered;
  if (flags_differ(user.before, user.after)) ++tally.flags_changed;
  if (a.row == BulletinRow::bar) ++tally.bar_rows;
  if (a.row == BulletinRow::no_messages) ++tally.no_messages_rows;
}

std::string preview_summary(const PreviewTally& tally, const RunSettings& settings) {
  std::string text;
  auto line = [&](const char* label, std::uint64_t count, const std::string& note) {
    append_left(text, label, 16);
    std::string number = std::to_string(count);
    if (number.size() < 6) text.append(6 - number.size(), ' ');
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
       "for level " + std::to_string(tally.dropped_for_level) + ", for inactivity " +
           std::to_string(tally.dropped_for_inactivity) + ", " +
           std::to_string(tally.dropped_for_both) + " of them for both");
  line("Levels raised", tally.levels_raised, "");
  line("Levels lowered", tally.levels_lowered, "");
  line("Flags changed", tally.flags_changed, "");
  line("Past Del, kept", tally.protected_by_attribute, "attribute bit 4");
  std::string mark;
  // Ram3 puts the mark at cell 15. The product is narrowed to 16 bits, so 7000 would give 35000
  // and show as -30536.
  append_int(mark, static_cast<std::int16_t>(settings.ram * 5), 0);
  line("Bulletin rows", tally.bar_rows + tally.no_messages_rows,
       std::to_string(tally.bar_rows) + " bars against the mark at cell " + mark + ", " +
           std::to_string(tally.no_messages_rows) + " without messages");
  return text;
}

namespace {

// The preview's side of the pass: a line per user, and the tally.
class PreviewSink : public PassSink {
 public:
  // Both arguments are kept as references and must outlive the sink.
  PreviewSink(Console& console, const RunSettings& settings)
      : console_(console), settings_(settings) {}
  bool take(std::uint64_t number, std::string_view name, const UserRecord& before,
            const UserEntry& entry, const Assessment& assessment) override {
    PreviewUser user;
    user.number = number;
    user.name = std::string(name);
    user.before = before;
    user.after = entry.user;
    user.assessment = assessment;
    console_.write_out(preview_user_line(user, settings_));
    tally_user(tally, user);
    // The preview never stops the pass itself, so its caller need not look at stopped_by_sink;
    // trouble with the console is left to the final flush.
    return true;
  }
  PreviewTally tally;

 private:
  Console& console_;
  const RunSettings& settings_;
};

// The flush result is dropped because the status is a failure either way.
int stop(Console& console, const std::string& text) {
  console.write_err(text);
  (void)console.flush();
  return EXIT_FAILED;
}

}  // namespace

int run_dry_run(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  console.write_out("TALMERUNE dry run: no file is created, emptied, written or renamed.\n");

  // The run's own start, with its checks: where the run would stop before
  // touching a file, the preview stops too. It opens only the files a run
  // reads, and only for reading.
  StartResult started = check_and_open(platform, line);
  if (!started.start)
    return stop(console, started.stop == StartStop::refused
                             ? "\nA run would stop there too, before it touches any file.\n"
                             : "\nA run with these words would stop there too; nothing was "
                               "changed.\n");
  RunStart& start = *started.start;
  const RunSettings& settings = start.settings;

  const std::string asc_name = start.bulletin_directory + ASC_BULLETIN;
  const std::string ans_name = start.bulletin_directory + ANS_BULLETIN;
  console.write_out("Settings: " + preview_settings_text(settings) + "\n");
  console.write_out("Today: " +
                    two_digit_date(start.date.month, start.date.day, start.date.year2, '-') +
                    " (last calls are counted from it; the BBS keeps two-digit years)\n");
  console.write_out("Bulletins: " + asc_name + " and " + ans_name + "\n\n");
  console.write_out(preview_heading());

  PreviewSink sink(console, settings);
  const PassResult pass = run_user_pass(start, sink);
  // Closed before the failure test so that both ways out release the files.
  for (auto& source : start.sources) (void)source->close();
  if (!pass.failure.empty())
    return stop(console, pass.failure +
                             "\nA run with these words would stop there and swap nothing; "
                             "put the files back in step (or restore them from a backup) "
                             "first.\n");

  console.write_out("\n" + preview_summary(sink.tally, settings));
  console.write_out("\nNothing was written. A run with these words would write USERS.BAK, "
                    "LASTREAD.BAK, COMBINED.BAK, " +
                    asc_name + ", " + ans_name + (settings.log ? ", RATIO.LOG" : "") +
                    ", then swap each .BAK file with its .BBS file.\n");
  // A preview whose output could not be delivered counts as failed, even though the pass went
  // through.
  return console.flush() ? EXIT_DONE : EXIT_FAILED;
}
