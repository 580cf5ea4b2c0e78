// The end of a completed run: each rewritten user file swapped in place of
// the BBS's file, all three or none, and the new names put on the disk.
#pragma once

#include "platform/platform.h"

/// Swaps USERS.BBS, LASTREAD.BBS and COMBINED.BBS with their .BAK files.
/// When any swap fails, every rename that went through is reversed, so the
/// BBS keeps its three files as they were, in step, and the rewritten ones
/// stay the .BAK files; the error stream says what happened, and what to
/// rename where a reversal failed too. Returns EXIT_DONE, or
/// EXIT_NOT_ROTATED when a swap failed or the directory could not be synced.
int swap_user_files(Platform& platform);
