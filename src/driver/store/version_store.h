// MAINT.OLD, the store of earlier versions of the user base: one folder per
// version, named YYYYMMDD.NNN (the host's date when it was stored and a
// sequence number that runs across the whole store), each holding the
// three user files of that version under their .BAK names, the reports of
// the run that replaced it, and VERSION.REC (bbsdata/version_record.h).
// Whenever a command is about to replace the .BAK files, the version they
// hold moves in here by rename, so no command ever leaves the sysop with
// only one copy of his user base; the oldest go once there are more than
// --keep. Here: the store's names, the checks before a command touches it,
// its listing, the check of a version against its record, the choice of
// the versions too many, and the moves in and out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbsdata/file_digest.h"
#include "bbsdata/undo_record.h"
#include "bbsdata/version_record.h"
#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

constexpr const char* STORE_DIRECTORY = "MAINT.OLD";
/// What a version's record is renamed to while its folder is removed, so a
/// cut removal is never taken for a move into the store cut short.
constexpr const char* VERSION_RECORD_GOING = "VERSION.DEL";
/// How many versions the store keeps unless --keep says otherwise.
constexpr std::uint64_t DEFAULT_KEEP = 7;

/// No version's sequence reaches this: the record of the next version
/// after it could not be written and read back (bbsdata/version_record.h
/// reads numbers below 2^63).
constexpr std::uint64_t VERSION_SEQUENCE_LIMIT = 0x7FFFFFFFFFFFFFFFull;

/// "MAINT.OLD/20261220.003/USERS.BAK".
std::string stored_path(const std::string& folder, const std::string& file = std::string());

/// "20261220.003": the host's date and the sequence's last three digits.
std::string version_folder_name(const LocalTime& host, std::uint64_t sequence);

/// Whether `name` has the form of a version's folder: eight digits, a dot,
/// three digits.
bool is_version_folder_name(const std::string& name);

struct StoredVersion {
  std::string folder;                   // "20261220.003"
  std::optional<VersionRecord> record;  // nothing when it cannot be read
  std::string problem;                  // why not, then
};

struct StoreListing {
  bool exists = false;
  /// Versions with a readable record, newest (highest sequence) first.
  std::vector<StoredVersion> versions;
  /// Folders of a damaged version: its record cannot be read, does not fit
  /// its folder or its files (a sequence not the folder's NNN or one no
  /// next version could follow, counts its sizes contradict, a sequence
  /// another folder holds too), or the folder or a file in it is a link.
  /// Never counted toward --keep, never removed, never restored (not even
  /// with --force), never setting the next sequence; shown for the sysop
  /// to look at.
  std::vector<StoredVersion> damaged;
  /// The sequence number the next version takes: one past the highest of
  /// `versions`.
  std::uint64_t next_sequence = 1;
};

/// Reads the store. Nothing, with `*why`, when MAINT.OLD is there but is
/// no directory or cannot be read.
std::optional<StoreListing> list_store(Platform& platform, std::string* why);

/// How the files of a stored version stand against its record.
struct VersionCheck {
  bool matches = false;
  /// What does not match, one line each beginning with a line feed.
  std::string differences;
};
VersionCheck check_version(Platform& platform, const StoredVersion& version);

/// The versions a command removes for --keep, oldest first, and what it
/// tells the sysop about the ones it keeps beyond --keep.
struct Surplus {
  std::vector<std::string> remove;
  std::string note;  // lines beginning with a line feed
};
/// `adding` versions (0 or 1) are about to join the listing; the store is
/// to keep `keep`. A --keep below what is already stored removes the
/// versions past it only with `force`: otherwise every version already
/// there stays.
Surplus choose_surplus(const StoreListing& listing, std::uint64_t adding, std::uint64_t keep,
                       bool force);


/// What the .BAK version is, read before a command puts it in the store.
struct BackupVersion {
  bool present[3] = {false, false, false};  // a regular file under the .BAK name
  FileDigest digests[3];
  VersionRecord::State state = VersionRecord::State::unrecorded;
  std::string set_aside_by = "unknown", set_aside_when;
  /// Names under the .BAK names that are no regular file (a link, a FIFO,
  /// a device): removed as names before the new .BAK files are made.
  std::vector<std::string> not_files;
  bool any() const { return present[0] || present[1] || present[2]; }
};
/// Looks at the three .BAK names and reads what is there. MAINT.UND
/// (`record`, when there is one) vouches for the files it names with their
/// sizes and checksums. Nothing, with `*error`, when a file cannot be read.
std::optional<BackupVersion> read_backup_version(Platform& platform, const BbsNames& names,
                                                 const std::optional<UndoRecord>& record,
                                                 std::string* error);

/// Removes one stored version: its record renamed away first, then its
/// files, then the folder. False, with the sysop told, when it cannot.
bool remove_stored_version(Platform& platform, const std::string& folder);

/// Copies `from` to a new file `to` (created anew, never through a link),
/// synced and closed. False with `*error` when it cannot.
bool copy_file(Platform& platform, const std::string& from, const std::string& to,
               std::string* error, const FileInfo* model = nullptr);

/// After a cut: a folder with no record is a move into the store cut
/// short, whose user files go back under the .BAK names (where those are
/// free) and whose copies of reports go; a folder whose record was renamed
/// away is a removal cut short, finished. Tells the sysop what it did
/// (what it put right only when `tell`: a going back that removes the
/// folder its command had begun has said what it did); false when something
/// could not be put right (the command then stops).
bool heal_store(Platform& platform, const BbsNames& names, bool tell = true);
