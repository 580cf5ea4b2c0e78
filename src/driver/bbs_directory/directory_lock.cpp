// Taking the directory's lock, then finding the BBS's names under it; what
// each command checks next is its own.
#include "driver/bbs_directory/directory_lock.h"

#include <string>

namespace {

// Another run in the same directory would empty the .BAK files this one is
// writing, and two swaps would cancel out or mix the files: one at a time.
bool take_lock(Platform& platform) {
  std::string error;
  if (platform.lock_directory(".", &error)) return true;
  platform.console().write_err("\nUnable to lock the BBS directory for this run: " + error +
                               ".\nNothing was changed; run again once the other run has "
                               "ended.\n");
  return false;
}

}  // namespace

bool lock_and_find_names(Platform& platform, BbsNames* names) {
  if (!take_lock(platform)) return false;
  const NamesResult found = find_bbs_names(platform);
  if (!found.clash.empty()) {
    platform.console().write_err(found.clash);
    return false;
  }
  *names = found.names;
  // What this command makes in the BBS's directories goes to the BBS's
  // account, so that a run by root leaves nothing a run by that account
  // cannot replace: USERS.BBS's owner, or the directory's when it is gone.
  std::optional<FileInfo> owner = platform.entry_owner(names->bbs[0]);
  if (!owner || !owner->regular) owner = platform.entry_owner(".");
  if (owner) platform.give_new_entries_to(*owner);
  return true;
}
