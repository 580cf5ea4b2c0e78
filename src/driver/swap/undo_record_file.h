// MAINT.UND on the disk: the record a completed swap leaves of the six user
// files (their sizes and checksums), read by --undo before it swaps back and
// written by every command that swaps. The record's bytes are bbsdata's
// undo_record; what the checks make of it is the undo's own.
#pragma once

#include <optional>
#include <string>

#include "bbsdata/undo_record.h"
#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

/// Reads the directory's MAINT.UND. Nothing, with `why` saying what is
/// wrong ("MAINT.UND cannot be opened (...)"), when there is no readable
/// record of a swap.
std::optional<UndoRecord> read_undo_record(Platform& platform, const BbsNames& names,
                                           std::string* why);

/// Writes `record` under MAINT.UND's draft name and syncs it, before the
/// swap it records; the swap's journal renames it into place. Gives the
/// failure text (beginning with a line feed) when it cannot; no draft is
/// then left.
std::optional<std::string> write_undo_draft(Platform& platform, const BbsNames& names,
                                            const UndoRecord& record);

/// "2026-12-20T04:30:00", as MAINT.UND gives the time of the swap.
std::string undo_time_text(const LocalTime& time);
