// The names a journal may hold, by their form, and its bulletin paths
// against the bulletin directory the command finds now.
#include "driver/swap/journal_paths.h"

#include <algorithm>
#include <string_view>

#include "bbsdata/bbs_files.h"
#include "bbsdata/version_record.h"
#include "driver/bbs_directory/dos_names.h"
#include "platform/shown_text.h"

namespace {

// The store's names (driver/store/version_store.h, which builds on this
// folder): its directory, and the name a version's record takes while the
// version is removed.
constexpr const char* STORE_DIRECTORY = "MAINT.OLD";
constexpr const char* VERSION_RECORD_GOING = "VERSION.DEL";

// Eight digits, a dot, three digits.
bool is_version_folder_name(std::string_view name) {
  if (name.size() != 12 || name[8] != '.') return false;
  for (std::size_t i = 0; i < 12; ++i)
    if (i != 8 && (name[i] < '0' || name[i] > '9')) return false;
  return true;
}

bool any_of_names(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view ours : names)
    if (same_dos_name(name, ours)) return true;
  return false;
}

// MAINT.TMP and MAINT.TM1 to MAINT.TM9: the names a file passes through.
bool is_pass_name(std::string_view name) {
  if (same_dos_name(name, SWAP_TEMP)) return true;
  return name.size() == 9 && same_dos_name(name.substr(0, 8), "MAINT.TM") && name[8] >= '1' &&
         name[8] <= '9';
}

bool is_user_file_name(std::string_view name) {
  for (const UserFile& file : USER_FILES)
    if (any_of_names(name, {file.bbs, file.bak, file.draft})) return true;
  return is_pass_name(name);
}

bool is_bulletin_name(std::string_view name) {
  return any_of_names(name, {ASC_BULLETIN, ANS_BULLETIN, ASC_BULLETIN_DRAFT, ANS_BULLETIN_DRAFT});
}

bool is_bbs_directory_name(std::string_view name) {
  return is_user_file_name(name) ||
         any_of_names(name, {"MAINT.UND", "MAINT.UN$", JOURNAL_NAME, "MAINT.JN$", RATIO_LOG,
                             RATIO_LOG_DRAFT});
}

bool is_store_file_name(std::string_view name, bool version) {
  for (const char* ours : STORED_USER_FILES)
    if (same_dos_name(name, ours)) return true;
  if (version) return false;
  for (const char* ours : STORED_REPORTS)
    if (same_dos_name(name, ours)) return true;
  return any_of_names(name, {VERSION_RECORD_NAME, VERSION_RECORD_DRAFT, VERSION_RECORD_GOING});
}

// "MAINT.OLD/YYYYMMDD.NNN/NAME", exactly three parts.
bool is_store_path(const std::string& path, bool version) {
  const std::size_t first = path.find('/');
  if (first == std::string::npos) return false;
  const std::size_t second = path.find('/', first + 1);
  if (second == std::string::npos || path.find('/', second + 1) != std::string::npos)
    return false;
  return same_dos_name(std::string_view(path).substr(0, first), STORE_DIRECTORY) &&
         is_version_folder_name(std::string_view(path).substr(first + 1, second - first - 1)) &&
         is_store_file_name(std::string_view(path).substr(second + 1), version);
}

std::string shown(const std::string& path) {
  std::string text;
  append_shown(text, path, false);
  return text;
}

}  // namespace

JournalPlace journal_place(const std::string& path, bool version) {
  if (path.find('\0') != std::string::npos) return JournalPlace::refused;
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    if (version) return is_user_file_name(path) ? JournalPlace::bbs_directory : JournalPlace::refused;
    if (is_bbs_directory_name(path)) return JournalPlace::bbs_directory;
    return is_bulletin_name(path) ? JournalPlace::bulletin : JournalPlace::refused;
  }
  if (is_store_path(path, version)) return JournalPlace::store;
  if (version) return JournalPlace::refused;
  // Another directory holds nothing of this program's but the bulletins;
  // whether it is the bulletin directory is seen against the disk.
  return is_bulletin_name(std::string_view(path).substr(slash + 1)) ? JournalPlace::bulletin
                                                                    : JournalPlace::refused;
}

std::string journal_path_problem(const std::string& path, bool version) {
  if (journal_place(path, version) != JournalPlace::refused) return std::string();
  return shown(path) + (version ? " is no name a version of a user file is ever under"
                                : " is no name this program writes");
}

std::string bulletin_path_directory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool may_hold_a_version(const std::string& path) {
  const JournalPlace place = journal_place(path, false);
  return place == JournalPlace::bbs_directory || place == JournalPlace::store;
}

JournalConfinement confine_journal(Platform& platform, const std::vector<JournalPathLine>& paths,
                                   const BulletinPlace& bulletins) {
  JournalConfinement confinement;
  const std::string here = bulletins.directory.empty() ? std::string(".") : bulletins.directory;
  const auto bulletin_identity =
      bulletins.known ? platform.directory_identity(here) : std::optional<FileIdentity>();
  for (const JournalPathLine& entry : paths) {
    if (journal_place(entry.path, false) != JournalPlace::bulletin) continue;
    if (!bulletins.known) {
      if (std::find(confinement.unplaced.begin(), confinement.unplaced.end(), entry.path) ==
          confinement.unplaced.end())
        confinement.unplaced.push_back(entry.path);
      continue;
    }
    const std::string directory = bulletin_path_directory(entry.path);
    const auto identity = platform.directory_identity(directory.empty() ? "." : directory);
    if (identity && bulletin_identity && *identity == *bulletin_identity) continue;
    confinement.damage = "line " + std::to_string(entry.line) + ": " + shown(entry.path) +
                         " is outside the BBS directory and the bulletin directory (" +
                         shown(here) + ")";
    return confinement;
  }
  return confinement;
}

SwapJournal without_unplaced(const SwapJournal& journal,
                             const std::vector<std::string>& unplaced) {
  auto gone = [&](const std::string& path) {
    return std::find(unplaced.begin(), unplaced.end(), path) != unplaced.end();
  };
  SwapJournal kept = journal;
  std::erase_if(kept.steps, [&](const JournalStep& s) { return gone(s.from) || gone(s.to); });
  std::erase_if(kept.command_steps,
                [&](const JournalStep& s) { return gone(s.from) || gone(s.to); });
  std::erase_if(kept.names, gone);
  std::erase_if(kept.may_replace, gone);
  return kept;
}
