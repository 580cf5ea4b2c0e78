// The three pairs swapped all or none (a failed pair puts the others back),
// and the directories' names synced to the disk.
#include "driver/swap/user_file_swap.h"

#include <string>

#include "bbsdata/bbs_files.h"
#include "driver/swap/file_rotation.h"

namespace {

// A swap made for some files and not for others would have the BBS pair
// users with other users' records: what went through is reversed, the last
// pair first. Returns whether every pair is now as it was.
bool put_back(Platform& platform, const BbsNames& names, const RotationResult (&results)[3]) {
  Console& console = platform.console();
  UndoResult undo[3];
  bool whole = true, undid = false;
  for (int i = 2; i >= 0; --i) {
    undo[i] = undo_rotation(platform, names.bbs[i], names.bak[i], results[i], names.temp);
    whole = whole && undo[i].complete();
    undid = undid || undo[i].any();
  }
  for (int i = 0; i < 3; ++i)
    if (!results[i].complete() || !undo[i].complete())
      console.write_err(describe_failed_rotation(names.bbs[i], names.bak[i], results[i], undo[i],
                                                 names.temp) +
                        "\n");
  if (!whole)
    console.write_err("\nUSERS.BBS, LASTREAD.BBS and COMBINED.BBS are out of step: rename "
                      "them as told above before the BBS takes callers again.\n");
  else if (undid)
    console.write_err("\nThe swaps that went through are undone: the BBS's files are as "
                      "they were, and the rewritten ones are still the .BAK files.\n");
  return whole;
}

// Where another program can hold a file open so that it cannot be renamed
// (Windows: the BBS in its emulator, a virus scanner), a held file would
// stop the swap after some of its renames. Every name the swap renames is
// seen to be free first; a held one stops the swap before it begins.
bool all_renamable(Platform& platform, const BbsNames& names) {
  for (int i = 0; i < 3; ++i) {
    for (const std::string* name : {&names.bbs[i], &names.bak[i]}) {
      std::string error;
      if (platform.can_rename(*name, &error)) continue;
      platform.console().write_err(
          "\nUnable to swap the user files: " + *name + " cannot be renamed now (" + error +
          "); another program may have it open.\nNothing is renamed: every file keeps its name. "
          "Close the program that holds it, then run again.\n");
      return false;
    }
  }
  return true;
}

}  // namespace

bool swap_user_files(Platform& platform, const BbsNames& names) {
  if (!all_renamable(platform, names)) return false;
  RotationResult results[3];
  bool all_rotated = true;
  for (int i = 0; i < 3; ++i) {
    results[i] = rotate_file(platform, names.bbs[i], names.bak[i], names.temp);
    all_rotated = all_rotated && results[i].complete();
  }
  if (!all_rotated) put_back(platform, names, results);
  return all_rotated;
}

bool sync_names(Platform& platform, const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    std::string error;
    if (platform.sync_directory(directory, &error)) continue;
    platform.console().write_err(
        "\nUnable to write the renamed files' names in " + directory + " to the disk: " + error +
        "\nThe swap is made but may not survive a power failure; run sync.\n");
    return false;
  }
  return true;
}
