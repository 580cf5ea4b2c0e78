// The repair words, --go-back and --finish-swap: the command that puts the
// BBS's files in step again after a swap cut short, by the renames the
// start's report tells the sysop, with the safety of a run: the lock,
// renames that never replace a file, the directory synced after them.
#pragma once

#include "driver/command_line/command_line.h"
#include "platform/platform.h"

/// Makes the renames `line` asks for (--go-back or --finish-swap), or with
/// --dry-run only shows them. Returns EXIT_DONE when the files are in step
/// again, or were already (no swap is cut short: nothing to heal);
/// EXIT_FAILED when the renames would not heal the files or another run is
/// at work (nothing is changed); EXIT_NOT_ROTATED when a rename failed part
/// way (the error stream says where each file is).
/// Under --quiet only the errors are written.
int run_swap_repair(Platform& platform, const CommandLine& line);
