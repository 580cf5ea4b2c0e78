// The bulletin directory of a repair, the journal confined to it and the
// BBS directory, then healed; the bulletins it cannot place told.
#include "driver/commands/repair_journal.h"

#include <memory>

#include "bbsdata/bulletin_directory.h"
#include "driver/command_line/exit_status.h"
#include "driver/commands/run_messages.h"
#include "driver/commands/run_start.h"
#include "driver/store/version_store.h"
#include "driver/swap/journal_paths.h"
#include "driver/swap/journaled_swap.h"
#include "driver/swap/replacement.h"
#include "platform/in_stream.h"

namespace {

// Where the bulletins go, as a run finds it. Nothing, with the sysop told,
// when CONFIG.BBS is a link (no file is read through one).
std::optional<BulletinPlace> find_bulletins(Platform& platform, const CommandLine& line,
                                            const BbsNames& names) {
  BulletinPlace place;
  std::string dos_path;
  if (!line.bulletin_dir) {
    if (platform.entry_kind(names.config) == EntryKind::link) {
      platform.console().write_err(link_refusal_text(names.config) + "\n");
      return std::nullopt;
    }
    std::string error;
    std::unique_ptr<File> file = platform.open_read(names.config, &error);
    if (!file) {
      place.why_unknown = "\n" + shown_name(names.config) + " cannot be read (" + error +
                          "), and it names the bulletin directory.";
      return place;
    }
    InStream config(*file, 1024);
    dos_path = read_bulletin_directory(config);
    if (config.failed()) {
      place.why_unknown = "\nUnable to read " + shown_name(names.config) + ": " + config.error();
      return place;
    }
  }
  std::string error;
  const std::optional<std::string> directory = bulletin_directory_of(platform, line, dos_path, &error);
  place.known = directory.has_value();
  place.directory = directory.value_or("");
  place.why_unknown = error;
  return place;
}

// The bulletins a repair without their directory leaves as they are, the
// drafts among them not in place, and what would have placed them.
std::string unplaced_warning(const std::vector<std::string>& unplaced, const BulletinPlace& place) {
  if (unplaced.empty()) return std::string();
  std::string paths, drafts;
  for (const std::string& path : unplaced) {
    paths += (paths.empty() ? "" : ", ") + shown_name(path);
    if (!path.empty() && path.back() == '$') drafts += (drafts.empty() ? "" : ", ") + shown_name(path);
  }
  return "\nWarning: this command cannot find the bulletin directory, so the bulletins the "
         "journal names are left as they are: " + paths + "." +
         (drafts.empty() ? std::string()
                         : " The drafts " + drafts + " are not in place; the next run writes "
                           "the bulletins anew.") +
         place.why_unknown + "\n";
}

}  // namespace

int repair_journal_on_disk(Platform& platform, const CommandLine& line, const BbsNames& names,
                           const JournalFound& found) {
  Console& console = platform.console();
  const std::optional<BulletinPlace> place = find_bulletins(platform, line, names);
  if (!place) return finish_with(console, EXIT_FAILED, "\nNothing was changed.\n");
  const JournalConfinement confined = confine_journal(platform, found.paths, *place);
  if (!confined.damage.empty())
    return finish_with(console, EXIT_FAILED,
                       "\n" + names.journal + " is damaged (" + confined.damage +
                           "): a journal of this program names nothing outside the BBS "
                           "directory and the bulletin directory, and nothing outside them is "
                           "touched. Look at the files and the journal, put the files right by "
                           "hand, then remove " + names.journal + ". Nothing was changed.\n");
  const SwapJournal journal = without_unplaced(*found.journal, confined.unplaced);
  if (!line.dry_run) platform.hold_stop_signals();
  const int status =
      repair_from_journal(platform, names, journal, line.go_back, line.dry_run, line.quiet);
  if (status == EXIT_DONE) console.write_err(unplaced_warning(confined.unplaced, *place));
  // The journal gone, the store's own traces go as at any start: the
  // folder the command had begun (no record, once gone back), or a removal.
  if (!line.dry_run && !read_journal(platform, names).present)
    (void)heal_store(platform, names, false);
  const int ended = finish_with(console, status, "");
  platform.release_stop_signals();
  return ended;
}
