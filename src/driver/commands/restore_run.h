// --restore NAME: puts a version of MAINT.OLD back as the BBS's files, by
// the machinery of a run: the lock and every check first, the version's
// files copied to drafts and synced, then one journaled swap, so that the
// current files become the .BAK files (--undo takes the restore back) and
// the .BAK version goes into the store as before any run. A version whose
// files no longer match their record is refused unless --force. With
// --dry-run it only says what it would put back and what changed since.
#pragma once

#include "driver/command_line/command_line.h"
#include "platform/platform.h"

/// Returns EXIT_DONE, EXIT_FAILED when it stopped before any rename, or
/// EXIT_NOT_ROTATED when the swap failed or could not be synced.
int run_restore(Platform& platform, const CommandLine& line);
