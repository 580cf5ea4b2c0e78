// The BBS directory taken for one command: its lock first (one command at a
// time per directory, held until the process ends), then the BBS's names
// found under it whatever their case. What each command then checks is its
// own.
#pragma once

#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

/// The directory's lock, then the BBS's names whatever their case: what
/// every command that changes the directory takes first. Reports what stops
/// it and gives false.
bool lock_and_find_names(Platform& platform, BbsNames* names);
