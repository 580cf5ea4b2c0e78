// The maintenance run: one pass over the BBS's user base, from the start
// screen to the swap of the rewritten files.
#pragma once

#include <string>
#include <vector>

#include "driver/command_line/exit_status.h"
#include "platform/platform.h"

/// Performs the run for the command line `words` (the program name first)
/// and returns the exit status.
int run_maintenance(Platform& platform, const std::vector<std::string>& words);
