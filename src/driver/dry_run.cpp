#include "driver/dry_run.h"

#include <cstdio>
#include <memory>

#include "bbsdata/bulletin_directory.h"
#include "bbsdata/day_number.h"
#include "bbsdata/record_format.h"
#include "bbsdata/user_entry.h"
#include "driver/interrupted_rotation.h"
#include "driver/maintenance_run.h"
#include "driver/run_messages.h"
#include "platform/in_stream.h"
#include "reports/text_format.h"

namespace {

// Column widths of the user lines. Names hold at most 35 characters, so the
// columns after them always line up.
constexpr std::size_t NAME_WIDTH = 35;
constexpr std::size_t VERDICT_WIDTH = 34;
constexpr std::size_t LEVEL_WIDTH = 14;
constexpr std::size_t ROW_WIDTH = 13;
const char* const GAP = "  ";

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

/// A name as the sysop's terminal may show it: the BBS stores whatever a
/// caller typed, and a control character (an escape, say) would act on the
/// terminal instead of showing.
std::string shown_name(const std::string& name) {
  std::string text = name;
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return text;
}

std::string flag_bytes(const UserRecord& user) {
  std::string text;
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
bool protected_by_attribute(const PreviewUser& user, const RunSettings& settings) {
  return !user.assessment.dropped() && user.days_since_last_call > settings.del &&
         (user.before.attribute() & ATTRIBUTE_NO_INACTIVITY_DELETE) != 0;
}

std::string verdict(const PreviewUser& user, const RunSettings& settings) {
  const Assessment& a = user.assessment;
  const std::string days = number_text(user.days_since_last_call);
  if (a.deleted_low_level && a.deleted_inactive) return "dropped for level, " + days + " days idle";
  if (a.deleted_low_level) return "dropped for level (Kil" + number_text(settings.kil) + ")";
  if (a.deleted_inactive) return "dropped for inactivity, " + days + " days";
  if (a.exempt) return "exempt (flag " + flag_name(settings.fvip.set, settings.fvip.bit) + ")";
  if (protected_by_attribute(user, settings)) return "kept: attribute bit 4, " + days + " days";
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
  return "-";
}

void trim_right(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

/// Opens the four files the preview reads; the first that fails is
/// reported as a run reports it.
std::unique_ptr<File> open_source(Platform& platform, const char* name) {
  std::string error;
  std::unique_ptr<File> file = platform.open_read(name, &error);
  if (!file) platform.console().write_err(open_failure_text(name, error));
  return file;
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
  if (flags_differ(user.before, user.after))
    line += flag_bytes(user.before) + " -> " + flag_bytes(user.after);
  trim_right(line);
  return line + "\n";
}

void tally_user(PreviewTally& tally, const PreviewUser& user, const RunSettings& settings) {
  const Assessment& a = user.assessment;
  ++tally.read;
  if (a.dropped()) {
    ++tally.dropped;
    if (a.deleted_low_level) ++tally.dropped_for_level;
    if (a.deleted_inactive) ++tally.dropped_for_inactivity;
    if (a.deleted_low_level && a.deleted_inactive) ++tally.dropped_for_both;
    return;
  }
  if (protected_by_attribute(user, settings)) ++tally.protected_by_attribute;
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
  append_int(mark, static_cast<std::int16_t>(settings.ram * 5), 0);
  line("Bulletin rows", tally.bar_rows + tally.no_messages_rows,
       std::to_string(tally.bar_rows) + " bars against the mark at cell " + mark + ", " +
           std::to_string(tally.no_messages_rows) + " without messages");
  return text;
}

int run_dry_run(Platform& platform, const std::vector<std::string>& words) {
  Console& console = platform.console();
  console.write_out("TALMERUNE dry run: no file is created, emptied, written or renamed.\n");

  // The same warning a run gives, so the preview shows it too; where a swap
  // was cut in the middle, the run would stop here, and so does the preview.
  const InterruptedRotation interrupted = find_interrupted_rotation(platform);
  if (!interrupted.report.empty()) console.write_err(interrupted.report + "\n");
  if (interrupted.must_stop) {
    console.write_err("\nA run would stop there too, before it touches any file.\n");
    console.flush();
    return EXIT_FAILED;
  }

  // Only the four files a run reads, and only for reading; the ones it
  // would create are not touched, not even to see whether they could be.
  std::unique_ptr<File> files[4];
  const char* const names[4] = {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS", "CONFIG.BBS"};
  auto close_all = [&] {
    for (auto& file : files)
      if (file) file->close();
  };
  for (int i = 0; i < 4; ++i) {
    files[i] = open_source(platform, names[i]);
    if (!files[i]) {
      close_all();
      console.write_err("\nA run with these words would stop there too; nothing was changed.\n");
      console.flush();
      return EXIT_FAILED;
    }
  }

  InStream config(*files[3], 1024);
  const std::string bulletin_directory = read_bulletin_directory(config);
  if (config.failed()) {
    console.write_err("\nUnable to read CONFIG.BBS: " + config.error() +
                      "\nA run with these words would stop there too; nothing was changed.\n");
    close_all();
    console.flush();
    return EXIT_FAILED;
  }

  // The words as a run reads them; the preview's own word is no option.
  std::vector<std::string> options;
  for (std::size_t i = 1; i < words.size(); ++i)
    if (!is_dry_run_word(words[i])) options.push_back(words[i]);
  RunSettings settings = parse_options(options);
  const LocalTime now = platform.read_clock();
  const CalendarDate date = calendar_date(now.year, now.month, now.day);
  const DayNumber today = day_number(date.day, date.month, date.year2);
  apply_defaults(settings);

  const std::string asc_name = bulletin_directory + "talmer.asc";
  const std::string ans_name = bulletin_directory + "talmer.ans";
  console.write_out("Settings: " + preview_settings_text(settings) + "\n");
  console.write_out("Today: " + two_digit_date(date.month, date.day, date.year2, '-') +
                    " (last calls are counted from it; the BBS keeps two-digit years)\n");
  console.write_out("Bulletins: " + asc_name + " and " + ans_name + "\n\n");
  console.write_out(preview_heading());

  InStream users_in(*files[0]);
  InStream last_read_in(*files[1]);
  InStream combined_in(*files[2]);
  UserEntry entry;
  PreviewTally tally;
  std::string failure;
  for (std::uint64_t record = 1;; ++record) {
    ReadResult read = read_user_entry(users_in, last_read_in, combined_in, entry);
    if (read.kind == ReadResult::end) break;
    if (read.kind == ReadResult::failed || read.kind == ReadResult::incomplete) {
      const InStream* sources[] = {&users_in, &last_read_in, &combined_in};
      failure = pass_failure_text(read, record, sources[read.stream]->error(),
                                  entry.user.name_view());
      break;
    }

    PreviewUser user;
    user.number = record;
    user.name = entry.user.name();
    user.before = entry.user;
    CalendarDate last_call = parse_last_call_date(entry.user.last_call_date());
    user.days_since_last_call =
        day_difference(today, day_number(last_call.day, last_call.month, last_call.year2));
    user.assessment = assess_user(entry.user, settings, today);
    user.after = entry.user;
    console.write_out(preview_user_line(user, settings));
    tally_user(tally, user, settings);
  }
  close_all();

  if (!failure.empty()) {
    console.write_err(failure +
                      "\nA run with these words would stop there and swap nothing; "
                      "put the files back in step (or restore them from a backup) first.\n");
    console.flush();
    return EXIT_FAILED;
  }

  console.write_out("\n" + preview_summary(tally, settings));
  console.write_out("\nNothing was written. A run with these words would write USERS.BAK, "
                    "LASTREAD.BAK, COMBINED.BAK, " +
                    asc_name + ", " + ans_name + (settings.log ? ", RATIO.LOG" : "") +
                    ", then swap each .BAK file with its .BBS file.\n");
  return console.flush() ? EXIT_DONE : EXIT_FAILED;
}
