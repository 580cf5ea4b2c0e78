// Putting the rewritten user files in place of the BBS's files. Each X.BAK
// holds the run's rewritten records; three renames through MAINT.TMP swap it
// with X.BBS, so the BBS's previous file becomes the backup. No data is
// copied, only names change, and no rename ever replaces a file.
//
// Where the two versions stand after each rename of a rotation that goes
// through (previous: the BBS's file; rewritten: the run's):
//
//   after      X.BBS       X.BAK       MAINT.TMP
//   start      previous    rewritten   -
//   rename 1   -           rewritten   previous
//   rename 2   rewritten   -           previous
//   rename 3   rewritten   previous    -
//
// A failed rename is not retried; the next rename is made all the same, so a
// MAINT.TMP left behind makes every later rotation fail at its first rename
// and change nothing. Putting a pair back after a failure is undo_rotation's
// job, which the run asks of it when any pair failed.
#pragma once

#include <string>

#include "platform/platform.h"

constexpr const char* ROTATION_TEMP_NAME = "MAINT.TMP";

struct RotationResult {
  bool renamed[3] = {false, false, false};
  std::string errors[3];

  bool complete() const { return renamed[0] && renamed[1] && renamed[2]; }
};

/// Makes the three renames X.BBS to MAINT.TMP, X.BAK to X.BBS, MAINT.TMP to
/// X.BAK, each whatever the one before did. Reports nothing.
RotationResult rotate_file(Platform& platform, const std::string& bbs_name,
                           const std::string& bak_name,
                           const std::string& temp_name = ROTATION_TEMP_NAME);

/// What putting a pair back did: which of the rotation's renames it
/// reversed, and the reversal that failed, if one did.
struct UndoResult {
  bool undone[3] = {false, false, false};
  std::string error;  // "rename X.BAK to MAINT.TMP failed (...)", or empty

  bool complete() const { return error.empty(); }
  bool any() const { return undone[0] || undone[1] || undone[2]; }
};

/// Puts the pair back as it was before the rotation that gave `done`:
/// reverses each of its renames that went through, the last first, and
/// stops at the first reversal that fails.
UndoResult undo_rotation(Platform& platform, const std::string& bbs_name,
                         const std::string& bak_name, const RotationResult& done,
                         const std::string& temp_name = ROTATION_TEMP_NAME);

/// For a rotation that did not go through, or whose undoing did not: which
/// renames failed and why, and where each version of the file is now, with
/// what to rename to put things right. Lines begin with a line feed.
std::string describe_failed_rotation(const std::string& bbs_name, const std::string& bak_name,
                                     const RotationResult& result,
                                     const UndoResult& undo = UndoResult{},
                                     const std::string& temp_name = ROTATION_TEMP_NAME);
