// The host's clock against the last one MAINT.UND recorded.
#include "driver/commands/clock_check.h"

#include <memory>
#include <optional>

#include "bbsdata/utc_clock.h"
#include "driver/swap/undo_record_file.h"

namespace {

// "2026-12-20 04:30:00", the host's local time.
std::string shown_time(const LocalTime& t) {
  std::string text = undo_time_text(t);
  text[10] = ' ';
  return text;
}

bool same_fields(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// The first instant the host's zone shows as `local`: of the two of an hour
// it repeats, the earlier, so that a record made in its first passing
// stops no command made in its second. Zones lie within a day of UTC, on
// quarter hours.
std::optional<std::int64_t> first_instant_of(Platform& platform, const LocalTime& local) {
  const std::int64_t as_utc = utc_seconds_of(local);
  for (std::int64_t offset = 26 * 3600; offset >= -26 * 3600; offset -= 900)
    if (same_fields(platform.local_time_at(as_utc - offset), local)) return as_utc - offset;
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> recorded_instant(Platform& platform, const UndoRecord& record) {
  std::string_view text = record.host_clock;
  const bool utc = host_clock_is_utc(record);
  if (utc) text.remove_suffix(1);
  const std::optional<LocalTime> fields = parse_clock_fields(text);
  if (!fields) return std::nullopt;
  return utc ? utc_seconds_of(*fields) : first_instant_of(platform, *fields);
}

std::string clock_went_back(Platform& platform, const BbsNames& names, bool force, bool* stops) {
  *stops = false;
  // No record, or one of an older release, has no clock to compare with;
  // one that is there but cannot be read stops the command as any other
  // read failure before the first change does.
  if (platform.entry_kind(names.undo_record) != EntryKind::file) return std::string();
  std::string error;
  std::unique_ptr<File> file = platform.open_read(names.undo_record, &error);
  std::string bytes(UNDO_RECORD_MAX_SIZE + 1, '\0');
  std::size_t got = 0;
  if (file && !file->read(bytes.data(), bytes.size(), &got)) {
    error = file->error();
    file.reset();
  }
  if (!file) {
    *stops = !force;
    return "\nUnable to read " + names.undo_record + " (" + error +
           "), which tells when the last command was made: the check that the host's clock "
           "did not go back needs it." +
           (force ? " Going on, as --force asks.\n" : "");
  }
  (void)file->close();
  bytes.resize(got);
  std::string reason;
  const auto record = parse_undo_record(bytes, &reason);
  // A damaged record is refused, never read for a clock: the check is not
  // made, and the sysop hears why (the command's own record replaces it).
  if (!record)
    return "\nWarning: " + names.undo_record + " is no record this release can trust (" +
           reason + "): it is refused as damaged, and the check that the host's clock did not "
           "go back is not made.\n";
  if (record->host_clock.empty()) return std::string();
  const std::optional<std::int64_t> then = recorded_instant(platform, *record);
  const std::int64_t now = platform.read_host_clock_utc();
  if (!then || now >= *then) return std::string();
  const std::string text = "\nThe host's clock says " +
                           shown_time(platform.local_time_at(now)) + ", earlier than " +
                           shown_time(platform.local_time_at(*then)) + " when the last " +
                           record->made_by +
                           " was recorded in " + names.undo_record +
                           ": the clock went back (a dead clock battery, a virtual machine or a "
                           "container without time sync?), and a run would count every last "
                           "call from a wrong date.";
  if (force) return text + " Going on, as --force asks.\n";
  *stops = true;
  return text + " Set the host's clock right and run again, or run with --force if it is "
                "right now.";
}
