// Finding the BBS's files in this directory whatever their case, and naming
// the files made beside them (.BAK, MAINT.TMP, MAINT.UND) to match.
#include "driver/bbs_directory/bbs_names.h"

#include <optional>
#include <vector>

#include "bbsdata/bbs_files.h"
#include "bbsdata/undo_record.h"
#include "driver/bbs_directory/dos_names.h"

namespace {

constexpr const char* UNDO_DRAFT = "MAINT.UN$";
constexpr const char* JOURNAL_DRAFT = "MAINT.JN$";

}  // namespace

BbsNames canonical_bbs_names() {
  BbsNames names;
  for (std::size_t i = 0; i < 3; ++i) {
    names.bbs[i] = USER_FILES[i].bbs;
    names.bak[i] = USER_FILES[i].bak;
    names.draft[i] = USER_FILES[i].draft;
  }
  names.config = CONFIG_FILE;
  names.temp = SWAP_TEMP;
  names.undo_record = UNDO_RECORD_NAME;
  names.undo_draft = UNDO_DRAFT;
  names.journal = JOURNAL_NAME;
  names.journal_draft = JOURNAL_DRAFT;
  return names;
}

NamesResult find_bbs_names(Platform& platform) {
  NamesResult result;
  BbsNames& names = result.names;
  names = canonical_bbs_names();
  const std::optional<std::vector<std::string>> entries = platform.list_directory(".");
  if (!entries) return result;

  // The entry that spells `canonical` whatever its case, if one does; two
  // such entries are a clash.
  auto lookup = [&](const char* canonical) {
    const NameLookup found = find_dos_name(*entries, canonical);
    if (!found.clashes.empty() && result.clash.empty())
      result.clash = clash_message(canonical, found.clashes);
    return found.found;
  };
  names.config = lookup(CONFIG_FILE).value_or(CONFIG_FILE);
  std::optional<std::string> bbs[3], bak[3];
  std::string model = names.config;
  for (std::size_t i = 0; i < 3; ++i) {
    bbs[i] = lookup(USER_FILES[i].bbs);
    bak[i] = lookup(USER_FILES[i].bak);
    if (bbs[i]) model = *bbs[i];
  }
  // A file that is missing (renamed away by a swap cut short) is spelled
  // as its pair is, or as the BBS's other files are.
  for (std::size_t i = 0; i < 3; ++i) {
    names.bbs[i] = bbs[i].value_or(follow_case(bak[i] ? *bak[i] : model, USER_FILES[i].bbs));
    names.bak[i] = bak[i].value_or(follow_case(names.bbs[i], USER_FILES[i].bak));
    names.draft[i] = lookup(USER_FILES[i].draft).value_or(follow_case(names.bbs[i], USER_FILES[i].draft));
  }
  auto beside_users = [&](const char* canonical) {
    return lookup(canonical).value_or(follow_case(names.bbs[USERS], canonical));
  };
  names.temp = beside_users(SWAP_TEMP);
  names.undo_record = beside_users(UNDO_RECORD_NAME);
  names.undo_draft = beside_users(UNDO_DRAFT);
  names.journal = beside_users(JOURNAL_NAME);
  names.journal_draft = beside_users(JOURNAL_DRAFT);
  return result;
}
