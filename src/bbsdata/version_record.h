// VERSION.REC, the record each folder of the store of earlier versions
// (MAINT.OLD) keeps of the version it holds: which version it is, when it
// was stored, how many users it has, what put it aside, and the size and
// checksum of every file in the folder. A plain text in ASCII with CR LF
// line ends, like MAINT.UND, so the sysop can read it inside the emulator:
//
//   TALMERUNE stored version 2
//   sequence 12
//   stored 2026-12-20T04:30:00
//   users 2000
//   set-aside-by run 2026-12-20T04:30:00
//   state recorded
//   USERS.BAK 316000 xxh3:1a2b3c4d5e6f7081
//   LASTREAD.BAK 800000 ...
//   COMBINED.BAK 400000 ...
//   TALMER.ASC 4022 ...
//   TALMER.ANS 6120 ...
//   RATIO.LOG 88000 ...
//
// `sequence` is the version's age: it counts up across the whole store and
// never comes from a clock. `stored` is the host's clock when it was stored,
// `set-aside-by` the command (run, undo, restore) and its date that made it
// the .BAK version, as MAINT.UND told, or "unknown". `state` says whether
// the three user files were, when stored, the ones MAINT.UND vouched for
// ("recorded"), regular files in step with each other that no record
// vouched for ("unrecorded"), or files not in step with each other
// ("out-of-step": what a DOS program wrote after the last swap, stored all
// the same as it may be the only copy). A user file that was not there is
// "USERS.BAK missing". The reports' lines come only for reports stored.
// A checksum names its hash as checksum_text writes it. Version 1, written
// by an earlier release, has XXH64 sums in bare digits; it is still read,
// and a record whose sums are all XXH64 is written as version 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/checksum.h"

constexpr const char* VERSION_RECORD_NAME = "VERSION.REC";
constexpr const char* VERSION_RECORD_DRAFT = "VERSION.RE$";

/// No well-formed record is longer.
constexpr std::size_t VERSION_RECORD_MAX_SIZE = 1024;

/// The names the files take in a version's folder, 8.3 in capitals as DOS
/// shows them: the user files in the order USERS, LASTREAD, COMBINED, then
/// the reports.
inline constexpr const char* STORED_USER_FILES[3] = {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"};
inline constexpr const char* STORED_REPORTS[3] = {"TALMER.ASC", "TALMER.ANS", "RATIO.LOG"};

struct VersionRecord {
  enum class State { recorded, unrecorded, out_of_step };

  std::uint64_t sequence = 0;
  std::string stored;        // the host's date and time, "2026-12-20T04:30:00"
  std::uint64_t users = 0;   // USERS.BAK's whole records
  std::string set_aside_by;  // "run", "undo", "restore" or "unknown"
  std::string set_aside_when;  // its date and time; empty with "unknown"
  State state = State::recorded;
  /// The user files; nothing for one that was not there.
  std::optional<FileDigest> user_files[3];
  /// The reports stored with it (TALMER.ASC, TALMER.ANS, RATIO.LOG).
  std::optional<FileDigest> reports[3];

  /// Whether all three user files are in the folder's record.
  bool whole() const { return user_files[0] && user_files[1] && user_files[2]; }

  friend bool operator==(const VersionRecord&, const VersionRecord&) = default;
};

/// The words of the `state` line: "recorded", "unrecorded", "out-of-step".
const char* state_word(VersionRecord::State state);

/// The bytes of VERSION.REC for `record`.
std::string format_version_record(const VersionRecord& record);

/// Reads VERSION.REC; refuses anything format_version_record would not have
/// written (with the reason in `*why` when `why` is not null).
std::optional<VersionRecord> parse_version_record(std::string_view bytes, std::string* why);
