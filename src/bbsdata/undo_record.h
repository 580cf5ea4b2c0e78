// MAINT.UND, the note a completed swap leaves beside the BBS's files. After
// a swap each X.BAK holds the user base as it was before, and X.BBS the one
// the run wrote; an undo swaps them back. Before it does, it must know that
// the three .BAK files are still one whole earlier version, not a file the
// sysop has since copied over or the BBS rewritten, so the swap writes down
// the size and checksum (XXH3, bbsdata/checksum.h) of all six files as it
// left them. The note is a short plain text (ASCII, CR LF line ends) that
// the sysop can read inside the emulator as well as on the host:
//
//   TALMERUNE undo record 5
//   made-by run 2026-12-20T12:00:00
//   host-clock 2026-12-20T11:00:07Z
//   USERS.BBS 7584 xxh3:1a2b3c4d5e6f7081
//   USERS.BAK 9480 xxh3:00000000badf00d5
//   LASTREAD.BBS 12000 ...
//   LASTREAD.BAK ...
//   COMBINED.BBS ...
//   COMBINED.BAK ...
//
// Each file line is the name as it is on disk, in its own case, the size in
// decimal and the checksum: the hash that made it ("xxh3", or "xxh64" for a
// sum an earlier release made) and sixteen hexadecimal digits. The made-by line
// gives the date of the command as the run saw it (which --now may set),
// the host-clock line the host's own clock when the command completed, in
// UTC (bbsdata/utc_clock.h): a later command whose host clock is earlier
// knows that the clock went back, and no change of daylight saving time or
// of the zone looks like one. Version 4 of the record, the same but with the
// host's local time and no Z, is still read, in the zone the host has now.
// Versions 3 and 2 of the record, whose checksums are XXH64 in bare digits
// (version 2 without the host-clock line), are still read, and a record
// whose sums are all XXH64 is written in the version they came in.
//
// Version 1 of the record carried a CRC-32 in eight digits. This version
// is not read: a version 1 record is refused like any other malformed
// one, and so an undo refuses after an update of the program until the next
// completed run writes a record of this version. That is the safe side: a swap
// the program cannot check is not made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bbsdata/checksum.h"

constexpr const char* UNDO_RECORD_NAME = "MAINT.UND";

/// No well-formed record is longer: a caller may read this many bytes and
/// one more, and refuse a file that fills them without parsing it.
constexpr std::size_t UNDO_RECORD_MAX_SIZE = 512;

/// The longest date-and-time text a record holds.
constexpr std::size_t UNDO_RECORD_MAX_WHEN = 64;

/// One of the six files: its name as it is on disk ("USERS.BBS",
/// "users.bbs") and its size and checksum.
struct UndoEntry {
  std::string name;
  FileDigest digest;

  friend bool operator==(const UndoEntry&, const UndoEntry&) = default;
};

/// What a swap or an undo left in place. `bbs` and `bak` are in the order
/// USERS, LASTREAD, COMBINED.
struct UndoRecord {
  std::string made_by;  // "run", "undo" or "restore"
  std::string when;     // the local date and time, "2026-12-20T12:00:00"
  /// The host's clock when the command completed: in UTC,
  /// "2026-12-20T11:00:07Z" (utc_clock_text), in a record of version 5; the
  /// local time, "2026-12-20T12:00:07", in one of versions 3 and 4; empty in
  /// one of version 2, which is then written as version 2.
  std::string host_clock;
  UndoEntry bbs[3];
  UndoEntry bak[3];

  friend bool operator==(const UndoRecord&, const UndoRecord&) = default;
};

/// The bytes of MAINT.UND for `record`: the nine lines shown above, each
/// ending in CR LF, the checksums as checksum_text writes them. A record
/// whose host clock is UTC is written as version 5. Otherwise, one
/// whose six sums are all XXH64 is written as version 3 (the checksums in
/// bare digits), or as version 2, without the host-clock line, when
/// `host_clock` is empty. The record is
/// written as given; parse_undo_record reads it back only when it is one
/// parse_undo_record could accept (made_by "run", "undo" or "restore";
/// `host_clock` as utc_clock_text or undo_time_text writes it; `when` 1 to 64
/// bytes 0x21 to 0x7E; names that match, ignoring case, USERS.BBS,
/// LASTREAD.BBS, COMBINED.BBS and their .BAK; sizes below 2^63).
std::string format_undo_record(const UndoRecord& record);

/// Whether the record's host clock is UTC ("...Z", version 5), not the
/// host's local time of the earlier versions.
bool host_clock_is_utc(const UndoRecord& record);

/// Reads the bytes of MAINT.UND. Refuses, with the reason in `*why` (when
/// `why` is not null) and nothing returned, anything but exactly the eight
/// lines of format_undo_record, each ending in CR LF:
/// - the first line "TALMERUNE undo record 5", "... 4", "... 3" or "... 2"
///   (a record of version 1, or of any other, is refused);
/// - "made-by ", "run", "undo" or "restore", one blank, and the date and
///   time, 1 to 64 bytes 0x21 to 0x7E;
/// - in versions 3 and 4, "host-clock " and the date and time as
///   "YYYY-MM-DDTHH:MM:SS", in version 5 the same followed by "Z" (UTC);
///   a date on the calendar, an hour 0 to 23, minutes and seconds 0 to 59;
/// - the six file lines in order, each a name equal ignoring ASCII case to
///   the one expected there, one blank, the size (decimal digits, no sign,
///   no leading zero but in "0", below 2^63), one blank, and the checksum:
///   in versions 4 and 5 "xxh3:" or "xxh64:" and sixteen lower-case hexadecimal
///   digits; in versions 2 and 3 sixteen hexadecimal digits of either case,
///   an XXH64.
/// Nothing may follow the last CR LF; a bare LF, a missing line, an extra
/// line or blank, or a record longer than UNDO_RECORD_MAX_SIZE is refused.
/// `why` reads like "line 3: the size is not a number below 2^63".
std::optional<UndoRecord> parse_undo_record(std::string_view bytes, std::string* why);
