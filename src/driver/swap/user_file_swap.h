// The end of a completed run: each rewritten user file swapped in place of
// the BBS's file, all three or none, and the new names put on the disk.
#pragma once

#include <string>
#include <vector>

#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

/// Swaps USERS.BBS, LASTREAD.BBS and COMBINED.BBS with their .BAK files.
/// When any swap fails, every rename that went through is reversed, so the
/// BBS keeps its three files as they were, in step, and the rewritten ones
/// stay the .BAK files; the error stream says what happened, and what to
/// rename where a reversal failed too. A file that cannot be renamed now
/// (another program holds it) stops the swap before its first rename.
/// Returns whether all three swapped.
bool swap_user_files(Platform& platform, const BbsNames& names);

/// Puts the names of the swap (and of the reports) in `directories` on the
/// disk, so that they survive a power failure. Tells the sysop and returns
/// false when one cannot be synced.
bool sync_names(Platform& platform, const std::vector<std::string>& directories);
