// Putting the BBS's files in step again after a swap that was cut short (a
// power failure, a killed run), by the program itself: the renames its
// report tells the sysop, back to the files as they were before the cut
// run (--go-back) or on to the end of its swap (--finish-swap), with the
// safety of a run: the lock, renames that never replace a file, the
// directory synced after them.
#pragma once

#include "driver/command_line.h"
#include "platform/platform.h"

/// Makes the renames `line` asks for (--go-back or --finish-swap), or with
/// --dry-run only shows them. Returns EXIT_DONE when the files are in step
/// again, EXIT_FAILED when there is no swap cut short or another run is at
/// work (nothing is changed), EXIT_NOT_ROTATED when a rename failed part
/// way (the error stream says where each file is).
int run_swap_repair(Platform& platform, const CommandLine& line);
