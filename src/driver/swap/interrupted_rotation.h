// Signs that an earlier run was stopped in the middle of its file swap (a
// power failure, a killed process): a MAINT.TMP left behind, a .BBS file
// missing while its .BAK file and MAINT.TMP exist, or companion files that
// no longer hold one record per user. The run tells the sysop before it
// touches anything, while every version is still where the cut left it:
// which file holds which version, and what to rename to go back or to
// finish the swap. It repairs nothing itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

struct InterruptedRotation {
  /// The report for the sysop, lines beginning with a line feed; empty when
  /// the files show no sign of a swap cut short.
  std::string report;
  /// The swap was cut in the middle: some of the three BBS files were
  /// swapped and others not, or one is half-way through its three renames.
  /// A run must not go on from here: emptying the .BAK files would lose the
  /// versions that put the files back in step. (A MAINT.TMP alone does
  /// not count: the run then stops at it without changing anything.)
  bool must_stop = false;
  /// The renames the report tells, in their order: back to the files as
  /// they were before the cut run, or on to the end of its swap. Empty when
  /// no swap was cut in the middle.
  std::vector<std::pair<std::string, std::string>> go_back;
  std::vector<std::pair<std::string, std::string>> finish;
};

/// Looks at the names and sizes of the BBS's files only, as `names` spells
/// them; changes nothing.
InterruptedRotation find_interrupted_rotation(Platform& platform,
                                              const BbsNames& names = canonical_bbs_names());
