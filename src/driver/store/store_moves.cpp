// The store's steps in a command that replaces the .BAK files.
#include "driver/store/store_moves.h"

#include <memory>

#include "bbsdata/bbs_files.h"
#include "driver/swap/undo_record_file.h"
#include "platform/synced_file.h"

namespace {

// The record of the .BAK version as it goes into the store (its reports'
// digests are added as they are copied).
VersionRecord record_of(const BackupVersion& backup, std::uint64_t sequence,
                        const LocalTime& host) {
  VersionRecord record;
  record.sequence = sequence;
  record.stored = undo_time_text(host);
  record.users = backup.digests[USERS].size / USER_RECORD_SIZE;
  record.set_aside_by = backup.set_aside_by;
  record.set_aside_when = backup.set_aside_when;
  record.state = backup.state;
  for (std::size_t i = 0; i < 3; ++i)
    if (backup.present[i]) record.user_files[i] = backup.digests[i];
  return record;
}

}  // namespace

std::optional<StorePlan> plan_store(Platform& platform, const BbsNames& names,
                                    std::uint64_t keep, bool force) {
  Console& console = platform.console();
  StorePlan plan;
  std::string why;
  const auto listing = list_store(platform, &why);
  if (!listing) {
    console.write_err("\n" + why + "\n");
    return std::nullopt;
  }
  plan.listing = *listing;
  if (keep == 0) {
    // Nothing is stored: the .BAK names only go, and need not be read.
    for (const std::string& bak : names.bak) {
      const EntryKind kind = platform.entry_kind(bak);
      if (kind == EntryKind::link || kind == EntryKind::other) plan.backup.not_files.push_back(bak);
    }
    plan.surplus = choose_surplus(plan.listing, 0, keep, force);
    return plan;
  }
  // No record at all (a first run) vouches for nothing. One that is there
  // but cannot be read is a disk failing before the first change: the
  // command stops, as for any other read.
  const bool has_record = platform.entry_kind(names.undo_record) == EntryKind::file;
  std::optional<UndoRecord> record;
  if (has_record) record = read_undo_record(platform, names, &why);
  if (has_record && !record && why.find(" is not a record") == std::string::npos) {
    console.write_err("\nUnable to read " + why + ".\n");
    return std::nullopt;
  }
  std::string error;
  const auto backup = read_backup_version(platform, names, record, &error);
  if (!backup) {
    console.write_err("\nUnable to keep the backups: " + error + ".\n");
    return std::nullopt;
  }
  plan.backup = *backup;
  plan.store = keep > 0 && plan.backup.any();
  plan.surplus = choose_surplus(plan.listing, plan.store ? 1 : 0, keep, force);
  return plan;
}

bool prepare_store(Platform& platform, StorePlan& plan, const std::vector<std::string>& reports) {
  if (!plan.store) return true;
  Console& console = platform.console();
  std::string error, what;
  auto fail = [&]() {
    console.write_err("\nUnable to make room in " + std::string(STORE_DIRECTORY) +
                      " for the backups (" + what + ": " + error + ").\n");
    abandon_store(platform, plan);
    plan.folder.clear();
    return false;
  };
  if (platform.entry_kind(STORE_DIRECTORY) == EntryKind::none) {
    what = "making it";
    if (!platform.make_directory(STORE_DIRECTORY, &error)) return fail();
    plan.made_store = true;
    if (!platform.sync_directory(".", &error)) return fail();
  }
  const LocalTime host = platform.read_host_clock();
  std::uint64_t sequence = plan.listing.next_sequence;
  std::string folder = version_folder_name(host, sequence);
  // A folder left under that name (damaged, or the sysop's) is never
  // written into: the next number is taken.
  for (int tries = 0; platform.entry_kind(stored_path(folder)) != EntryKind::none; ++tries) {
    if (tries == 1000) {
      what = "naming it";
      error = "every name of the day is taken";
      return fail();
    }
    folder = version_folder_name(host, ++sequence);
  }
  what = "making " + folder;
  if (!platform.make_directory(stored_path(folder), &error) ||
      !platform.sync_directory(STORE_DIRECTORY, &error))
    return fail();
  plan.folder = folder;

  VersionRecord record = record_of(plan.backup, sequence, host);
  // The reports are copies: those in place stay until the command puts its
  // own over them, and the bulletins are often on another file system.
  for (std::size_t i = 0; i < 3 && i < reports.size(); ++i) {
    if (reports[i].empty() || platform.entry_kind(reports[i]) != EntryKind::file) continue;
    const std::string to = stored_path(folder, STORED_REPORTS[i]);
    what = "copying " + reports[i];
    if (!copy_file(platform, reports[i], to, &error)) return fail();
    const auto digest = digest_of_file(platform, to, &error);
    if (!digest) return fail();
    record.reports[i] = digest;
  }
  what = "writing its record";
  if (!write_synced_file(platform, stored_path(folder, VERSION_RECORD_DRAFT),
                    format_version_record(record), &error) ||
      !platform.sync_directory(stored_path(folder), &error))
    return fail();
  return true;
}

std::vector<JournalStep> store_first_steps(const StorePlan& plan, const BbsNames& names) {
  std::vector<JournalStep> steps;
  // The record first: a repair that goes back renames it back to its draft
  // (and the folder, holding no version, goes at the next start); one that
  // finishes moves the files in after it.
  if (plan.store)
    steps.push_back({JournalStep::Kind::rename, JournalStep::Phase::first,
                     stored_path(plan.folder, VERSION_RECORD_DRAFT),
                     stored_path(plan.folder, VERSION_RECORD_NAME)});
  for (std::size_t i = 0; i < 3; ++i) {
    if (plan.store && plan.backup.present[i])
      steps.push_back({JournalStep::Kind::rename, JournalStep::Phase::user, names.bak[i],
                       stored_path(plan.folder, STORED_USER_FILES[i])});
    else
      steps.push_back(
          {JournalStep::Kind::remove, JournalStep::Phase::first, names.bak[i], std::string()});
  }
  return steps;
}

std::vector<JournalVersion> store_versions(const StorePlan& plan, const BbsNames& names) {
  std::vector<JournalVersion> versions;
  if (!plan.store) return versions;
  for (std::size_t i = 0; i < 3; ++i)
    if (plan.backup.present[i])
      versions.push_back({i, false, names.bak[i], stored_path(plan.folder, STORED_USER_FILES[i]),
                          plan.backup.digests[i]});
  return versions;
}

void abandon_store(Platform& platform, const StorePlan& plan) {
  std::string ignored;
  if (!plan.folder.empty()) {
    for (const char* name : STORED_REPORTS)
      (void)platform.remove(stored_path(plan.folder, name), &ignored);
    (void)platform.remove(stored_path(plan.folder, VERSION_RECORD_DRAFT), &ignored);
    (void)platform.remove_directory(stored_path(plan.folder), &ignored);
  }
  // A store made for this command alone goes with it: a command that stops
  // leaves the directory as it found it.
  if (plan.made_store) (void)platform.remove_directory(STORE_DIRECTORY, &ignored);
}

bool finish_store(Platform& platform, const StorePlan& plan) {
  Console& console = platform.console();
  for (const std::string& name : plan.backup.not_files)
    console.write_err("\nWarning: " + name +
                      " was no file (a link, a FIFO or a device); it was removed as a name, and "
                      "what it led to is untouched.\n");
  bool ok = true;
  for (const std::string& folder : plan.surplus.remove)
    ok = remove_stored_version(platform, folder) && ok;
  if (!plan.surplus.note.empty()) console.write_err(plan.surplus.note + "\n");
  return ok;
}

void StoreMoves::add_to(SwapJournal& journal) const {
  const std::vector<JournalVersion> versions = store_versions(plan_, names_);
  const std::vector<JournalStep> steps = store_first_steps(plan_, names_);
  journal.versions.insert(journal.versions.end(), versions.begin(), versions.end());
  journal.steps.insert(journal.steps.end(), steps.begin(), steps.end());
}
