// The restore of a stored version (--restore NAME).
#include "driver/commands/restore_run.h"

#include <memory>
#include <set>

#include "bbsdata/utc_clock.h"
#include "bbsdata/bbs_files.h"
#include "bbsdata/user_record.h"
#include "driver/bbs_directory/dos_names.h"
#include "driver/command_line/exit_status.h"
#include "driver/commands/backups_list.h"
#include "driver/commands/run_messages.h"
#include "driver/commands/run_start.h"
#include "driver/commands/undo_run.h"
#include "driver/store/store_moves.h"
#include "driver/store/store_access.h"
#include "driver/store/version_store.h"
#include "driver/swap/replacement.h"
#include "driver/swap/undo_record_file.h"
#include "platform/shown_text.h"
#include "reports/count_text.h"

namespace {

// The first, with its leading space, ends the last sentence of a message; the second is a line of
// its own, used where no message text is joined in front of it.
const char* const NOTHING_CHANGED = " Nothing was changed.\n";
const char* const NOTHING_CHANGED_LINE = "Nothing was changed.\n";

// The names of the users of a USERS.BBS image, to tell what a restore
// would bring back and what it would lose.
std::optional<std::multiset<std::string>> user_names(Platform& platform, const std::string& path,
                                                     std::string* error) {
  // Reads the image record by record and returns nothing when the open or a read fails, with the
  // reason in *error, so a caller never counts from half a list.
  std::unique_ptr<File> file = platform.open_read(path, error);
  if (!file) return std::nullopt;
  // A multiset, because two records can carry the same name and each must be matched by a record
  // of its own when the restore counts differences.
  std::multiset<std::string> names;
  UserRecord record;
  for (;;) {
    std::size_t got = 0;
    if (!file->read(record.image.data(), record.image.size(), &got)) {
      *error = file->error();
      return std::nullopt;
    }
    // A read shorter than a record ends the list: an empty file gives an empty set, and a file of
    // two and a half records gives two names, the odd tail being no error.
    if (got < record.image.size()) break;
    names.insert(record.name());
  }
  (void)file->close();
  return names;
}

// The reports a restore puts back, in the order the store keeps them.
std::vector<std::string> reports_in_place(const std::string& bulletins) {
  return {bulletins + ASC_BULLETIN, bulletins + ANS_BULLETIN, RATIO_LOG};
}

// "2026-12-20T04:30:00" as "2026-12-20 04:30".
std::string shown_time(const std::string& text) {
  // The length test comes first, so that text[10] is in range. Sixteen characters are just enough
  // for date, T, hours and minutes; text of another form is shown as it stands.
  if (text.size() < 16 || text[10] != 'T') return text;
  return text.substr(0, 10) + " " + text.substr(11, 5);
}

// The version asked for, whole and as its record says (or --force). Nothing,
// with the sysop told why, when it cannot be put back.
std::optional<StoredVersion> version_asked_for(Platform& platform, const CommandLine& line) {
  auto refuse = [&](const std::string& text) -> std::optional<StoredVersion> {
    platform.console().write_err(text + NOTHING_CHANGED);
    return std::nullopt;
  };
  std::string why;
  const auto listing = list_store(platform, &why);
  if (!listing) return refuse("\n" + why);
  for (const StoredVersion& v : listing->versions) {
    if (!same_dos_name(v.folder, *line.restore)) continue;
    const std::string folder = stored_path(v.folder);
    if (!v.record->whole())
      return refuse("\n" + folder + " does not hold all three user files: it cannot be put "
                    "back as the BBS's files.");
    const VersionCheck check = check_version(platform, v);
    if (!check.matches && !line.force)
      return refuse(check.differences + "\n" + folder +
                    " does not match its record: its files were changed or damaged since it "
                    "was stored. Run with --restore " + v.folder +
                    " --force to put it back all the same.");
    return v;
  }
  for (const StoredVersion& v : listing->damaged)
    if (same_dos_name(v.folder, *line.restore))
      return refuse("\n" + stored_path(v.folder) + " cannot be put back: " + v.problem + ".");
  std::string text;
  append_shown(text, *line.restore, false);
  return refuse("\n" + std::string(STORE_DIRECTORY) + " holds no version named " + text +
                ": talmerune --backups lists those it holds.");
}

// What the BBS's files hold now (an empty digest for a file not there).
bool digests_now(Platform& platform, const BbsNames& names, FileDigest (&now)[3]) {
  for (std::size_t i = 0; i < 3; ++i) {
    std::string error;
    const auto digest = platform.entry_kind(names.bbs[i]) == EntryKind::file
                            ? digest_of_file(platform, names.bbs[i], &error)
                            : std::optional<FileDigest>(FileDigest{});
    if (!digest) {
      platform.console().write_err("\nUnable to read " + shown_name(names.bbs[i]) + ": " + error +
                                   "." + NOTHING_CHANGED);
      return false;
    }
    now[i] = *digest;
  }
  return true;
}

// What the sysop reads of a restore, previewed or done.
struct RestoreWords {
  std::string dry_run;
  std::string done;
};

// The users the version brings back and those it loses, compared by name.
std::optional<std::string> users_text(Platform& platform, const BbsNames& names,
                                      const StoredVersion& version, std::string* users_now) {
  std::string error;
  const auto current = platform.entry_kind(names.bbs[USERS]) == EntryKind::file
                           ? user_names(platform, names.bbs[USERS], &error)
                           : std::optional<std::multiset<std::string>>(std::multiset<std::string>{});
  const auto stored = user_names(platform, stored_path(version.folder, STORED_USER_FILES[USERS]),
                                 &error);
  if (!current || !stored) {
    platform.console().write_err("\nUnable to read the users: " + error + "." + NOTHING_CHANGED);
    return std::nullopt;
  }
  std::uint64_t back = 0;
  std::multiset<std::string> left = *current;
  for (const std::string& name : *stored) {
    auto it = left.find(name);
    if (it == left.end())
      ++back;
    else
      left.erase(it);
  }
  *users_now = grouped(current->size());
  return "Since it was stored, " + grouped(back) + " of its users left " + names.bbs[USERS] +
         " (dropped, or renamed) and " + grouped(left.size()) +
         " came (signed up, or renamed): putting it back brings back the first and loses the "
         "second.";
}

std::optional<RestoreWords> restore_words(Platform& platform, const BbsNames& names,
                                          const StoredVersion& version) {
  const VersionRecord& record = *version.record;
  std::string users_now;
  const std::optional<std::string> changed = users_text(platform, names, version, &users_now);
  if (!changed) return std::nullopt;
  const std::string summary = "version " + version.folder + " (stored " +
                              shown_time(record.stored) + "), " + grouped(record.users) +
                              " users, in place of the " + users_now + " of now.";
  bool reports_stored = false;
  for (std::size_t i = 0; i < 3; ++i) reports_stored = reports_stored || record.reports[i];
  const std::string reports_text =
      !reports_stored
          ? "The bulletins and RATIO.LOG stay as they are: the store holds none of that version."
          : "The bulletins and RATIO.LOG of that version go back in place where the store holds "
            "them.";
  RestoreWords words;
  words.dry_run = "TALMERUNE restore, dry run: would put back " + summary + "\n" + *changed +
                  "\nThe " + users_now +
                  " users of now would become the .BAK files (--undo takes the restore back); "
                  "the .BAK files of now would go into " + STORE_DIRECTORY + ".\n" +
                  reports_text + "\nNothing was changed.\n";
  words.done = "TALMERUNE restore: " + names.bbs[USERS] + ", " + names.bbs[LAST_READ] + " and " +
               names.bbs[COMBINED] + " hold version " + version.folder + " again, " +
               grouped(record.users) + " users.\nThe " + users_now +
               " users of before are the .BAK files (--undo takes the restore back).\n" +
               reports_text + "\n";
  return words;
}

// The record for --undo of the restore: the version's files become the
// BBS's, those of now the backups.
UndoRecord restore_record(Platform& platform, const BbsNames& names, const VersionRecord& record,
                          const FileDigest (&now)[3]) {
  UndoRecord restored;
  restored.made_by = "restore";
  restored.when = undo_time_text(platform.read_clock());
  restored.host_clock = utc_clock_text(platform.read_host_clock_utc());
  for (std::size_t i = 0; i < 3; ++i) {
    restored.bbs[i] = UndoEntry{names.bbs[i], *record.user_files[i]};
    restored.bak[i] = UndoEntry{names.bak[i], now[i]};
  }
  return restored;
}

// The version's files as drafts, each with the mode and owner of the file it
// replaces, synced; then its reports and the record for --undo; each draft
// named to the replacement as it is made. False, with the sysop told, when
// one cannot be written.
bool write_drafts(Platform& platform, const BbsNames& names, const StoredVersion& version,
                  const std::string& bulletins, const FileDigest (&now)[3],
                  Replacement& replacement) {
  const VersionRecord& record = *version.record;
  const std::vector<std::string> in_place = reports_in_place(bulletins);
  const char* const report_drafts[3] = {ASC_BULLETIN_DRAFT, ANS_BULLETIN_DRAFT, RATIO_LOG_DRAFT};
  std::string error, what;
  for (std::size_t i = 0; i < 3 && what.empty(); ++i) {
    FileInfo model{true, 0, 0640, 0, 0};
    if (std::unique_ptr<File> bbs = platform.open_read(names.bbs[i], &error)) {
      (void)bbs->info(&model);
      (void)bbs->close();
    }
    replacement.put_draft(i, now[i], *record.user_files[i]);
    if (!copy_file(platform, stored_path(version.folder, STORED_USER_FILES[i]), names.draft[i],
                   &error, platform.entry_kind(names.bbs[i]) == EntryKind::file ? &model : nullptr))
      what = names.draft[i];
  }
  for (std::size_t i = 0; i < 3 && what.empty(); ++i) {
    if (!record.reports[i]) continue;
    const std::string draft = (i < 2 ? bulletins : std::string()) + report_drafts[i];
    replacement.put_report(draft, in_place[i]);
    if (!copy_file(platform, stored_path(version.folder, STORED_REPORTS[i]), draft, &error))
      what = draft;
  }
  if (what.empty()) {
    replacement.put_undo_record();
    if (const auto failure =
            write_undo_draft(platform, names, restore_record(platform, names, record, now))) {
      what = names.undo_draft;
      error = *failure;
    }
  }
  if (!what.empty()) platform.console().write_err("\nUnable to write " + what + ": " + error + "\n");
  return what.empty();
}

}  // namespace

int run_restore(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  // The .BAK version is what --undo puts back.
  if (same_dos_name(*line.restore, BAK_VERSION_NAME)) return run_undo(platform, line);
  BbsNames names;
  if (!check_directory(platform, line, &names, !line.dry_run, Checked::names_and_store))
    return finish_with(console, EXIT_FAILED);
  const std::optional<StoredVersion> version = version_asked_for(platform, line);
  FileDigest now[3];
  if (!version || !digests_now(platform, names, now)) return finish_with(console, EXIT_FAILED);
  const std::optional<RestoreWords> words = restore_words(platform, names, *version);
  if (!words) return finish_with(console, EXIT_FAILED);
  if (line.dry_run) {
    console.write_out(words->dry_run);
    return finish_with(console, EXIT_DONE);
  }

  const std::optional<std::string> bulletins = find_bulletin_directory(platform, line, names);
  if (!bulletins) return finish_with(console, EXIT_FAILED, NOTHING_CHANGED_LINE);
  std::optional<StorePlan> store = plan_store(platform, names, line.keep, line.force);
  if (!store) return finish_with(console, EXIT_FAILED, NOTHING_CHANGED_LINE);
  // One replacement: the .BAK version into the store, the BBS's files to
  // the .BAK names, the version's drafts to the BBS's names, then the
  // reports and the record for --undo.
  Replacement replacement(names, "restore");
  if (!write_drafts(platform, names, *version, *bulletins, now, replacement) ||
      !prepare_store(platform, *store, reports_in_place(*bulletins))) {
    replacement.abandon(platform);
    return finish_with(console, EXIT_FAILED, NOTHING_CHANGED_LINE);
  }
  StoreMoves moves(platform, names, *store);
  replacement.add_part(moves);
  replacement.tell_when_done(words->done);
  const int ended = finish_with(console, apply_replacement(platform, replacement, line.quiet).status);
  platform.release_stop_signals();
  return ended;
}
