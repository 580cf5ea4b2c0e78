// The store's directories checked for this account's right to change them.
#include "driver/store/store_access.h"

#include <vector>

#include "driver/store/version_store.h"

namespace {

std::string ids(const FileInfo& info) {
  return std::to_string(info.owner) + ":" + std::to_string(info.group);
}

// "MAINT.OLD/20261220.001 cannot be written (Permission denied): it belongs
// to user 0, group 0."
std::string refusal(Platform& platform, const std::string& directory, const std::string& error) {
  std::string text = "\n" + directory + " cannot be written (" + error + ")";
  if (const auto owner = platform.entry_owner(directory))
    text += ": it belongs to user " + std::to_string(owner->owner) + ", group " +
            std::to_string(owner->group);
  return text + ".";
}

}  // namespace

std::string store_checks(Platform& platform, const std::optional<FileInfo>& bbs_owner) {
  std::string why;
  const auto listing = list_store(platform, &why);
  if (!listing) return "\n" + why;
  if (!listing->exists) return std::string();
  std::vector<std::string> directories = {STORE_DIRECTORY};
  for (const StoredVersion& version : listing->versions)
    directories.push_back(std::string(STORE_DIRECTORY) + "/" + version.folder);
  std::string text;
  for (const std::string& directory : directories) {
    std::string error;
    if (!platform.directory_writable(directory, &error))
      text += refusal(platform, directory, error);
  }
  if (text.empty()) return text;
  text += "\nA run adds and removes versions there (a run by root made them?). ";
  if (bbs_owner)
    return text + "Give the store to the BBS's account, as root: chown -R " + ids(*bbs_owner) +
           " " + STORE_DIRECTORY + " (the owner of USERS.BBS), then run again.";
  return text + "Give the store to the account that runs this program (chown -R), then run "
                "again.";
}
