// The listing of --backups.
#include "driver/commands/backups_list.h"

#include <algorithm>

#include "bbsdata/bbs_files.h"
#include "driver/bbs_directory/directory_lock.h"
#include "driver/command_line/exit_status.h"
#include "driver/commands/clock_check.h"
#include "driver/commands/run_messages.h"
#include "driver/store/version_store.h"
#include "driver/swap/undo_record_file.h"
#include "reports/count_text.h"

namespace {

// "2026-12-20T04:30:00" as "2026-12-20 04:30".
std::string shown_time(const std::string& text) {
  // Sixteen characters reach through the minutes. The size is tested first so that text[10]
  // exists; text of another shape is shown unchanged.
  if (text.size() < 16 || text[10] != 'T') return text;
  return text.substr(0, 10) + " " + text.substr(11, 5);
}

// Text longer than its column is never cut; it pushes the columns after it to the right instead.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string right(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// One line of the listing, its columns two blanks apart at the least
// whatever they hold: the set-aside column as wide as its widest entry
// (`by_width`, "restore of 2027-01-01 02:05" the longest a record gives).
std::string line_of(const std::string& name, const std::string& when, std::uint64_t users,
                    const std::string& by, const std::string& files, std::size_t by_width) {
  return padded(name, 13) + padded(when, 17) + right(grouped(users), 9) + "  " +
         padded(by, by_width + 2) + files + "\n";
}

// Without a known command the time is left out as well; otherwise the result reads like "run of
// 2026-12-20 04:30".
std::string set_aside_text(const std::string& by, const std::string& when) {
  if (by == "unknown" || by.empty()) return "not known";
  return by + " of " + shown_time(when);
}

// The record's host clock as the host's local time; the command's own date
// in a record too old to have the host's.
std::string host_time_text(Platform& platform, const UndoRecord& record) {
  if (record.host_clock.empty()) return record.when;
  const std::optional<std::int64_t> instant = recorded_instant(platform, record);
  return instant ? undo_time_text(platform.local_time_at(*instant)) : record.host_clock;
}

}  // namespace

int run_backups(Platform& platform, const CommandLine&) {
  Console& console = platform.console();
  BbsNames names;
  if (!lock_and_find_names(platform, &names)) return finish_with(console, EXIT_FAILED);
  std::string why;
  const auto listing = list_store(platform, &why);
  if (!listing) return finish_with(console, EXIT_FAILED, "\n" + why + "\n");

  // The .BAK files, as the last swap left them or not.
  const auto record = read_undo_record(platform, names, &why);
  std::size_t by_width = 25;  // "run of 2027-01-01 04:30" and more
  if (record) by_width = std::max(by_width, set_aside_text(record->made_by, record->when).size());
  for (const StoredVersion& version : listing->versions)
    by_width = std::max(by_width, set_aside_text(version.record->set_aside_by,
                                                 version.record->set_aside_when).size());
  std::string text =
      "TALMERUNE backups, newest first: --restore NAME puts one back (BAK: as --undo).\n" +
      padded("Name", 13) + padded("Stored", 17) + right("Users", 9) + "  " +
      padded("Set aside by", by_width + 2) + "Files\n";
  std::string error;
  const auto backup = read_backup_version(platform, names, record, &error);
  if (backup && backup->any()) {
    std::string files;
    switch (backup->state) {
      case VersionRecord::State::recorded: files = "match " + names.undo_record; break;
      case VersionRecord::State::unrecorded:
        files = "in step, not the ones " + names.undo_record + " names";
        break;
      case VersionRecord::State::out_of_step: files = "NOT in step: no whole version"; break;
    }
    // When it became the backup, by the host's clock where the record has it.
    const std::string when =
        !record ? "not known" : shown_time(host_time_text(platform, *record));
    text += line_of(BAK_VERSION_NAME, when,
                    backup->digests[USERS].size / USER_RECORD_SIZE,
                    record ? set_aside_text(record->made_by, record->when) : "not known", files,
                    by_width);
  } else if (!backup) {
    text += padded(BAK_VERSION_NAME, 13) + error + "\n";
  }
  for (const StoredVersion& version : listing->versions) {
    const VersionRecord& r = *version.record;
    const VersionCheck check = check_version(platform, version);
    std::string files = check.matches ? "match their record" : "DO NOT match their record";
    if (r.state == VersionRecord::State::out_of_step)
      files += "; were not in step";
    else if (r.state == VersionRecord::State::unrecorded) files += "; no record vouched for them";
    text += line_of(version.folder, shown_time(r.stored), r.users,
                    set_aside_text(r.set_aside_by, r.set_aside_when), files, by_width);
  }
  for (const StoredVersion& version : listing->damaged)
    text += padded(version.folder, 13) + "cannot be put back: " + version.problem + "\n";
  if (listing->versions.empty() && listing->damaged.empty())
    text += std::string("(") + STORE_DIRECTORY + " holds no earlier version yet.)\n";
  console.write_out(text);
  return console.flush() ? finish_with(console, EXIT_DONE) : EXIT_FAILED;
}
