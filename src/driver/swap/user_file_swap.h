// The names of renames put on the disk: what the repair of a swap cut by the
// release before, which kept no journal, syncs after its renames.
#pragma once

#include <string>
#include <vector>

#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

/// Puts the names of the swap (and of the reports) in `directories` on the
/// disk, so that they survive a power failure. Tells the sysop and returns
/// false when one cannot be synced.
bool sync_names(Platform& platform, const std::vector<std::string>& directories);
