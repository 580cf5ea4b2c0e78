#include "driver/maintenance_run.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "bbsdata/bulletin_directory.h"
#include "bbsdata/day_number.h"
#include "bbsdata/user_entry.h"
#include "driver/clock_option.h"
#include "driver/dry_run.h"
#include "driver/file_rotation.h"
#include "driver/interrupted_rotation.h"
#include "driver/run_messages.h"
#include "driver/run_settings.h"
#include "driver/usage.h"
#include "driver/version.h"
#include "platform/in_stream.h"
#include "platform/out_stream.h"
#include "policy/assessment.h"
#include "reports/bulletin.h"
#include "reports/console_listing.h"
#include "reports/ratio_log.h"

namespace {

// One file of the run: its name on disk, the name its messages use, and
// whether the run writes it (only those can lose data on a failed close).
struct RunFile {
  std::string name;
  std::string label;
  bool written = false;
  std::unique_ptr<File> file;
};

// Every file the run opened, in the order it opened them, so that a failure
// at any point closes exactly the files open at that moment.
class RunFiles {
 public:
  RunFiles(Platform& platform, Console& console) : platform_(platform), console_(console) {}
  ~RunFiles() { close_all(); }

  File* open_read(const std::string& name, const std::string& label) {
    return add(name, label, false);
  }
  File* create(const std::string& name, const std::string& label) {
    return add(name, label, true);
  }

  /// Closes every file; returns the first failed close of a written file.
  std::optional<std::string> close_all() {
    std::optional<std::string> failure;
    for (RunFile& f : files_) {
      if (!f.file) continue;
      bool closed = f.file->close();
      if (!closed && f.written && !failure)
        failure = "\nUnable to close " + f.label + ": " + f.file->error();
      f.file.reset();
    }
    return failure;
  }

 private:
  File* add(const std::string& name, const std::string& label, bool written) {
    std::string error;
    std::unique_ptr<File> file =
        written ? platform_.create(name, &error) : platform_.open_read(name, &error);
    if (!file) {
      console_.write_err(open_failure_text(label, error));
      return nullptr;
    }
    files_.push_back(RunFile{name, label, written, std::move(file)});
    return files_.back().file.get();
  }

  Platform& platform_;
  Console& console_;
  std::vector<RunFile> files_;
};

void show_start_screen(Console& console) {
  console.clear_screen();
  console.write_out("\n\n\t\tTALMERUNE  - Call/ Message Ratio Checker - vers.: 1.21");
  console.write_out("\n");
}

void show_end_screen(Console& console) {
  console.clear_screen();
  console.write_out("\n\n\t\t        Thanks for using TALMERUNE..    ");
  console.write_out("\n\n\t\t Do not hesitate to send me your comments");
  console.set_text_attribute(31);
  console.write_coloured("\xc4\xc4\xc5\xc4\xc4");
  console.write_out("\n\n");
}

// Only a command line with no word at all after the program name asks for
// the usage screen by its emptiness; --now alone still asks for a run.
bool wants_usage(const std::vector<std::string>& command_line,
                 const std::vector<std::string>& words) {
  if (command_line.size() <= 1) return true;
  for (std::size_t i = 1; i < words.size(); ++i)
    if (is_help_word(words[i])) return true;
  return false;
}

const char* const NOTHING_CHANGED =
    "\nThe BBS's files are left as they were; no file was swapped.\n";

}  // namespace

int run_maintenance(Platform& platform, const std::vector<std::string>& command_line) {
  Console& console = platform.console();

  // The sysop's clock, if given, before anything else: a date that is not
  // understood stops the run before any file is touched.
  std::vector<std::string> words = command_line;
  const ClockOption clock = take_clock_option(words);
  if (!clock.error.empty()) {
    console.write_err(clock.error);
    console.flush();
    return EXIT_USAGE;
  }
  if (clock.reading) platform.set_clock(*clock.reading);

  // --version and --dry-run touch no file and show no start screen, so their
  // output can be read by a script; a help word anywhere still wins.
  if (!wants_usage(command_line, words)) {
    auto given = [&](bool (*is_word)(const std::string&)) {
      return std::any_of(words.begin() + 1, words.end(), is_word);
    };
    if (given(is_version_word)) {
      show_version(console);
      return EXIT_DONE;
    }
    if (given(is_dry_run_word)) return run_dry_run(platform, words);
  }

  // 1-2. Start screen; an empty command line asks for the usage screen.
  show_start_screen(console);
  if (wants_usage(command_line, words)) {
    show_usage(console, words.empty() ? std::string("talmerune") : words[0]);
    if (command_line.size() > 1) show_long_options(console);
    console.flush();
    return EXIT_DONE;
  }

  // Before anything is emptied: tell the sysop if an earlier swap was cut
  // short, while the other versions are still where it left them.
  const InterruptedRotation interrupted = find_interrupted_rotation(platform);
  if (!interrupted.report.empty()) console.write_err(interrupted.report + "\n");
  if (interrupted.must_stop) {
    console.flush();
    return EXIT_FAILED;
  }

  // 3. The seven BBS files, in this order; the first that fails ends the run.
  RunFiles files(platform, console);
  File* users_bbs = files.open_read("USERS.BBS", "USERS.BBS");
  if (!users_bbs) return EXIT_FAILED;
  File* users_bak = files.create("USERS.BAK", "USERS.BAK");
  if (!users_bak) return EXIT_FAILED;
  File* last_read_bbs = files.open_read("LASTREAD.BBS", "LASTREAD.BBS");
  if (!last_read_bbs) return EXIT_FAILED;
  File* last_read_bak = files.create("LASTREAD.BAK", "LASTREAD.BAK");
  if (!last_read_bak) return EXIT_FAILED;
  File* combined_bbs = files.open_read("COMBINED.BBS", "COMBINED.BBS");
  if (!combined_bbs) return EXIT_FAILED;
  File* combined_bak = files.create("COMBINED.BAK", "COMBINED.BAK");
  if (!combined_bak) return EXIT_FAILED;
  File* config_bbs = files.open_read("CONFIG.BBS", "CONFIG.BBS");
  if (!config_bbs) return EXIT_FAILED;

  // 4-5. The bulletins go where CONFIG.BBS says.
  InStream config(*config_bbs, 1024);
  std::string bulletin_directory = read_bulletin_directory(config);
  if (config.failed()) {
    // Not a short file (that gives an empty directory): the disk failed, and
    // the bulletins would go to the wrong place without a word.
    console.write_err("\nUnable to read CONFIG.BBS: " + config.error() + NOTHING_CHANGED);
    console.flush();
    return EXIT_FAILED;
  }
  File* asc_file = files.create(bulletin_directory + "talmer.asc", "TALMER.ASC");
  if (!asc_file) return EXIT_FAILED;
  File* ans_file = files.create(bulletin_directory + "talmer.ans", "TALMER.ANS");
  if (!ans_file) return EXIT_FAILED;

  // 6-8. Settings, the one clock reading, today, the defaults.
  RunSettings settings = parse_options(std::vector<std::string>(words.begin() + 1, words.end()));
  LocalTime now = platform.read_clock();
  const CalendarDate date = calendar_date(now.year, now.month, now.day);
  const DayNumber today = day_number(date.day, date.month, date.year2);
  apply_defaults(settings);

  InStream users_in(*users_bbs);
  InStream last_read_in(*last_read_bbs);
  InStream combined_in(*combined_bbs);
  // The rewritten user files are most of what the run writes, and at most
  // as long as the BBS's: their room is set aside at once, and they go out
  // in writes as large as the user base calls for.
  auto rewrite_buffer = [&](File* bak, const char* bbs) {
    const std::uint64_t size = platform.file_size(bbs).value_or(0);
    bak->reserve(size);
    return OutStream::buffer_size_for(size);
  };
  OutStream users_out(*users_bak, OutStream::Form::binary, rewrite_buffer(users_bak, "USERS.BBS"));
  OutStream last_read_out(*last_read_bak, OutStream::Form::binary,
                          rewrite_buffer(last_read_bak, "LASTREAD.BBS"));
  OutStream combined_out(*combined_bak, OutStream::Form::binary,
                         rewrite_buffer(combined_bak, "COMBINED.BBS"));
  OutStream asc(*asc_file, OutStream::Form::text);
  OutStream ans(*ans_file, OutStream::Form::text);

  // 9-10. The log, when asked for, and the bulletin headers.
  std::optional<OutStream> log;
  if (settings.log) {
    File* log_file = files.create("RATIO.LOG", "RATIO.LOG");
    if (!log_file) return EXIT_FAILED;
    log.emplace(*log_file, OutStream::Form::text);
    write_log_header(*log, now);
  }
  write_bulletin_headers(asc, ans, date.day, date.month, date.year2);

  struct Output {
    OutStream* stream;
    const char* label;
  };
  const Output outputs[] = {
      {&users_out, "USERS.BAK"}, {&last_read_out, "LASTREAD.BAK"},
      {&combined_out, "COMBINED.BAK"}, {&asc, "TALMER.ASC"},
      {&ans, "TALMER.ANS"}, {log ? &*log : nullptr, "RATIO.LOG"},
  };
  auto write_failure = [&]() -> std::optional<std::string> {
    for (const Output& o : outputs)
      if (o.stream && !o.stream->ok())
        return std::string("\nUnable to write ") + o.label + ": " + o.stream->error();
    return std::nullopt;
  };

  // 11. The pass over the users, one entry at a time, in lockstep.
  UserEntry entry;
  ListingState listing;
  std::uint64_t record = 0;
  std::optional<std::string> failure;
  for (;;) {
    ReadResult read = read_user_entry(users_in, last_read_in, combined_in, entry);
    if (read.kind == ReadResult::end) break;
    ++record;
    if (read.kind == ReadResult::failed || read.kind == ReadResult::incomplete) {
      // Going on would leave this user and every later one out of the
      // rewritten files, and the swap would then remove them from the BBS.
      const InStream* sources[] = {&users_in, &last_read_in, &combined_in};
      failure = pass_failure_text(read, record, sources[read.stream]->error(),
                                  entry.user.name_view());
      if (read.kind == ReadResult::incomplete)
        *failure += " Put the files back in step (or restore them from a backup) and run again.";
      break;
    }

    // The name in place, with no copy per user; the assessment changes only
    // the level and flag bytes of the record, never the name's.
    const std::string_view name = entry.user.name_view();
    const Assessment assessment = assess_user(entry.user, settings, today);
    if (assessment.dropped()) {
      if (log) log_deletions(*log, name, assessment);
      continue;
    }
    if (!assessment.exempt) {
      show_user_line(console, listing, name, assessment.level_before, assessment.ratio);
      write_bulletin_row(asc, ans, name, assessment);
    }
    write_user_entry(users_out, last_read_out, combined_out, entry);
    if (log) log_user_line(*log, name, assessment.level_after, assessment.ratio);

    if ((failure = write_failure())) break;
  }

  // 12-13. Trailers, then everything out to the disk and closed. The
  // rewritten user files must be safely on the disk before the swap makes
  // them the BBS's only copy.
  if (!failure) {
    write_bulletin_trailers(asc, ans);
    for (const Output& o : outputs)
      if (o.stream) o.stream->flush();
    failure = write_failure();
  }
  if (!failure) {
    const std::pair<File*, const char*> rewritten[] = {
        {users_bak, "USERS.BAK"}, {last_read_bak, "LASTREAD.BAK"},
        {combined_bak, "COMBINED.BAK"}};
    for (const auto& [file, label] : rewritten) {
      if (!file->sync()) {
        failure = std::string("\nUnable to write ") + label + " to the disk: " + file->error();
        break;
      }
    }
  }
  std::optional<std::string> close_failure = files.close_all();
  if (!failure) failure = close_failure;
  if (failure) {
    console.write_err(*failure + NOTHING_CHANGED);
    console.flush();
    return EXIT_FAILED;
  }

  // 14. End screen, before the swap, so it shows even when the swap fails.
  show_end_screen(console);
  console.flush();

  // 15-16. Swap each rewritten file with its BBS file; any failure shows in
  // the exit status. A swap made for some files and not for others would
  // have the BBS pair users with other users' records, so when any swap
  // fails, every rename that went through is reversed: the BBS keeps its
  // three files as they were, in step, and the rewritten ones stay in the
  // .BAK files.
  const std::pair<const char*, const char*> pairs[] = {
      {"USERS.BBS", "USERS.BAK"},
      {"LASTREAD.BBS", "LASTREAD.BAK"},
      {"COMBINED.BBS", "COMBINED.BAK"},
  };
  RotationResult results[3];
  bool all_rotated = true;
  for (int i = 0; i < 3; ++i) {
    results[i] = rotate_file(platform, pairs[i].first, pairs[i].second);
    all_rotated = all_rotated && results[i].complete();
  }
  if (!all_rotated) {
    UndoResult undo[3];
    bool put_back = true, undid = false;
    for (int i = 2; i >= 0; --i) {
      undo[i] = undo_rotation(platform, pairs[i].first, pairs[i].second, results[i]);
      put_back = put_back && undo[i].complete();
      undid = undid || undo[i].any();
    }
    for (int i = 0; i < 3; ++i)
      if (!results[i].complete() || !undo[i].complete())
        console.write_err(describe_failed_rotation(pairs[i].first, pairs[i].second, results[i],
                                                   undo[i]) +
                          "\n");
    if (!put_back)
      console.write_err("\nUSERS.BBS, LASTREAD.BBS and COMBINED.BBS are out of step: rename "
                        "them as told above before the BBS takes callers again.\n");
    else if (undid)
      console.write_err("\nThe swaps that went through are undone: the BBS's files are as "
                        "they were, and the rewritten ones are still the .BAK files.\n");
  }
  std::string sync_error;
  if (!platform.sync_directory(".", &sync_error)) {
    console.write_err("\nUnable to write the renamed files' names to the disk: " + sync_error +
                      "\nThe swap is made but may not survive a power failure; run sync.\n");
    all_rotated = false;
  }
  console.flush();
  return all_rotated ? EXIT_DONE : EXIT_NOT_ROTATED;
}
