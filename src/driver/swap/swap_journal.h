// MAINT.JNL, the journal of a swap. Every command that renames or removes
// the BBS's files writes it, and puts it on the disk, before its first
// rename: the list of every rename and removal it will make, in order, by
// host path, and for each of the three user files the two versions it
// moves (their size and checksum) with the name each holds before the
// command and the name it holds after. The journal is removed, and the
// directory synced, only once everything is in place. A journal found at
// the start of a command means one was cut short (a kill, a power failure);
// the files are then known by their bytes, not by their names, and the
// repair words bring every version to the names it had before (--go-back)
// or to those it has after (--finish-swap).
//
// The journal is plain text (ASCII, CR LF line ends), so that the sysop can
// read it:
//
//   TALMERUNE journal 2
//   command run
//   made-by run
//   version USERS.BBS before USERS.BBS USERS.BAK 9480 xxh3:1a2b3c4d5e6f7081
//   version USERS.BBS after USERS.BA$ USERS.BBS 7584 xxh3:00000000badf00d5
//   ...
//   step replace user USERS.BBS USERS.BAK
//   step rename user USERS.BA$ USERS.BBS
//   step replace last BULL/talmer.as$ BULL/talmer.asc
//   step remove first MAINT.OLD/USERS.BAK -
//   name MAINT.TMP
//   may-replace USERS.BAK
//   command-step rename first MAINT.OLD/20261220.001/VERSION.RE$ MAINT.OLD/20261220.001/VERSION.REC
//   check 0123456789abcdef
//
// A repair's journal (version 3) keeps the steps of the command it heals
// as command-step lines; a command's own journal has none and is written
// as version 2, as the release before wrote it.
// A path is written with every byte below 0x21, above 0x7E and '%' as '%'
// and two hexadecimal digits; "-" stands for no path. The check is the
// XXH64 of every byte before its line. A version's checksum names its hash
// (bbsdata/checksum.h); version 1 of the journal, an earlier release's,
// has XXH64 sums in bare digits and is still read, so that its cut heals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/checksum.h"
#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

/// One version of a user file that the command moves.
struct JournalVersion {
  std::size_t file = 0;  // 0 USERS, 1 LASTREAD, 2 COMBINED
  bool after = false;    // the version the BBS's name holds after the command
  std::string start;     // where it is before the command
  std::string end;       // where it is after it
  FileDigest digest;

  friend bool operator==(const JournalVersion&, const JournalVersion&) = default;
};

/// One rename or removal, in the order the command makes them.
struct JournalStep {
  enum class Kind { rename, replace, remove };
  /// Where a step that moves no user file stands: before the first step
  /// that moves one, or after it.
  enum class Phase { first, user, last };
  Kind kind = Kind::rename;  // rename never replaces a file; replace does
  Phase phase = Phase::user;
  std::string from;
  std::string to;  // empty for a removal

  friend bool operator==(const JournalStep&, const JournalStep&) = default;
};

struct SwapJournal {
  std::string command;  // "run", "undo", "go-back", "finish-swap", ...
  std::string made_by;  // the command whose versions these are: "run", "undo", ...
  std::vector<JournalVersion> versions;
  std::vector<JournalStep> steps;
  std::vector<std::string> names;  // more paths to look for versions under
  /// For a repair: the paths whose file the command it heals meant to
  /// replace or remove (the backups a run replaces), which finishing may
  /// still replace.
  std::vector<std::string> may_replace;
  /// For a repair: the steps of the command it heals (made_by), as that
  /// command's journal listed them, so that a repair cut short and healed
  /// in turn, either way, still knows every step the command meant to make
  /// (the store's record, the reports, MAINT.UND). Empty in a command's own
  /// journal, whose steps are these.
  std::vector<JournalStep> command_steps;

  friend bool operator==(const SwapJournal&, const SwapJournal&) = default;
};

/// A path of a journal and the line that names it.
struct JournalPathLine {
  std::string path;
  std::size_t line = 0;

  friend bool operator==(const JournalPathLine&, const JournalPathLine&) = default;
};

/// The steps of the command whose versions the journal holds: those of a
/// repair's journal kept from the command it heals, else its own.
const std::vector<JournalStep>& command_steps_of(const SwapJournal& journal);

/// The journal's bytes.
std::string format_journal(const SwapJournal& journal);

/// Reads the journal's bytes; nothing, with the reason in `*why` ("line N:
/// ..."), when they are not a whole journal of this version, or when a path
/// in it is none of the names this program writes there (journal_paths.h).
/// `paths`, when given, receives every path with its line.
std::optional<SwapJournal> parse_journal(std::string_view bytes, std::string* why,
                                         std::vector<JournalPathLine>* paths = nullptr);

/// What the start of a command finds.
struct JournalFound {
  bool present = false;                // MAINT.JNL is there
  std::optional<SwapJournal> journal;  // and holds this journal
  std::string why;                     // why it cannot be read, when it cannot
  std::vector<JournalPathLine> paths;  // every path it names, with its line
};
JournalFound read_journal(Platform& platform, const BbsNames& names);

/// Writes the journal under its draft name, syncs it, renames it over
/// MAINT.JNL in one replacing rename and syncs the directory. Gives the
/// failure text (beginning with a line feed) when it cannot.
std::optional<std::string> write_journal(Platform& platform, const BbsNames& names,
                                         const SwapJournal& journal);

/// Removes MAINT.JNL and syncs the directory.
std::optional<std::string> remove_journal(Platform& platform, const BbsNames& names);
