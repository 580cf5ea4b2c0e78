// Undo in one word: the .BAK files hold the BBS's files as they were before
// the last completed run, and swapping each pair back undoes that run (its
// output becomes the backup, so undoing again redoes it). The danger is a
// .BAK file that is no whole earlier version: a run that stopped or was
// killed mid-pass leaves partial .BAK files, whose record counts may even
// agree. So every completed swap leaves MAINT.UND, the sizes and checksums of
// the six files as they stand after it, and an undo goes ahead only when
// the backups match it exactly, and the BBS's files too (unless --force:
// callers may have logged in since, and undoing would lose that).
#pragma once

#include <optional>
#include <string>

#include "driver/command_line/command_line.h"
#include "platform/platform.h"

/// The undo for the command line `line` (with --undo): checks, then swaps
/// each pair back, or with --dry-run only says what it would do. Returns
/// EXIT_DONE, EXIT_FAILED when it stopped before any rename, or
/// EXIT_NOT_ROTATED when a swap failed or could not be synced.
int run_undo(Platform& platform, const CommandLine& line);
