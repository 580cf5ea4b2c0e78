// The restore of a stored version (--restore NAME).
#include "driver/commands/restore_run.h"

#include <memory>
#include <set>

#include "bbsdata/bbs_files.h"
#include "bbsdata/user_record.h"
#include "driver/bbs_directory/dos_names.h"
#include "driver/command_line/exit_status.h"
#include "driver/commands/backups_list.h"
#include "driver/commands/clock_check.h"
#include "driver/commands/run_messages.h"
#include "driver/commands/run_start.h"
#include "driver/commands/undo_run.h"
#include "driver/store/store_moves.h"
#include "driver/store/version_store.h"
#include "driver/swap/journaled_swap.h"
#include "driver/swap/undo_record_file.h"
#include "platform/shown_text.h"
#include "reports/count_text.h"

namespace {

const char* const NOTHING_CHANGED = " Nothing was changed.\n";
const char* const NOTHING_CHANGED_LINE = "Nothing was changed.\n";

// The names of the users of a USERS.BBS image, to tell what a restore
// would bring back and what it would lose.
std::optional<std::multiset<std::string>> user_names(Platform& platform, const std::string& path,
                                                     std::string* error) {
  std::unique_ptr<File> file = platform.open_read(path, error);
  if (!file) return std::nullopt;
  std::multiset<std::string> names;
  UserRecord record;
  for (;;) {
    std::size_t got = 0;
    if (!file->read(record.image.data(), record.image.size(), &got)) {
      *error = file->error();
      return std::nullopt;
    }
    if (got < record.image.size()) break;
    names.insert(record.name());
  }
  (void)file->close();
  return names;
}

// "2026-12-20T04:30:00" as "2026-12-20 04:30".
std::string shown_time(const std::string& text) {
  if (text.size() < 16 || text[10] != 'T') return text;
  return text.substr(0, 10) + " " + text.substr(11, 5);
}

struct Drafts {
  std::vector<std::pair<std::string, std::string>> reports;  // draft, final name
};

void remove_drafts(Platform& platform, const BbsNames& names, const Drafts& drafts) {
  std::string ignored;
  for (const std::string& draft : names.draft) (void)platform.remove(draft, &ignored);
  for (const auto& [draft, name] : drafts.reports) (void)platform.remove(draft, &ignored);
  (void)platform.remove(names.undo_draft, &ignored);
}

}  // namespace

int run_restore(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  // The .BAK version is what --undo puts back.
  if (same_dos_name(*line.restore, BAK_VERSION_NAME)) return run_undo(platform, line);

  BbsNames names;
  if (!take_directory(platform, &names, !line.dry_run)) return finish_with(console, EXIT_FAILED);
  bool clock_stops = false;
  if (const std::string clock = clock_went_back(platform, names, line.force, &clock_stops);
      !clock.empty()) {
    if (clock_stops) return finish_with(console, EXIT_FAILED, clock + NOTHING_CHANGED);
    console.write_err(clock);
  }
  if (const std::string problems = swap_problems(platform, names) + store_problems(platform);
      !problems.empty())
    return finish_with(console, EXIT_FAILED, problems + NOTHING_CHANGED);

  // The version asked for, whole and as its record says.
  std::string why;
  const auto listing = list_store(platform, &why);
  if (!listing) return finish_with(console, EXIT_FAILED, "\n" + why + NOTHING_CHANGED);
  const StoredVersion* version = nullptr;
  for (const StoredVersion& v : listing->versions)
    if (same_dos_name(v.folder, *line.restore)) version = &v;
  if (!version) {
    std::string damaged;
    for (const StoredVersion& v : listing->damaged)
      if (same_dos_name(v.folder, *line.restore))
        damaged = "\n" + shown_host_path(stored_path(v.folder)) + " cannot be put back: " +
                  v.problem + ".";
    std::string text;
    append_shown(text, *line.restore, false);
    return finish_with(console, EXIT_FAILED,
                       (damaged.empty() ? "\n" + std::string(STORE_DIRECTORY) +
                                              " holds no version named " + text +
                                              ": talmerune --backups lists those it holds."
                                        : damaged) +
                           NOTHING_CHANGED);
  }
  const VersionRecord& record = *version->record;
  const std::string folder = shown_host_path(stored_path(version->folder));  // as messages show it
  if (!record.whole())
    return finish_with(console, EXIT_FAILED,
                       "\n" + folder + " does not hold all three user files: it cannot be put "
                       "back as the BBS's files." + NOTHING_CHANGED);
  const VersionCheck check = check_version(platform, *version);
  if (!check.matches && !line.force)
    return finish_with(console, EXIT_FAILED,
                       check.differences + "\n" + folder +
                           " does not match its record: its files were changed or damaged "
                           "since it was stored. Run with --restore " + version->folder +
                           " --force to put it back all the same." + NOTHING_CHANGED);

  // What the BBS's files hold now, and what putting the version back changes.
  FileDigest now[3];
  for (std::size_t i = 0; i < 3; ++i) {
    std::string error;
    const auto digest = platform.entry_kind(names.bbs[i]) == EntryKind::file
                            ? digest_of_file(platform, names.bbs[i], &error)
                            : std::optional<FileDigest>(FileDigest{});
    if (!digest)
      return finish_with(console, EXIT_FAILED,
                         "\nUnable to read " + shown_name(names.bbs[i]) + ": " + error + "." +
                             NOTHING_CHANGED);
    now[i] = *digest;
  }
  std::string error;
  const auto current = platform.entry_kind(names.bbs[USERS]) == EntryKind::file
                           ? user_names(platform, names.bbs[USERS], &error)
                           : std::optional<std::multiset<std::string>>(std::multiset<std::string>{});
  const auto stored = user_names(platform, stored_path(version->folder, STORED_USER_FILES[USERS]),
                                 &error);
  if (!current || !stored)
    return finish_with(console, EXIT_FAILED, "\nUnable to read the users: " + error + "." +
                                                 NOTHING_CHANGED);
  std::uint64_t back = 0, lost = 0;
  {
    std::multiset<std::string> left = *current;
    for (const std::string& name : *stored) {
      auto it = left.find(name);
      if (it == left.end())
        ++back;
      else
        left.erase(it);
    }
    lost = left.size();
  }
  const std::string users_now = grouped(current->size());
  const std::string changed = "Since it was stored, " + grouped(back) + " of its users left " +
                              names.bbs[USERS] + " (dropped, or renamed) and " + grouped(lost) +
                              " came (signed up, or renamed): putting it back brings back the "
                              "first and loses the second.";
  const std::string summary = "version " + version->folder + " (stored " +
                              shown_time(record.stored) + "), " + grouped(record.users) +
                              " users, in place of the " + users_now + " of now.";
  // The reports that are live stay, as after --undo: they are the latest
  // run's, and the next run writes them anew. The store's copies are the
  // sysop's to read.
  const bool copies = record.reports[0] || record.reports[1] || record.reports[2];
  const std::string reports_text =
      std::string("The bulletins and RATIO.LOG stay as the latest run wrote them; the next run "
                  "writes them anew.") +
      (copies ? " The copies of that version's stay in " + folder + " to be read." : "");
  // The preview makes every check the restore makes: the bulletin
  // directory (through --drive) and the store.
  const std::optional<std::string> bulletins = find_bulletin_directory(platform, line, names);
  if (!bulletins) return finish_with(console, EXIT_FAILED);  // it said what was changed
  const std::vector<std::string> in_place = {*bulletins + ASC_BULLETIN, *bulletins + ANS_BULLETIN,
                                             RATIO_LOG};
  std::optional<StorePlan> store = plan_store(platform, names, line.keep, line.force);
  if (!store) return finish_with(console, EXIT_FAILED, NOTHING_CHANGED_LINE);
  if (line.dry_run) {
    console.write_out("TALMERUNE restore, dry run: would put back " + summary + "\n" +
                      changed + "\nThe " + users_now +
                      " users of now would become the .BAK files (--undo takes the restore "
                      "back); the .BAK files of now would go into " + STORE_DIRECTORY + ".\n" +
                      reports_text + "\nNothing was changed.\n");
    return finish_with(console, EXIT_DONE);
  }


  // The version's files as drafts, each with the mode and owner of the
  // file it replaces, synced; then its reports and the record for --undo.
  Drafts drafts;
  bool ok = true;
  std::string what;
  for (std::size_t i = 0; i < 3 && ok; ++i) {
    FileInfo model{true, 0, 0640, 0, 0};
    if (std::unique_ptr<File> bbs = platform.open_read(names.bbs[i], &error)) {
      (void)bbs->info(&model);
      (void)bbs->close();
    }
    ok = copy_file(platform, stored_path(version->folder, STORED_USER_FILES[i]), names.draft[i],
                   &error, platform.entry_kind(names.bbs[i]) == EntryKind::file ? &model : nullptr);
    if (!ok) what = names.draft[i];
  }
  UndoRecord restored;
  restored.made_by = "restore";
  restored.when = undo_time_text(platform.read_clock());
  restored.host_clock = undo_time_text(platform.read_host_clock());
  for (std::size_t i = 0; i < 3; ++i) {
    restored.bbs[i] = UndoEntry{names.bbs[i], *record.user_files[i]};
    restored.bak[i] = UndoEntry{names.bak[i], now[i]};
  }
  if (ok) {
    if (const auto failure = write_undo_draft(platform, names, restored)) {
      ok = false;
      what = names.undo_draft;
      error = *failure;
    }
  }
  if (ok)
    ok = prepare_store(platform, *store, in_place);
  else
    console.write_err("\nUnable to write " + what + ": " + error + "\n");
  if (!ok) {
    remove_drafts(platform, names, drafts);
    return finish_with(console, EXIT_FAILED, NOTHING_CHANGED_LINE);
  }

  // One journaled swap: the .BAK version into the store, the BBS's files
  // to the .BAK names, the version's drafts to the BBS's names, then the
  // reports, the record for --undo, and the stored version's record.
  SwapJournal journal;
  journal.command = "restore";
  journal.made_by = "restore";
  journal.steps = store_first_steps(*store, names);
  journal.versions = store_versions(*store, names);
  using Kind = JournalStep::Kind;
  using Phase = JournalStep::Phase;
  for (std::size_t i = 0; i < 3; ++i) {
    journal.versions.push_back({i, false, names.bbs[i], names.bak[i], now[i]});
    journal.versions.push_back({i, true, names.draft[i], names.bbs[i], *record.user_files[i]});
    journal.steps.push_back({Kind::rename, Phase::user, names.bbs[i], names.bak[i]});
    journal.steps.push_back({Kind::rename, Phase::user, names.draft[i], names.bbs[i]});
  }
  for (const auto& [draft, name] : drafts.reports)
    journal.steps.push_back({Kind::replace, Phase::last, draft, name});
  journal.steps.push_back({Kind::replace, Phase::last, names.undo_draft, names.undo_record});

  platform.hold_stop_signals();
  const SwapOutcome outcome = make_journaled_steps(platform, names, journal);
  int status = EXIT_NOT_ROTATED;
  switch (outcome.end) {
    case SwapEnd::done:
      status = finish_store(platform, *store) && !outcome.other_failed ? EXIT_DONE
                                                                       : EXIT_NOT_ROTATED;
      if (outcome.other_failed) console.write_err(outcome.text + "\n");
      if (!line.quiet)
        console.write_out("TALMERUNE restore: " + names.bbs[USERS] + ", " +
                          names.bbs[LAST_READ] + " and " + names.bbs[COMBINED] + " hold " +
                          "version " + version->folder + " again, " + grouped(record.users) +
                          " users.\nThe " + users_now +
                          " users of before are the .BAK files (--undo takes the restore "
                          "back).\n" + reports_text + "\n");
      break;
    case SwapEnd::not_begun:
      remove_drafts(platform, names, drafts);
      abandon_store(platform, *store);
      console.write_err(outcome.text + NOTHING_CHANGED);
      status = EXIT_FAILED;
      break;
    case SwapEnd::went_back:
      remove_drafts(platform, names, drafts);
      abandon_store(platform, *store);
      console.write_err(outcome.text + "\nThe renames that went through are taken back: "
                        "the files are as they were before the restore.\n");
      break;
    case SwapEnd::left_cut:
    case SwapEnd::not_synced:
      console.write_err(outcome.text + describe_journal_on_disk(platform, names) + "\n");
      break;
  }
  const int ended = finish_with(console, status);
  platform.release_stop_signals();
  return ended;
}
