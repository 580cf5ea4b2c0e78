// Whether the renames that would heal a swap cut short (a power failure, a
// killed run) really put the BBS's files in step again: the sizes each name
// would hold after them, checked before the first is made. The renames
// themselves come from the analysis of the cut (interrupted_rotation); the
// repair words that make them are a command of their own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

/// Renames in the order they are made: (from, to).
using Renames = std::vector<std::pair<std::string, std::string>>;

/// True when making `renames` in order (none replacing a file) would leave
/// USERS.BBS, LASTREAD.BBS and COMBINED.BBS whole records and as many users
/// in each. Traces that only look like a swap cut short (a stray MAINT.TMP
/// beside a backup deleted by hand) fail this. Reads sizes only.
bool leaves_files_in_step(Platform& platform, const BbsNames& names, const Renames& renames);
