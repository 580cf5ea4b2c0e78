// The run as its named steps (check_and_open, RunOutputs::create,
// write_the_run, swap_and_record), and which command the words ask for.
#include "driver/commands/maintenance_run.h"

#include <memory>
#include <optional>

#include "driver/command_line/command_line.h"
#include "driver/commands/dry_run.h"
#include "driver/commands/run_messages.h"
#include "driver/commands/run_outputs.h"
#include "driver/commands/run_summary.h"
#include "driver/commands/run_start.h"
#include "driver/command_line/usage.h"
#include "driver/swap/user_file_swap.h"
#include "driver/commands/repair_words.h"
#include "driver/commands/undo_run.h"
#include "driver/swap/undo_record_file.h"
#include "driver/commands/user_pass.h"
#include "driver/command_line/version.h"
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

// The pass over the users into the run's files, then the files completed
// and synced. Gives why the run must stop before the swap, if it must.
std::optional<std::string> write_the_run(RunStart& start, RunOutputs& outputs,
                                         PassSink& pass_sink, std::uint64_t max_drop) {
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
  for (auto& source : start.sources) (void)source->close();
  return failure;
}

// What a later undo checks the backups against: the six files as the swap
// leaves them.
UndoRecord record_of(Platform& platform, const RunStart& start, const RunOutputs& outputs) {
  UndoRecord record;
  record.made_by = "run";
  record.when = undo_time_text(start.now);
  record.host_clock = undo_time_text(platform.read_host_clock());
  for (std::size_t i = 0; i < 3; ++i) {
    record.bbs[i] = UndoEntry{start.names.bbs[i], outputs.written(i)};
    record.bak[i] = UndoEntry{start.names.bak[i], start.digests[i]->digest()};
  }
  return record;
}

// The swap, then the reports and the record of the swap, all put on the
// disk. The reports tell of this run's changes: they take the place of the
// previous ones only when the changes are the BBS's.
int swap_and_record(Platform& platform, const RunStart& start, RunOutputs& outputs) {
  const bool swapped = swap_user_files(platform, start.names);
  bool placed = true, recorded = true;
  if (swapped) {
    if (const auto failure = outputs.put_reports_in_place()) {
      platform.console().write_err(*failure + "\n");
      placed = false;
    }
    recorded = write_undo_record(platform, start.names, record_of(platform, start, outputs));
  } else {
    outputs.remove_report_drafts();
  }
  std::vector<std::string> directories = {"."};
  if (!start.bulletin_directory.empty()) directories.push_back(start.bulletin_directory);
  const bool synced = sync_names(platform, directories);
  return swapped && placed && recorded && synced ? EXIT_DONE : EXIT_NOT_ROTATED;
}

}  // namespace

int run_maintenance(Platform& platform, const std::vector<std::string>& words) {
  Console& console = platform.console();
  const CommandLine line = read_command_line(words);
  if (!line.refusal.empty()) return finish_with(console, EXIT_USAGE, line.refusal);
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
    if (line.go_back || line.finish_swap) return run_swap_repair(platform, line);
    if (line.dry_run) return run_dry_run(platform, line);
  }

  if (line.usage || line.help || !line.quiet) show_start_screen(console);
  if (line.usage || line.help) {
    show_usage(console, line.program);
    if (line.help) show_long_options(console);
    return finish_with(console, EXIT_DONE);
  }

  StartResult started = check_and_open(platform, line);
  if (!started.start)
    return finish_with(console, EXIT_FAILED,
                started.stop == StartStop::read_failed ? NOTHING_CHANGED : "");
  RunStart& start = *started.start;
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
    return finish_with(console, status);
  };
  if (!outputs) return end(EXIT_FAILED);
  TallyingSink sink(*outputs);
  tallied = &sink;
  if (const auto failure = write_the_run(start, *outputs, sink, line.max_drop))
    return end(EXIT_FAILED, *failure + outputs->abandon());

  // The end screen comes before the swap, so it shows even when the swap fails.
  if (!line.quiet) show_end_screen(console);
  (void)console.flush();
  return end(swap_and_record(platform, start, *outputs));
}
