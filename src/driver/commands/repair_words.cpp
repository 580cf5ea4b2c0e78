// --go-back and --finish-swap: the lock, then a cut swap healed from its
// journal through a replacement, or the traces of an earlier release's cut
// swap analysed, its renames checked by swap_repair and made one by one.
#include "driver/commands/repair_words.h"

#include <optional>
#include <string>

#include "bbsdata/bbs_files.h"
#include "driver/bbs_directory/directory_lock.h"
#include "driver/command_line/exit_status.h"
#include "driver/commands/repair_journal.h"
#include "driver/commands/run_messages.h"
#include "driver/commands/run_start.h"
#include "driver/store/version_store.h"
#include "driver/swap/replacement.h"
#include "driver/swap/swap_journal.h"
#include "driver/swap/interrupted_rotation.h"
#include "driver/swap/swap_repair.h"
#include "driver/swap/user_file_swap.h"

namespace {

// Nothing to heal is no failure: a start script that runs --go-back before
// the BBS goes on to start it, but only when the BBS's files are there for
// it to start on.
int nothing_cut_short(Platform& platform, const CommandLine& line, const BbsNames& names) {
  Console& console = platform.console();
  if (const std::string problems = bbs_start_problems(platform, names); !problems.empty())
    return finish_with(console, EXIT_FAILED,
                       "\nNo swap is cut short here, but the BBS cannot start:" + problems +
                           " Nothing was changed.\n");
  if (!line.quiet)
    console.write_out("No swap is cut short here: there is nothing to " +
                      std::string(line.go_back ? "go back from" : "finish") +
                      ". Nothing was changed.\n");
  return finish_with(console, EXIT_DONE);
}

// A swap of the earlier release, which kept no journal: its traces read by
// find_interrupted_rotation, the renames checked by leaves_files_in_step,
// then made one by one and the directory synced.
int heal_without_journal(Platform& platform, const CommandLine& line, const BbsNames& names) {
  Console& console = platform.console();
  const InterruptedRotation cut = find_interrupted_rotation(platform, names);
  const auto& renames = line.go_back ? cut.go_back : cut.finish;
  if (renames.empty()) return nothing_cut_short(platform, line, names);
  if (!leaves_files_in_step(platform, names, renames))
    return finish_with(console, EXIT_FAILED,
                       cut.report + "\nThese renames would not leave " + names.bbs[0] +
                           ", " + names.bbs[1] + " and " + names.bbs[2] +
                           " whole and in step: the files are not what a swap cut short "
                           "leaves. Look at them and put them right by hand. Nothing was "
                           "changed.\n");
  const std::string verb = line.dry_run ? "would rename " : "renamed ";
  for (const auto& [from, to] : renames) {
    std::string error;
    if (!line.dry_run && !platform.rename_noreplace(from, to, &error)) {
      // Told as the next start would tell it: where every file is now.
      return finish_with(console, EXIT_NOT_ROTATED,
                         "\nUnable to rename " + from + " to " + to + ": " + error +
                             find_interrupted_rotation(platform, names).report + "\n");
    }
    if (!line.quiet) console.write_out(verb + from + " to " + to + "\n");
  }
  if (line.dry_run) {
    console.write_out("Nothing was changed.\n");
    return finish_with(console, EXIT_DONE, "");
  }
  const bool synced = sync_names(platform, {"."});
  if (!line.quiet)
    console.write_out(line.go_back ? "The BBS's files are as they were before the cut run.\n"
                                   : "The cut run's swap is finished.\n");
  return finish_with(console, synced ? EXIT_DONE : EXIT_NOT_ROTATED, "");
}

// With no journal, the drafts a command (or a going back) left when it was
// cut before its journal, or after it was removed: those beside the BBS's
// files, and the bulletins' where CONFIG.BBS says they go.
void remove_drafts_left(Platform& platform, const CommandLine& line, const BbsNames& names) {
  remove_stale_drafts(platform, names);
  const std::optional<std::string> bulletins =
      find_bulletin_directory(platform, line, names, false);
  if (!bulletins) return;
  for (const char* draft : {ASC_BULLETIN_DRAFT, ANS_BULLETIN_DRAFT}) {
    std::string error;
    if (platform.entry_kind(*bulletins + draft) == EntryKind::file)
      (void)platform.remove(*bulletins + draft, &error);
  }
}

}  // namespace

int run_swap_repair(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  BbsNames names;
  if (!lock_and_find_names(platform, &names)) return finish_with(console, EXIT_FAILED);

  // A swap of this release keeps a journal: the versions are found by
  // their bytes and brought back, or on, whatever the cut left, through the
  // replacement that heals it.
  const JournalFound journal = read_journal(platform, names);
  if (journal.present && !journal.journal)
    return finish_with(console, EXIT_FAILED,
                       "\n" + shown_name(journal.why) +
                           ": the program cannot tell from it where the BBS's files are. Look "
                           "at the files and the journal, put them right by hand, then remove " +
                           names.journal + ". Nothing was changed.\n");
  if (journal.journal) return repair_journal_on_disk(platform, line, names, journal);
  // The store's own traces go as at any start: the folder a command cut
  // short had begun (no record), or a removal.
  if (!line.dry_run) {
    remove_drafts_left(platform, line, names);
    (void)heal_store(platform, names);
  }
  return heal_without_journal(platform, line, names);
}
