// Following the sizes through a repair's renames: afterwards the three files
// must hold whole records and as many users each.
#include "driver/swap/swap_repair.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbsdata/bbs_files.h"

// Each name's size as the renames move it; then the three files, whole
// records and as many users in each.
bool leaves_files_in_step(Platform& platform, const BbsNames& names, const Renames& renames) {
  std::map<std::string, std::optional<std::uint64_t>> sizes;
  auto size_of = [&](const std::string& name) -> std::optional<std::uint64_t>& {
    auto it = sizes.find(name);
    if (it == sizes.end()) it = sizes.emplace(name, platform.file_size(name)).first;
    return it->second;
  };
  for (const auto& [from, to] : renames) {
    std::optional<std::uint64_t> moved = size_of(from);
    if (!moved || size_of(to)) return false;
    size_of(to) = moved;
    size_of(from).reset();
  }
  std::optional<std::uint64_t> users;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<std::uint64_t> size = size_of(names.bbs[i]);
    if (!size || *size % USER_FILES[i].record_size != 0) return false;
    const std::uint64_t records = *size / USER_FILES[i].record_size;
    if (users && records != *users) return false;
    users = records;
  }
  return true;
}
