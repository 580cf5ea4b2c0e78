/*
 * Works out how the BBS's files are spelled in the current directory, whose host may tell upper
 * from lower case. It starts from the canonical names, then replaces them from a single directory
 * listing: with the entry found, or else with a spelling modelled on a related file. A clash
 * between entries is handed back beside the names.
 */
#include "driver/bbs_names.h"

#include <optional>
#include <vector>

#include "bbsdata/bbs_files.h"
#include "bbsdata/undo_record.h"
#include "driver/dos_names.h"

namespace {

constexpr const char* UNDO_DRAFT = "MAINT.UN$";

}  // namespace

BbsNames canonical_bbs_names() {
  BbsNames names;
  for (std::size_t i = 0; i < 3; ++i) {
    names.bbs[i] = USER_FILES[i].bbs;
    names.bak[i] = USER_FILES[i].bak;
  }
  names.config = CONFIG_FILE;
  names.temp = SWAP_TEMP;
  names.undo_record = UNDO_RECORD_NAME;
  names.undo_draft = UNDO_DRAFT;
  return names;
}

NamesResult find_bbs_names(Platform& platform) {
  NamesResult result;
  BbsNames& names = result.names;
  names = canonical_bbs_names();
  // Without a listing the canonical names stand and no clash is reported.
  const std::optional<std::vector<std::string>> entries = platform.list_directory(".");
  if (!entries) return result;

  // The name found for `canonical`, or `otherwise` when it is not there.
  auto find = [&](const std::string& canonical, const std::string& otherwise) {
    const NameLookup lookup = find_dos_name(*entries, canonical);
    // The first clash is kept, so the order of the find calls decides which one is told.
    if (!lookup.clashes.empty() && result.clash.empty())
      result.clash = clash_message(canonical, lookup.clashes);
    return lookup.found.value_or(otherwise);
  };
  // A file that is missing (renamed away by a swap cut short) is spelled
  // as its pair is, or as the BBS's other files are.
  names.config = find(CONFIG_FILE, CONFIG_FILE);
  std::optional<std::string> bbs[3], bak[3];
  std::string model = names.config;
  // These lookups run before any pair is settled: model ends as the last bbs entry found, or the
  // config name if there is none, so even a first pair wholly missing can follow the third.
  // Clashes are noted by the find calls further down.
  for (std::size_t i = 0; i < 3; ++i) {
    bbs[i] = find_dos_name(*entries, USER_FILES[i].bbs).found;
    bak[i] = find_dos_name(*entries, USER_FILES[i].bak).found;
    if (bbs[i]) model = *bbs[i];
  }
  for (std::size_t i = 0; i < 3; ++i) {
    names.bbs[i] = find(USER_FILES[i].bbs,
                        follow_case(bak[i] ? *bak[i] : model, USER_FILES[i].bbs));
    names.bak[i] = find(USER_FILES[i].bak, follow_case(names.bbs[i], USER_FILES[i].bak));
  }
  names.temp = find(SWAP_TEMP, follow_case(names.bbs[0], SWAP_TEMP));
  names.undo_record = find(UNDO_RECORD_NAME, follow_case(names.bbs[0], UNDO_RECORD_NAME));
  names.undo_draft = find(UNDO_DRAFT, follow_case(names.bbs[0], UNDO_DRAFT));
  return result;
}
