// The store of earlier versions on the disk: its folders listed and read,
// a version checked against its record, the surplus chosen, and versions
// moved in and removed.
#include "driver/store/version_store.h"

#include <algorithm>
#include <map>
#include <cstdio>
#include <memory>

#include "bbsdata/bbs_files.h"
#include "driver/bbs_directory/dos_names.h"
#include "driver/swap/undo_record_file.h"
#include "platform/host_paths.h"
#include "platform/shown_text.h"
#include "platform/synced_file.h"

namespace {

// Indexes text without a bounds check, so the caller must settle the length first, as
// is_version_folder_name does by testing size() == 12 before it calls here.
bool all_digits(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Every way out without a record sets *why, and the parser's own reason is put in brackets. On
// success *why is left alone, so list_store can pass &version.problem straight in and have it stay
// empty for a good version.
std::optional<VersionRecord> read_record(Platform& platform, const std::string& path,
                                         std::string* why) {
  std::string error;
  std::unique_ptr<File> file = platform.open_read(path, &error);
  if (!file) {
    *why = "no " + std::string(VERSION_RECORD_NAME) + " (" + error + ")";
    return std::nullopt;
  }
  // One byte more than the largest record is asked for, so a file past the limit gives a longer
  // text than any record may have. With a buffer of exactly the limit it would look the same as a
  // file cut off there.
  std::string bytes(VERSION_RECORD_MAX_SIZE + 1, '\0');
  std::size_t got = 0;
  if (!file->read(bytes.data(), bytes.size(), &got)) {
    *why = std::string(VERSION_RECORD_NAME) + " cannot be read (" + file->error() + ")";
    return std::nullopt;
  }
  (void)file->close();
  bytes.resize(got);
  std::string reason;
  auto record = parse_version_record(bytes, &reason);
  if (!record) *why = std::string(VERSION_RECORD_NAME) + " is not a version's record (" + reason + ")";
  return record;
}

bool sync(Platform& platform, const std::string& directory, std::string* error) {
  return platform.sync_directory(directory, error);
}

// The names the program puts in a version's folder: only those does it
// ever remove from one.
bool is_stored_name(const std::string& name) {
  for (const char* ours : STORED_USER_FILES)
    if (name == ours) return true;
  for (const char* ours : STORED_REPORTS)
    if (name == ours) return true;
  // The draft and the going-away name must be on this list as well: heal_store leaves a folder
  // alone as soon as one name inside it fails this test, and those two are what a cut move or
  // removal leaves behind.
  return name == VERSION_RECORD_NAME || name == VERSION_RECORD_DRAFT ||
         name == VERSION_RECORD_GOING;
}

// What makes a version whose record was read damaged: a record that does
// not fit its folder (its NNN is the sequence's last three digits, its
// date the day the record says it was stored), a
// sequence after which the next version's could not be written and read
// back, counts its own sizes contradict, or a file in the folder that is
// not what the record says (a link, another size). Empty when none.
std::string version_problem(Platform& platform, const std::string& folder,
                            const VersionRecord& record) {
  const std::string damaged = std::string(VERSION_RECORD_NAME) + " is damaged: ";
  if (record.sequence == 0 || record.sequence >= VERSION_SEQUENCE_LIMIT)
    return damaged + "its sequence " + std::to_string(record.sequence) +
           " is none the store numbers its versions by";
  if (std::to_string(1000 + record.sequence % 1000).substr(1) != folder.substr(9))
    return damaged + "its sequence " + std::to_string(record.sequence) +
           " is not that of the folder's name";
  // The folder is named by the host's date when it was stored.
  const std::string& stored = record.stored;
  if (stored.size() < 10 || stored.substr(0, 4) + stored.substr(5, 2) + stored.substr(8, 2) !=
                                folder.substr(0, 8))
    return damaged + "it was stored on " + stored.substr(0, 10) +
           ", not on the date of the folder's name";
  const std::optional<FileDigest>& users = record.user_files[USERS];
  if (users && record.users != users->size / USER_RECORD_SIZE)
    return damaged + "it counts " + std::to_string(record.users) + " users in a " +
           std::string(STORED_USER_FILES[USERS]) + " of " + std::to_string(users->size) +
           " bytes";
  if (record.state != VersionRecord::State::out_of_step)
    for (std::size_t i = LAST_READ; i <= COMBINED; ++i)
      if (record.user_files[i] &&
          record.user_files[i]->size != record.users * USER_FILES[i].record_size)
        return damaged + "its " + STORED_USER_FILES[i] + " is not in step with its " +
               std::to_string(record.users) + " users, though it says they were";
  for (std::size_t i = 0; i < 6; ++i) {
    const std::optional<FileDigest>& file = i < 3 ? record.user_files[i] : record.reports[i - 3];
    const char* name = i < 3 ? STORED_USER_FILES[i] : STORED_REPORTS[i - 3];
    const std::string path = stored_path(folder, name);
    const EntryKind kind = platform.entry_kind(path);
    if (kind == EntryKind::link)
      return std::string(name) + " is a symbolic link, which the program never reads through";
    if (file && (kind != EntryKind::file || platform.file_size(path) != file->size))
      return std::string(name) + (kind == EntryKind::none ? " is missing" : " is not the file "
                                                                             "its record says");
  }
  return std::string();
}

// Two folders whose records claim one sequence: neither can be told the
// version it says, and both are damaged.
void take_out_shared_sequences(StoreListing& listing) {
  std::map<std::uint64_t, int> holders;
  for (const StoredVersion& version : listing.versions) ++holders[version.record->sequence];
  auto shared = [&](const StoredVersion& version) {
    return holders[version.record->sequence] > 1;
  };
  for (StoredVersion& version : listing.versions)
    if (shared(version)) {
      version.problem = std::string(VERSION_RECORD_NAME) + " is damaged: another folder's holds "
                        "its sequence " + std::to_string(version.record->sequence) + " too";
      listing.damaged.push_back(version);
    }
  std::erase_if(listing.versions, shared);
}

// A folder whose record never went in place, but whose draft vouches for
// the user files in it, each under its name with its bytes: the rename of
// the record failed and the command went on (it was told and passed over).
// The version is whole but for its record's name, which goes in place (the
// .BAK names hold the next version by now: the files cannot go back there).
// Nothing when the folder is no such version; else whether the record went
// in place (told either way).
std::optional<bool> put_record_in_place(Platform& platform, const std::string& folder) {
  std::string why, error;
  const auto record = read_record(platform, stored_path(folder, VERSION_RECORD_DRAFT), &why);
  if (!record) return std::nullopt;
  bool any = false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!record->user_files[i]) continue;
    const auto found = digest_of_file(platform, stored_path(folder, STORED_USER_FILES[i]), &error,
                                      record->user_files[i]->kind);
    if (!found || !(*found == *record->user_files[i])) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  const bool ok = platform.rename_noreplace(stored_path(folder, VERSION_RECORD_DRAFT),
                                            stored_path(folder, VERSION_RECORD_NAME), &error) &&
                  sync(platform, stored_path(folder), &error);
  platform.console().write_err(
      ok ? "\nThe record of " + stored_path(folder) + " had not gone in place: it is, and the "
               "version is whole.\n"
         : "\nUnable to put the record of " + stored_path(folder) + " in place (" + error +
               "): rename " + VERSION_RECORD_DRAFT + " there to " + VERSION_RECORD_NAME +
               " by hand, then run again.\n");
  return ok;
}

}  // namespace

std::string stored_path(const std::string& folder, const std::string& file) {
  std::string path = std::string(STORE_DIRECTORY) + "/" + folder;
  // With no file given the path is that of the folder itself, with no slash at its end.
  if (!file.empty()) path += "/" + file;
  return path;
}

// The clamps keep the date at eight characters whatever the clock says, so dot, digits and closing
// null come to 13 of the 16 bytes. The sequence wraps in the name: 3 and 1003 both end in .003, so
// the full number has to come from the record, not from here.
std::string version_folder_name(const LocalTime& host, std::uint64_t sequence) {
  char text[16];
  const int year = std::clamp(host.year, 0, 9999);
  std::snprintf(text, sizeof text, "%04d%02d%02d.%03u", year, std::clamp(host.month, 0, 99),
                std::clamp(host.day, 0, 99), static_cast<unsigned>(sequence % 1000));
  return text;
}

bool is_version_folder_name(const std::string& name) {
  return name.size() == 12 && name[8] == '.' && all_digits(name, 0, 8) && all_digits(name, 9, 3);
}

std::optional<StoreListing> list_store(Platform& platform, std::string* why) {
  StoreListing listing;
  const EntryKind kind = platform.entry_kind(STORE_DIRECTORY);
  if (kind == EntryKind::none) return listing;
  if (kind != EntryKind::directory) {
    *why = std::string(STORE_DIRECTORY) +
           (kind == EntryKind::link ? " is a symbolic link" : " is not a directory") +
           ": the earlier versions are kept in a directory of that name beside the BBS's "
           "files. Move it away, then run again.";
    return std::nullopt;
  }
  const auto names = platform.list_directory(STORE_DIRECTORY);
  if (!names) {
    *why = std::string(STORE_DIRECTORY) + " cannot be read: give the BBS's account the right "
                                          "to list it, then run again.";
    return std::nullopt;
  }
  listing.exists = true;
  for (const std::string& name : *names) {
    if (!is_version_folder_name(name)) continue;
    StoredVersion version;
    version.folder = name;
    const EntryKind kind = platform.entry_kind(stored_path(name));
    if (kind == EntryKind::link) {
      version.problem = "the folder is a symbolic link, which the program never goes through";
      listing.damaged.push_back(std::move(version));
      continue;
    }
    if (kind != EntryKind::directory) continue;
    version.record = read_record(platform, stored_path(name, VERSION_RECORD_NAME), &version.problem);
    if (version.record) version.problem = version_problem(platform, name, *version.record);
    if (version.record && version.problem.empty())
      listing.versions.push_back(std::move(version));
    else
      listing.damaged.push_back(std::move(version));
  }
  take_out_shared_sequences(listing);
  for (const StoredVersion& version : listing.versions)
    listing.next_sequence = std::max(listing.next_sequence, version.record->sequence + 1);
  std::sort(listing.versions.begin(), listing.versions.end(),
            [](const StoredVersion& a, const StoredVersion& b) {
              return a.record->sequence != b.record->sequence
                         ? a.record->sequence > b.record->sequence
                         : a.folder > b.folder;
            });
  std::sort(listing.damaged.begin(), listing.damaged.end(),
            [](const StoredVersion& a, const StoredVersion& b) { return a.folder > b.folder; });
  return listing;
}

VersionCheck check_version(Platform& platform, const StoredVersion& version) {
  VersionCheck check;
  if (!version.record) {
    check.differences = "\n" + version.problem;
    return check;
  }
  const VersionRecord& record = *version.record;
  auto compare = [&](const char* name, const std::optional<FileDigest>& expected) {
    if (!expected) return;
    std::string error;
    const auto found =
        digest_of_file(platform, stored_path(version.folder, name), &error, expected->kind);
    if (!found)
      check.differences += "\n" + std::string(name) + " cannot be read (" + error + ")";
    else if (!(*found == *expected))
      // What differs: the size, or at the same size the bytes.
      check.differences +=
          "\n" + std::string(name) +
          (found->size != expected->size
               ? " holds " + std::to_string(found->size) + " bytes where its record says " +
                     std::to_string(expected->size) + ": its size differs."
               : " holds the " + std::to_string(found->size) +
                     " bytes its record says, but other bytes: its checksum differs.");
  };
  for (int i = 0; i < 3; ++i) {
    if (!record.user_files[i])
      check.differences += "\n" + std::string(STORED_USER_FILES[i]) + " was not stored";
    compare(STORED_USER_FILES[i], record.user_files[i]);
  }
  for (int i = 0; i < 3; ++i) compare(STORED_REPORTS[i], record.reports[i]);
  check.matches = check.differences.empty();
  return check;
}

namespace {

// What a store fuller than --keep does without --force, as the command
// will do it: it keeps as many versions as it holds, so each one added
// takes the place of the oldest.
std::string over_keep_note(std::uint64_t stored, std::uint64_t keep,
                           const std::vector<std::string>& going) {
  std::string text = "\n" + std::string(STORE_DIRECTORY) + " holds " + std::to_string(stored) +
                     " earlier versions, more than --keep " + std::to_string(keep) +
                     " asks: it keeps as many as it holds";
  if (going.empty())
    text += ", so they stay.";
  else {
    text += ", so ";
    for (std::size_t i = 0; i < going.size(); ++i) text += (i == 0 ? "" : ", ") + going[i];
    text += std::string(going.size() == 1 ? ", the oldest, goes" : ", the oldest, go") +
            " to make room for the new one and the other " +
            std::to_string(stored - going.size()) + " stay.";
  }
  return text + " Run with --force as well to bring it down to --keep " + std::to_string(keep) +
         ".";
}

}  // namespace

Surplus choose_surplus(const StoreListing& listing, std::uint64_t adding, std::uint64_t keep,
                       bool force) {
  Surplus surplus;
  const std::uint64_t stored = listing.versions.size();
  const std::uint64_t total = stored + adding;
  // A store already fuller than --keep asks (the sysop lowered --keep, or
  // gave it by mistake) is left as it is unless he says --force.
  const std::uint64_t allowed = force ? keep : std::max(keep, stored);
  if (total > allowed) {
    const std::uint64_t going = total - allowed;
    for (std::uint64_t i = 0; i < going && i < stored; ++i)
      surplus.remove.push_back(listing.versions[stored - 1 - i].folder);
  }
  if (!force && stored > keep)
    surplus.note = over_keep_note(stored, keep, surplus.remove);
  return surplus;
}

std::optional<BackupVersion> read_backup_version(Platform& platform, const BbsNames& names,
                                                 const std::optional<UndoRecord>& record,
                                                 std::string* error) {
  BackupVersion backup;
  // Starts true only when there is a record, and any one name that is missing, no regular file or
  // different from the record turns it off for good. The record vouches for all three files
  // together or for none.
  bool vouched = record.has_value();
  for (std::size_t i = 0; i < 3; ++i) {
    const EntryKind kind = platform.entry_kind(names.bak[i]);
    if (kind == EntryKind::none) {
      vouched = false;
      continue;
    }
    if (kind != EntryKind::file) {
      // A directory counts as not present like the rest, but stays off the list that finish_store
      // reports as removed names.
      if (kind != EntryKind::directory) backup.not_files.push_back(names.bak[i]);
      vouched = false;
      continue;
    }
    std::string why;
    // Digested in the hash of the record that may vouch for it.
    const auto digest = digest_of_file(platform, names.bak[i], &why,
                                       record ? record->bak[i].digest.kind : CURRENT_CHECKSUM);
    if (!digest) {
      *error = names.bak[i] + " cannot be read (" + why + ")";
      return std::nullopt;
    }
    backup.present[i] = true;
    backup.digests[i] = *digest;
    // The name has to agree as well as the digest: the same bytes recorded under another name are
    // not vouched for.
    if (record && !(same_dos_name(record->bak[i].name, names.bak[i]) &&
                    record->bak[i].digest == *digest))
      vouched = false;
  }
  const std::uint64_t users = backup.digests[USERS].size / USER_RECORD_SIZE;
  // The short circuit matters: sizes are looked at only once all three files are known to be
  // there. A remainder means USERS ends in part of a record, which the division above would have
  // hidden.
  bool in_step = backup.present[0] && backup.present[1] && backup.present[2] &&
                 backup.digests[USERS].size % USER_RECORD_SIZE == 0;
  // The other files must hold exactly one record for each user: with 250 users in USERS, each has
  // to be 250 times its own record size. One record more or less in either makes the set out of
  // step.
  for (std::size_t i = LAST_READ; i <= COMBINED && in_step; ++i)
    in_step = backup.digests[i].size == users * USER_FILES[i].record_size;
  // A vouched version is recorded without asking in_step: matching the record outweighs the sizes.
  // Otherwise set_aside_by keeps its default "unknown", since nothing tells which command made
  // these files.
  if (vouched) {
    backup.state = VersionRecord::State::recorded;
    backup.set_aside_by = record->made_by;
    backup.set_aside_when = record->when;
  } else {
    backup.state = in_step ? VersionRecord::State::unrecorded : VersionRecord::State::out_of_step;
  }
  return backup;
}

// A file that cannot be created returns before any clean-up, so whatever already stands under the
// target name is not removed. Past that point a failure removes the partial copy.
bool copy_file(Platform& platform, const std::string& from, const std::string& to,
               std::string* error, const FileInfo* model) {
  std::unique_ptr<File> in = platform.open_read(from, error);
  if (!in) return false;
  std::unique_ptr<File> out = platform.create(to, error);
  if (!out) return false;
  // Owner and mode are set before the first byte goes in, so the contents are not written under
  // the default ones. Without a model the new file keeps what create gave it.
  bool ok = !model || out->take_owner_and_mode(*model);
  std::string buffer(64 * 1024, '\0');
  while (ok) {
    std::size_t got = 0;
    if (!in->read(buffer.data(), buffer.size(), &got)) {
      *error = in->error();
      ok = false;
      break;
    }
    // Needed for a file whose size is a whole number of buffers: 128 KiB gives two full reads,
    // then this empty one. For other sizes the short read below ends the loop without asking
    // again.
    if (got == 0) break;
    if (!out->write(buffer.data(), got)) ok = false;
    if (got < buffer.size()) break;
  }
  if (ok && !out->sync()) ok = false;
  // A failed read has already left its own text, which must not be replaced by the state of the
  // output file.
  if (!ok && error->empty()) *error = out->error();
  // The close is made in every case, but its failure counts only when all before it went well, so
  // the first error is the one told.
  if (!out->close() && ok) {
    *error = out->error();
    ok = false;
  }
  (void)in->close();
  if (!ok) {
    std::string ignored;
    (void)platform.remove(to, &ignored);
  }
  return ok;
}

bool remove_stored_version(Platform& platform, const std::string& folder) {
  std::string error;
  const std::string path = stored_path(folder);
  bool ok = platform.rename_replacing(stored_path(folder, VERSION_RECORD_NAME),
                                      stored_path(folder, VERSION_RECORD_GOING), &error) &&
            sync(platform, path, &error);
  std::string theirs;  // what the sysop put in the folder: never removed
  if (ok) {
    const auto names = platform.list_directory(path);
    ok = names.has_value();
    for (std::size_t i = 0; ok && i < names->size(); ++i)
      if (!is_stored_name((*names)[i]))
        append_shown(theirs += theirs.empty() ? "" : ", ", (*names)[i], false);
      else if ((*names)[i] != VERSION_RECORD_GOING)
        ok = platform.remove(stored_path(folder, (*names)[i]), &error);
    ok = ok && platform.remove(stored_path(folder, VERSION_RECORD_GOING), &error);
    if (ok && !theirs.empty()) {
      if (sync(platform, path, &error)) {
        platform.console().write_err("\n" + path + " went past --keep: the version in it is "
                                     "removed, but " + theirs + ", which TALMERUNE never puts "
                                     "there, stays; move it away, then remove the folder.\n");
        return false;
      }
      ok = false;
    }
    ok = ok && platform.remove_directory(path, &error) && sync(platform, STORE_DIRECTORY, &error);
  }
  if (!ok)
    platform.console().write_err("\nUnable to remove the oldest version, " + host_path_shown(path) +
                                 " (" + error +
                                 "); remove it by hand.\n");
  return ok;
}

bool heal_store(Platform& platform, const BbsNames& names, bool tell) {
  if (platform.entry_kind(STORE_DIRECTORY) != EntryKind::directory) return true;
  const auto folders = platform.list_directory(STORE_DIRECTORY);
  if (!folders) return true;  // told by store_checks
  Console& console = platform.console();
  bool whole = true;
  for (const std::string& folder : *folders) {
    const std::string path = stored_path(folder);
    if (!is_version_folder_name(folder) || platform.entry_kind(path) != EntryKind::directory)
      continue;
    if (platform.entry_kind(stored_path(folder, VERSION_RECORD_NAME)) != EntryKind::none) continue;
    const auto inside = platform.list_directory(path);
    if (!inside) continue;
    // A folder that holds a name the program never puts there is not one
    // of its own drafts: it stays for the sysop (--backups shows it).
    if (!std::all_of(inside->begin(), inside->end(), is_stored_name)) continue;
    const bool going = std::find(inside->begin(), inside->end(), VERSION_RECORD_GOING) != inside->end();
    if (const auto recorded = going ? std::nullopt : put_record_in_place(platform, folder)) {
      whole = *recorded && whole;
      continue;
    }
    std::string error;
    bool ok = true;
    if (!going) {
      // A move into the store cut short: the user files go back.
      for (std::size_t i = 0; i < 3 && ok; ++i) {
        const std::string stored = stored_path(folder, STORED_USER_FILES[i]);
        if (platform.entry_kind(stored) != EntryKind::file) continue;
        if (platform.entry_kind(names.bak[i]) != EntryKind::none) {
          console.write_err("\n" + host_path_shown(path) + " holds a " + STORED_USER_FILES[i] +
                            " of a move into the store cut short, and " + names.bak[i] +
                            " is taken: see which is the backup, move the other away, then run "
                            "again. Nothing was changed.\n");
          ok = whole = false;
          break;
        }
        ok = platform.rename_noreplace(stored, names.bak[i], &error);
      }
      if (!ok) continue;
      ok = sync(platform, ".", &error) && sync(platform, path, &error);
    }
    const auto left = platform.list_directory(path);
    ok = ok && left.has_value();
    for (std::size_t i = 0; ok && i < left->size(); ++i)
      if (is_stored_name((*left)[i])) ok = platform.remove(stored_path(folder, (*left)[i]), &error);
    ok = ok && platform.remove_directory(path, &error) && sync(platform, STORE_DIRECTORY, &error);
    if (ok && tell)
      console.write_err(going ? "\nThe removal of the old version " + host_path_shown(path) +
                                    " had been cut short: it is finished.\n"
                              : "\nA move of the backups into " + std::string(STORE_DIRECTORY) +
                                    " had been cut short: the .BAK files are back in place.\n");
    else if (!ok) {
      console.write_err("\nUnable to put right " + host_path_shown(path) + " (" + error + ").\n");
      whole = false;
    }
  }
  return whole;
}
