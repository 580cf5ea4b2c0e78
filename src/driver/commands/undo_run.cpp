// The undo (--undo): reads MAINT.UND, checks the six files against it, swaps
// each pair back and writes the record of the undo.
#include "driver/commands/undo_run.h"

#include <memory>

#include "bbsdata/utc_clock.h"
#include "bbsdata/bbs_files.h"
#include "driver/commands/digesting_file.h"
#include "driver/bbs_directory/dos_names.h"
#include "driver/command_line/exit_status.h"
#include "driver/commands/run_messages.h"
#include "driver/commands/run_start.h"
#include "driver/swap/undo_record_file.h"
#include "driver/swap/replacement.h"
#include "reports/count_text.h"

namespace {

const char* const NOTHING_CHANGED = " Nothing was changed.\n";

// Reads the whole of `name`, giving its digest in `kind`, the hash its
// record was made with; nothing (and the report written) when it cannot be
// read.
std::optional<FileDigest> digest_of(Platform& platform, const std::string& name,
                                    ChecksumKind kind) {
  std::string error;
  std::unique_ptr<File> file = platform.open_read(name, &error);
  if (!file) {
    platform.console().write_err(open_failure_text(name, error));
    return std::nullopt;
  }
  DigestingFile digesting(*file, kind);
  if (!digesting.read_to_end()) {
    platform.console().write_err("\nUnable to read " + name + ": " + file->error() + "\n");
    return std::nullopt;
  }
  (void)file->close();
  return digesting.digest();
}


std::string records_text(const FileDigest& digest, std::size_t record_size) {
  return grouped(digest.size / record_size) + " records" +
         (digest.size % record_size ? " and a partial one" : "");
}

// How a file that changed since the swap changed, as far as its size tells:
// records added or removed, or, at the same size, rewritten in place (a
// caller's record updated at login).
std::string what_changed(const FileDigest& then, const FileDigest& now, std::size_t record_size) {
  const std::uint64_t before = then.size / record_size, after = now.size / record_size;
  auto records = [](std::uint64_t n) { return grouped(n) + (n == 1 ? " record" : " records"); };
  if (after > before) return ": " + records(after - before) + " added";
  if (after < before) return ": " + records(before - after) + " removed";
  if (then.size != now.size) return ": its partial record changed";
  return ": records rewritten in place";
}

// The state of the six files against the record of the last swap.
struct Check {
  FileDigest bbs[3];
  FileDigest bak[3];
  std::string stop;     // why the undo may not go ahead
  std::string changed;  // the BBS's files that changed since, for --force
};

Check check_against(Platform& platform, const BbsNames& names, const UndoRecord& record) {
  Check check;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!same_dos_name(record.bbs[i].name, names.bbs[i]) ||
        !same_dos_name(record.bak[i].name, names.bak[i])) {
      check.stop += "\n" + names.undo_record + " names " + record.bbs[i].name + " and " +
                    record.bak[i].name + ", not the files of this directory.";
      continue;
    }
    const std::optional<FileDigest> bak = digest_of(platform, names.bak[i], record.bak[i].digest.kind);
    const std::optional<FileDigest> bbs = digest_of(platform, names.bbs[i], record.bbs[i].digest.kind);
    if (!bak || !bbs) {
      check.stop += "\nThe files to undo cannot all be read.";
      return check;
    }
    check.bak[i] = *bak;
    check.bbs[i] = *bbs;
    const std::size_t size = USER_FILES[i].record_size;
    if (!(*bak == record.bak[i].digest))
      check.stop += "\n" + names.bak[i] + " is not the backup the last swap left: it holds " +
                    records_text(*bak, size) + " where that swap left " +
                    records_text(record.bak[i].digest, size) +
                    (bak->size == record.bak[i].digest.size ? ", with other bytes" : "") +
                    ". It is no whole earlier version of " + names.bbs[i] +
                    ", and swapping it in would lose users.";
    if (!(*bbs == record.bbs[i].digest))
      check.changed += "\n" + names.bbs[i] + " changed since the last swap: " +
                       records_text(record.bbs[i].digest, size) + " then, " +
                       records_text(*bbs, size) + " now" +
                       what_changed(record.bbs[i].digest, *bbs, size) + ".";
  }
  return check;
}

// The checks of the six files against the record, and why the undo may not
// go ahead; empty when it may.
std::string undo_refusal(const Check& check, bool force) {
  if (!check.stop.empty()) return check.stop + NOTHING_CHANGED;
  if (check.changed.empty() || force) return std::string();
  return check.changed +
         "\nUndoing would lose those changes (callers who logged in or signed up since). Run "
         "with --undo --force to undo all the same." +
         NOTHING_CHANGED;
}

// The record of the undo: the backups become the BBS's files again.
UndoRecord undo_record_of(Platform& platform, const BbsNames& names, const Check& check) {
  UndoRecord undone;
  undone.made_by = "undo";
  undone.when = undo_time_text(platform.read_clock());
  undone.host_clock = utc_clock_text(platform.read_host_clock_utc());
  for (std::size_t i = 0; i < 3; ++i) {
    undone.bbs[i] = UndoEntry{names.bbs[i], check.bak[i]};
    undone.bak[i] = UndoEntry{names.bak[i], check.bbs[i]};
  }
  return undone;
}

// What the sysop reads of an undo, done or previewed.
struct UndoWords {
  std::string dry_run;
  std::string done;
};

UndoWords undo_words(Platform& platform, const BbsNames& names, const UndoRecord& record,
                     const Check& check) {
  const std::string back = grouped(check.bak[USERS].size / USER_RECORD_SIZE);
  const std::string now = grouped(check.bbs[USERS].size / USER_RECORD_SIZE);
  // The reports are the run's, not part of the swap: undoing the run does
  // not take them back, and the sysop must not read them as the state of
  // the user base. A restore put its version's own reports in place (where
  // the store had them): undoing it leaves them, as undoing a run leaves
  // the run's.
  const bool undoes_a_run = record.made_by == "run";
  std::string reports = "talmer.asc and talmer.ans in the bulletin directory";
  if (platform.entry_kind(RATIO_LOG) == EntryKind::file) reports += std::string(" and ") + RATIO_LOG;
  UndoWords words;
  words.dry_run = "TALMERUNE undo, dry run: would put back " + back + " users; the last " +
                  (record.made_by + "'s ") + now + " become the backup." +
                  (undoes_a_run ? "\nThe reports of that run, " + reports +
                                      ", would stay as it wrote them."
                                : "") +
                  "\nNothing was changed.\n";
  words.done = "TALMERUNE undo: " + names.bbs[USERS] + ", " + names.bbs[LAST_READ] + " and " +
               names.bbs[COMBINED] + " hold " + back + " users again; the " + now +
               " of before are the .BAK files (--undo again puts them back).\n" +
               (undoes_a_run ? "The reports of the undone run, " + reports +
                                   ", stay as it wrote them: they tell of users it dropped and "
                                   "levels it changed that the BBS's files no longer show. The "
                                   "next run writes them anew.\n"
                             : "");
  return words;
}

}  // namespace

int run_undo(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  BbsNames names;
  if (!check_directory(platform, line, &names, !line.dry_run, Checked::names))
    return finish_with(console, EXIT_FAILED);

  std::string why;
  const std::optional<UndoRecord> record = read_undo_record(platform, names, &why);
  if (!record)
    return finish_with(console, EXIT_FAILED, "\nNothing to undo: " + why + "." + NOTHING_CHANGED);
  const Check check = check_against(platform, names, *record);
  if (const std::string refusal = undo_refusal(check, line.force); !refusal.empty())
    return finish_with(console, EXIT_FAILED, refusal);
  const UndoWords words = undo_words(platform, names, *record, check);
  if (line.dry_run) {
    console.write_out(words.dry_run);
    return finish_with(console, EXIT_DONE);
  }
  if (const auto failure = write_undo_draft(platform, names, undo_record_of(platform, names, check)))
    return finish_with(console, EXIT_FAILED, *failure + "." + NOTHING_CHANGED);

  // Each pair swapped through MAINT.TMP, then the record into place.
  Replacement replacement(names, "undo");
  for (std::size_t i = 0; i < 3; ++i) replacement.trade_with_backup(i, check.bbs[i], check.bak[i]);
  replacement.put_undo_record();
  replacement.tell_when_done(words.done);
  const int ended = finish_with(console, apply_replacement(platform, replacement, line.quiet).status);
  platform.release_stop_signals();
  return ended;
}
