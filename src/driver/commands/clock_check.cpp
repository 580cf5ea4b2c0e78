// The host's clock against the last one MAINT.UND recorded.
#include "driver/commands/clock_check.h"

#include <memory>

#include "driver/swap/undo_record_file.h"

namespace {

// "2026-12-20T04:30:00" as "2026-12-20 04:30:00".
std::string shown_time(std::string text) {
  if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
  return text;
}

}  // namespace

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
  const std::string now = undo_time_text(platform.read_host_clock());
  // Both are "YYYY-MM-DDTHH:MM:SS": their order is the order of the text.
  if (!(now < record->host_clock)) return std::string();
  const std::string text = "\nThe host's clock says " + shown_time(now) + ", earlier than " +
                           shown_time(record->host_clock) + " when the last " + record->made_by +
                           " was recorded in " + names.undo_record +
                           ": the clock went back (a dead clock battery, a virtual machine or a "
                           "container without time sync?), and a run would count every last "
                           "call from a wrong date.";
  if (force) return text + " Going on, as --force asks.\n";
  *stops = true;
  return text + " Set the host's clock right and run again, or run with --force if it is "
                "right now.";
}
