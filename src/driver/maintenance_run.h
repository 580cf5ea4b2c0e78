// The maintenance run: one pass over the BBS's user base, from the start
// screen to the swap of the rewritten files.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

/// Exit statuses of a run.
constexpr int EXIT_DONE = 0;           // completed (or the usage screen)
constexpr int EXIT_FAILED = 1;         // stopped before any rename; .BBS files untouched
constexpr int EXIT_USAGE = 2;          // the command line was refused; nothing touched
constexpr int EXIT_NOT_ROTATED = 255;  // completed, but a swap of the files failed

/// Performs the run for the command line `words` (the program name first)
/// and returns the exit status.
int run_maintenance(Platform& platform, const std::vector<std::string>& words);
