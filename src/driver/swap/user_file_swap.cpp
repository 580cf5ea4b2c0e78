// The directories' names synced to the disk after the renames that heal a
// swap cut by the release before.
#include "driver/swap/user_file_swap.h"

#include <string>

#include "bbsdata/bbs_files.h"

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
