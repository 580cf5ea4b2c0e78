// MAINT.UND, the note a completed swap leaves beside the BBS's files. After
// a swap each X.BAK holds the user base as it was before, and X.BBS the one
// the run wrote; an undo swaps them back. Before it does, it must know that
// the three .BAK files are still one whole earlier version, not a file the
// sysop has since copied over or the BBS rewritten, so the swap writes down
// the size and checksum (XXH64, bbsdata/checksum.h) of all six files as it
// left them. The note is a short plain text (ASCII, CR LF line ends) that
// the sysop can read inside the emulator as well as on the host:
//
//   TALMERUNE undo record 2
//   made-by run 2026-12-20T12:00:00
//   USERS.BBS 7584 1a2b3c4d5e6f7081
//   USERS.BAK 9480 00000000badf00d5
//   LASTREAD.BBS 12000 ...
//   LASTREAD.BAK ...
//   COMBINED.BBS ...
//   COMBINED.BAK ...
//
// Each file line is the name as it is on disk, in its own case, the size in
// decimal and the checksum in sixteen hexadecimal digits.
//
// Version 1 of the record carried a CRC-32 in eight digits. This version
// does not read it: a version 1 record is refused like any other malformed
// one, and so an undo refuses after an update of the program until the next
// completed run writes a version 2 record. That is the safe side: a swap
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
  std::string made_by;  // "run" or "undo"
  std::string when;     // the local date and time, "2026-12-20T12:00:00"
  UndoEntry bbs[3];
  UndoEntry bak[3];

  friend bool operator==(const UndoRecord&, const UndoRecord&) = default;
};

/// The bytes of MAINT.UND for `record`: the eight lines shown above, each
/// ending in CR LF, the checksums in sixteen lower-case hexadecimal digits. The record is
/// written as given; parse_undo_record reads it back only when it is one
/// parse_undo_record could accept (made_by "run" or "undo"; `when` 1 to 64
/// bytes 0x21 to 0x7E; names that match, ignoring case, USERS.BBS,
/// LASTREAD.BBS, COMBINED.BBS and their .BAK; sizes below 2^63).
std::string format_undo_record(const UndoRecord& record);

/// Reads the bytes of MAINT.UND. Refuses, with the reason in `*why` (when
/// `why` is not null) and nothing returned, anything but exactly the eight
/// lines of format_undo_record, each ending in CR LF:
/// - the first line "TALMERUNE undo record 2" (a record of version 1, or of
///   any other, is refused);
/// - "made-by ", "run" or "undo", one blank, and the date and time, 1 to 64
///   bytes 0x21 to 0x7E;
/// - the six file lines in order, each a name equal ignoring ASCII case to
///   the one expected there, one blank, the size (decimal digits, no sign,
///   no leading zero but in "0", below 2^63), one blank, and the checksum
///   (sixteen hexadecimal digits, either case).
/// Nothing may follow the last CR LF; a bare LF, a missing line, an extra
/// line or blank, or a record longer than UNDO_RECORD_MAX_SIZE is refused.
/// `why` reads like "line 3: the size is not a number below 2^63".
std::optional<UndoRecord> parse_undo_record(std::string_view bytes, std::string* why);
