// MAINT.UND read from the directory, and written under MAINT.UN$, synced and
// renamed over it; the record's bytes are bbsdata/undo_record's.
#include "driver/swap/undo_record_file.h"

#include <cstdio>
#include <memory>

#include "platform/synced_file.h"

std::optional<UndoRecord> read_undo_record(Platform& platform, const BbsNames& names,
                                           std::string* why) {
  std::string error;
  std::unique_ptr<File> file = platform.open_read(names.undo_record, &error);
  if (!file) {
    *why = names.undo_record + " cannot be opened (" + error +
           "): there is no record of a completed swap to undo";
    return std::nullopt;
  }
  std::string bytes(UNDO_RECORD_MAX_SIZE + 1, '\0');
  std::size_t got = 0;
  if (!file->read(bytes.data(), bytes.size(), &got)) {
    *why = names.undo_record + " cannot be read (" + file->error() + ")";
    return std::nullopt;
  }
  bytes.resize(got);
  std::string reason;
  std::optional<UndoRecord> record = parse_undo_record(bytes, &reason);
  if (!record)
    *why = names.undo_record + " is damaged: it is not a record of a swap (" + reason + ")";
  return record;
}

std::string undo_time_text(const LocalTime& t) {
  // A four-digit year gives 19 characters and the closing zero, well within 32; snprintf would cut
  // a longer text.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::optional<std::string> write_undo_draft(Platform& platform, const BbsNames& names,
                                            const UndoRecord& record) {
  const std::string bytes = format_undo_record(record);
  std::string error;
  bool created = false;
  const bool ok = write_synced_file(platform, names.undo_draft, bytes, &error, &created);
  if (ok) return std::nullopt;
  std::string ignored;
  // Only a draft made by this call is removed, and a failure to remove it does not replace the
  // error reported.
  if (created) (void)platform.remove(names.undo_draft, &ignored);
  return "\nUnable to write " + names.undo_draft + ", the record for --undo: " + error;
}
