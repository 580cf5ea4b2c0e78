// The run as its named steps (check_and_open, RunOutputs::create,
// write_the_run, swap_and_record), and which command the words ask for.
#include "driver/commands/maintenance_run.h"

#include <memory>
#include <vector>
#include <optional>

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
#include "driver/swap/journaled_swap.h"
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
  if (!failure && platform.stop_signal_waiting())
    failure = "\nThe run was asked to stop (a signal came).";
  for (auto& source : start.sources) (void)source->close();
  if (failure) {
    std::string ignored;
    (void)platform.remove(start.names.undo_draft, &ignored);
  }
  return failure;
}

// The swap as the journal lists it: the previous backups go, each BBS file
// becomes the backup and the rewritten file takes its name, then the
// reports and the record for --undo go into place.
SwapJournal journal_of(const RunStart& start, const RunOutputs& outputs,
                       const StorePlan& store) {
  const BbsNames& names = start.names;
  SwapJournal journal;
  journal.command = "run";
  journal.made_by = "run";
  using Kind = JournalStep::Kind;
  using Phase = JournalStep::Phase;
  // The backups of the last run go first, as names only (a backup that is
  // another name of the BBS's file keeps its bytes there); then no rename
  // of the swap replaces a file.
  // The .BAK version goes into the store, or the names go when none is kept.
  journal.steps = store_first_steps(store, names);
  journal.versions = store_versions(store, names);
  for (std::size_t i = 0; i < 3; ++i) {
    journal.versions.push_back({i, false, names.bbs[i], names.bak[i], start.digests[i]->digest()});
    journal.versions.push_back({i, true, names.draft[i], names.bbs[i], outputs.written(i)});
    journal.steps.push_back({Kind::rename, Phase::user, names.bbs[i], names.bak[i]});
    journal.steps.push_back({Kind::rename, Phase::user, names.draft[i], names.bbs[i]});
  }
  for (const auto& [draft, name] : outputs.report_moves())
    journal.steps.push_back({Kind::replace, Phase::last, draft, name});
  journal.steps.push_back({Kind::replace, Phase::last, names.undo_draft, names.undo_record});
  return journal;
}

// The reports a run replaces, in the order the store keeps them.
std::vector<std::string> reports_in_place(const RunStart& start) {
  return {start.bulletin_directory + ASC_BULLETIN, start.bulletin_directory + ANS_BULLETIN,
          RATIO_LOG};
}

int swap_and_record(Platform& platform, const RunStart& start, RunOutputs& outputs,
                    const StorePlan& store) {
  Console& console = platform.console();
  const SwapOutcome outcome =
      make_journaled_steps(platform, start.names, journal_of(start, outputs, store));
  switch (outcome.end) {
    case SwapEnd::done:
      // The oldest versions go only now, the new one complete and synced.
      if (!finish_store(platform, store) && !outcome.other_failed) return EXIT_NOT_ROTATED;
      if (!outcome.other_failed) return EXIT_DONE;
      {
        outputs.remove_drafts();
        std::string ignored;
        (void)platform.remove(start.names.undo_draft, &ignored);
      }
      console.write_err(outcome.text +
                        "\nThe BBS's files are swapped; what is named above is not in place "
                        "(a report stays as it was; without MAINT.UND, --undo refuses).\n");
      return EXIT_NOT_ROTATED;
    case SwapEnd::not_begun: {
      std::string ignored;
      (void)platform.remove(start.names.undo_draft, &ignored);
      abandon_store(platform, store);
      console.write_err(outcome.text + outputs.abandon());
      return EXIT_FAILED;
    }
    case SwapEnd::went_back:
      outputs.remove_drafts();
      abandon_store(platform, store);
      console.write_err(outcome.text +
                        "\nThe renames that went through are taken back: the BBS's files are as "
                        "they were before this run (a backup the swap had replaced already is "
                        "gone).\n");
      return EXIT_NOT_ROTATED;
    case SwapEnd::left_cut:
    case SwapEnd::not_synced:
      break;
  }
  // The journal on the disk says where things are: the run's own, or that
  // of the taking back that was cut short.
  console.write_err(outcome.text + describe_journal_on_disk(platform, start.names) + "\n");
  return EXIT_NOT_ROTATED;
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

  // The other commands show no start screen, so their output can be read
  // by a script; a help word anywhere still wins.
  if (!line.help) {
    if (line.version) {
      show_version(console);
      return EXIT_DONE;
    }
    if (line.undo) return run_undo(platform, line);
    if (line.backups) return run_backups(platform, line);
    if (line.restore) return run_restore(platform, line);
    if (line.go_back || line.finish_swap) return run_swap_repair(platform, line);
    if (line.dry_run) return run_dry_run(platform, line);
  }

  if (line.usage || line.help || !line.quiet) show_start_screen(console);
  if (line.usage || line.help) {
    show_usage(console, line.program);
    if (line.help) show_long_options(console);
    return finish_with(console, EXIT_DONE);
  }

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
  auto end = [&](int status, const std::string& text = std::string()) {
    if (!text.empty()) console.write_err(text);
    if (line.quiet)
      console.write_out(run_summary_line(
          start.now, preview_settings_text(start.settings, line.option_words),
          tallied ? tallied->tally : PreviewTally{}, status));
    const int ended = finish_with(console, status);
    platform.release_stop_signals();
    return ended;
  };
  if (!outputs) return end(EXIT_FAILED);
  TallyingSink sink(*outputs);
  tallied = &sink;
  UndoRecord record;
  record.made_by = "run";
  record.when = undo_time_text(start.now);
  record.host_clock = undo_time_text(platform.read_host_clock());
  if (const auto failure =
          write_the_run(platform, start, *outputs, sink, line.max_drop, record))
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
  return end(swap_and_record(platform, start, *outputs, *store));
}
