// Signs that an earlier run was stopped in the middle of its file rotation:
// a MAINT.TMP left behind, a .BBS file missing while its .BAK file and
// MAINT.TMP exist, or companion files that no longer hold one record per
// user. The run reports them before it touches anything, so the sysop knows
// which file holds which version; it repairs nothing itself.
#pragma once

#include <string>

#include "platform/platform.h"

/// The report for the sysop, lines beginning with a line feed; empty when
/// the files show no such sign. Looks at file sizes only; changes nothing.
std::string interrupted_rotation_report(Platform& platform);
