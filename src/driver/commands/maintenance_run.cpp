// The run as its named steps (check_and_open, RunOutputs::create,
// write_the_run, the store made ready, the replacement applied), and which
// command the words ask for.
#include "driver/commands/maintenance_run.h"

#include <memory>
#include <vector>
#include <optional>

#include "bbsdata/utc_clock.h"
#include "bbsdata/bbs_files.h"
#include "driver/command_line/command_line.h"
#include "driver/commands/backups_list.h"
#include "driver/commands/dry_run.h"
#include "driver/commands/restore_run.h"
#include "driver/commands/run_messages.h"
#include "driver/commands/run_outputs.h"
#include "driver/commands/run_summary.h"
#include "driver/commands/run_start.h"
#include "driver/command_line/usage.h"
#include "driver/store/store_moves.h"
#include "driver/swap/replacement.h"
#include "driver/commands/repair_words.h"
#include "driver/commands/undo_run.h"
#include "driver/swap/undo_record_file.h"
#include "driver/commands/user_pass.h"
#include "driver/command_line/version.h"
#include "platform/host_paths.h"
#include "platform/shown_text.h"
#include "version_number.h"

namespace {

void show_start_screen(Console& console) {
  console.clear_screen();
  console.write_out("\n\n\t\tTALMERUNE  - Call/ Message Ratio Checker - vers.: " TALMERUNE_VERSION);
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


const char* const NOTHING_CHANGED =
    "\nThe BBS's files are left as they were; no file was swapped.\n";

// A caller on, or another program writing the user files, between the start
// and now: the pass has not read what they hold, and the swap would lose it.
// The size and the identity tell it on any file system; the times where
// they are fine enough.
std::optional<std::string> bbs_at_work(Platform& platform, const RunStart& start) {
  for (std::size_t i = 0; i < 3; ++i) {
    const FileInfo& then = start.source_info[i];
    const std::string shown = shown_name(start.names.bbs[i]);
    FileInfo open_now, named_now;
    if (!start.sources[i]->info(&open_now))
      return "\nUnable to look at " + shown + " again: " + start.sources[i]->error();
    std::string error;
    std::unique_ptr<File> named = platform.open_read(start.names.bbs[i], &error);
    if (named && !named->info(&named_now)) {
      error = named->error();
      named.reset();
    }
    if (!named) return "\nUnable to open " + shown + " again: " + error;
    (void)named->close();
    const bool same = start.digests[i]->digest().size == then.size && open_now.size == then.size &&
                      open_now.modified_ns == then.modified_ns &&
                      open_now.changed_ns == then.changed_ns && named_now.device == then.device &&
                      named_now.inode == then.inode && named_now.size == then.size;
    if (!same)
      return "\n" + shown +
             " changed while the run read it: a caller or another program is writing the "
             "user files. Run again when the BBS is idle (or taken down).";
  }
  return std::nullopt;
}

// The record for --undo as far as the start knows it: made by a run, its
// date, the host's clock.
UndoRecord undo_record_base(Platform& platform, const RunStart& start) {
  UndoRecord record;
  record.made_by = "run";
  record.when = undo_time_text(start.now);
  record.host_clock = utc_clock_text(platform.read_host_clock_utc());
  return record;
}

// The pass over the users into the run's drafts, then the drafts completed
// and synced, and the record for --undo written beside them. Gives why the
// run must stop before the swap, if it must.
std::optional<std::string> write_the_run(Platform& platform, RunStart& start,
                                         RunOutputs& outputs, PassSink& pass_sink,
                                         std::uint64_t max_drop, const UndoRecord& record_base) {
  const PassResult pass = run_user_pass(start, pass_sink);
  std::optional<std::string> failure;
  if (pass.stopped_by_sink) failure = outputs.write_failure();
  if (!pass.failure.empty()) failure = pass.failure;
  // The pass knows what the run would drop before anything is replaced.
  if (!failure && drops_too_many(pass.drops, max_drop))
    failure = drop_stop_text(pass.drops, max_drop);
  const std::optional<std::string> finished = failure ? outputs.close() : outputs.finish();
  if (!failure) failure = finished;
  // The rest of each BBS file is read, so that the record for an undo has
  // the digest of the whole file. A disk that fails to give it back now is
  // no disk to swap on.
  for (std::size_t i = 0; i < 3 && !failure; ++i)
    if (!start.digests[i]->read_to_end())
      failure = "\nUnable to read " + start.names.bbs[i] + ": " + start.digests[i]->error();
  if (!failure) {
    UndoRecord record = record_base;
    for (std::size_t i = 0; i < 3; ++i) {
      record.bbs[i] = UndoEntry{start.names.bbs[i], outputs.written(i)};
      record.bak[i] = UndoEntry{start.names.bak[i], start.digests[i]->digest()};
    }
    failure = write_undo_draft(platform, start.names, record);
  }
  if (!failure) failure = bbs_at_work(platform, start);
  if (!failure && platform.stop_signal_waiting()) failure = stop_signal_text(platform, false);
  // The sources stay open through the swap: the replacement looks at them
  // once more before its first rename and after its last sync.
  if (failure) {
    std::string ignored;
    (void)platform.remove(start.names.undo_draft, &ignored);
  }
  return failure;
}

// A BBS file whose size or time of change of its bytes is not what it was
// at the start, seen through the file the run opened then,
// whatever name it has now (the change time is not looked at: a rename
// moves it).
std::optional<SourceChange> changed_source(const RunStart& start) {
  for (std::size_t i = 0; i < 3; ++i) {
    FileInfo now;
    const FileInfo& then = start.source_info[i];
    if (!start.sources[i]->info(&now))
      return SourceChange{start.names.bbs[i], start.sources[i]->error()};
    if (now.size != then.size || now.modified_ns != then.modified_ns)
      return SourceChange{start.names.bbs[i], std::string()};
  }
  return std::nullopt;
}

// The run's replacement: the backups into the store (or gone as names, when
// none is kept), each BBS file to its backup and the rewritten file into
// its name, then the reports and the record for --undo.
Replacement replacement_of(const RunStart& start, const RunOutputs& outputs, StoreMoves& store) {
  Replacement replacement(start.names, "run");
  replacement.add_part(store);
  replacement.check_sources([&start] { return changed_source(start); });
  for (std::size_t i = 0; i < 3; ++i)
    replacement.put_draft(i, start.digests[i]->digest(), outputs.written(i));
  for (const auto& [draft, name] : outputs.report_moves()) replacement.put_report(draft, name);
  replacement.put_undo_record();
  return replacement;
}

// The reports a run replaces, in the order the store keeps them.
std::vector<std::string> reports_in_place(const RunStart& start) {
  return {start.bulletin_directory + ASC_BULLETIN, start.bulletin_directory + ANS_BULLETIN,
          RATIO_LOG};
}

// The command the words ask for, when it is not the run: its status.
std::optional<int> other_command(Platform& platform, const CommandLine& line) {
  // The other commands show no start screen, so their output can be read
  // by a script; a help word anywhere still wins.
  if (line.help) return std::nullopt;
  if (line.version) {
    show_version(platform.console());
    return EXIT_DONE;
  }
  if (line.undo) return run_undo(platform, line);
  if (line.backups) return run_backups(platform, line);
  if (line.restore) return run_restore(platform, line);
  if (line.go_back || line.finish_swap) return run_swap_repair(platform, line);
  if (line.dry_run) return run_dry_run(platform, line);
  return std::nullopt;
}

// The run from its checks on: the pass into the drafts, the store made
// ready, the end screen, the replacement.
int run_the_run(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  StartResult started = check_and_open(platform, line, true);
  if (!started.start)
    return finish_with(console, EXIT_FAILED,
                       started.stop == StartStop::read_failed ? NOTHING_CHANGED : "");
  RunStart& start = *started.start;
  // From here a Ctrl-C or a shutdown waits: during the pass it stops the run
  // cleanly, and once the journal is written, not before everything is in
  // place. The signal then ends the process as it asks.
  platform.hold_stop_signals();
  // From here on the run has passed its checks: a quiet run ends with its
  // summary line, whatever the exit status.
  std::unique_ptr<RunOutputs> outputs = RunOutputs::create(platform, start);
  TallyingSink* tallied = nullptr;
  // A stop signal that waited ends the process with its own status, which
  // the summary line gives as it will be.
  auto end = [&](int status, const std::string& text = std::string(), bool swapped = false) {
    if (!text.empty()) console.write_err(text);
    const std::optional<StopSignal> signal = platform.waiting_stop_signal();
    if (signal && swapped) console.write_err(stop_signal_text(platform, true));
    if (line.quiet)
      console.write_out(run_summary_line(
          start.now, preview_settings_text(start.settings, line.option_words),
          tallied ? tallied->tally : PreviewTally{}, signal ? signal->status : status));
    const int ended = finish_with(console, status);
    platform.release_stop_signals();
    return ended;
  };
  if (!outputs) return end(EXIT_FAILED);
  TallyingSink sink(*outputs);
  tallied = &sink;
  if (const auto failure = write_the_run(platform, start, *outputs, sink, line.max_drop,
                                         undo_record_base(platform, start)))
    return end(EXIT_FAILED, *failure + outputs->abandon());
  // The .BAK version is about to be replaced: it goes into the store, with
  // the reports of the run that replaced it.
  std::optional<StorePlan> store = plan_store(platform, start.names, line.keep, line.force);
  if (!store || !prepare_store(platform, *store, reports_in_place(start))) {
    std::string ignored;
    (void)platform.remove(start.names.undo_draft, &ignored);
    return end(EXIT_FAILED, outputs->abandon());
  }
  // The end screen comes before the swap, so it shows even when the swap fails.
  if (!line.quiet) show_end_screen(console);
  (void)console.flush();
  StoreMoves moves(platform, start.names, *store);
  Replacement replacement = replacement_of(start, *outputs, moves);
  return end(apply_replacement(platform, replacement, line.quiet).status, std::string(), true);
}

// -C DIR first, as if the program had been started there: every other
// relative path of the command line is then taken from DIR. Gives why not,
// when a directory cannot be entered.
std::string enter_directories(Platform& platform, const CommandLine& line) {
  for (const std::string& directory : line.directories) {
    std::string error;
    if (!platform.change_directory(directory, &error)) {
      std::string shown;
      append_shown(shown, directory, false);
      return "\nUnable to work in \"" + host_path_shown(shown) + "\", the directory of -C: " +
             error +
             ". Give the BBS's directory. Nothing was done.\n";
    }
  }
  return std::string();
}

}  // namespace

int run_maintenance(Platform& platform, const std::vector<std::string>& words) {
  Console& console = platform.console();
  const CommandLine line = read_command_line(words);
  if (!line.refusal.empty()) return finish_with(console, EXIT_USAGE, line.refusal);
  if (const std::string refused = enter_directories(platform, line); !refused.empty())
    return finish_with(console, EXIT_FAILED, refused);
  if (!line.warnings.empty()) console.write_err(line.warnings);
  if (line.now) platform.set_clock(*line.now);
  if (const std::optional<int> status = other_command(platform, line)) return *status;

  if (line.usage || line.help || !line.quiet) show_start_screen(console);
  if (line.usage || line.help) {
    show_usage(console, line.program);
    if (line.help) show_long_options(console);
    return finish_with(console, EXIT_DONE);
  }
  return run_the_run(platform, line);
}
