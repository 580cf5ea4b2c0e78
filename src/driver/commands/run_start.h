// The start of a run, and of its preview: everything that can stop the run
// is checked before the first file is created or emptied, and the files it
// reads are opened. A run that cannot finish must change nothing, so every
// failure that can be known in advance is found here: the lock of the
// directory, the BBS's files (there, regular, readable, in step), the names
// the run will take (MAINT.TMP free, no .BAK name a directory), and the
// directories the run writes to. What passes is the run's basis: the BBS's
// user files open for reading, where the bulletins go, the settings and the
// one clock reading.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbsdata/day_number.h"
#include "driver/bbs_directory/bbs_names.h"
#include "driver/command_line/command_line.h"
#include "driver/commands/digesting_file.h"
#include "platform/in_stream.h"
#include "platform/platform.h"
#include "policy/run_settings.h"

struct RunStart {
  /// The BBS's files as this directory spells them.
  BbsNames names;
  /// USERS.BBS, LASTREAD.BBS and COMBINED.BBS, open for reading, with what
  /// they were when opened.
  std::unique_ptr<File> sources[3];
  FileInfo source_info[3];
  /// The sources as the pass reads them, keeping the digest of every byte
  /// (none for a preview).
  std::unique_ptr<DigestingFile> digests[3];
  std::unique_ptr<InStream> in[3];
  /// Prefix of the bulletin file names: empty or ending with a separator.
  std::string bulletin_directory;
  RunSettings settings;  // defaults filled in
  LocalTime now;         // the run's one clock reading
  CalendarDate date;     // its date as the BBS counts: two-digit year
  DayNumber today = 0;
  bool listing = true;   // the console listing is shown (not under --quiet)
};

/// Why the start stopped: each kind is reported on the error stream as it
/// is found; the caller adds what it then does.
enum class StartStop {
  none,
  open_failed,  // a BBS file could not be opened ("Unable to open ...")
  read_failed,  // a BBS file could not be read; the report ends without a line end
  refused,      // the directory is in a state no run may go on from
};

struct StartResult {
  std::optional<RunStart> start;
  StartStop stop = StartStop::none;
};

/// Takes the directory's lock, checks the BBS directory and opens the
/// BBS's files for reading, in the order of the run; creates, empties and
/// renames nothing. Warns of an earlier swap cut short even when the run
/// may go on. A run (`for_run`) reads the sources through `digests`, for
/// the record of the swap, and removes the drafts no journal names; a
/// preview, which records and changes nothing, reads them as they are: the
/// checksums took it at 1,000,000 users from 0.48 s to 0.54 s.
StartResult check_and_open(Platform& platform, const CommandLine& line, bool for_run = true);

/// The names a swap takes or writes in, as a run and an undo check them
/// before touching anything: MAINT.TMP free, no .BAK name a directory, the
/// directory writable. Lines beginning with a line feed; empty when all is
/// well.
std::string swap_problems(Platform& platform, const BbsNames& names);

/// Whether the BBS can start on its files: USERS.BBS, LASTREAD.BBS and
/// COMBINED.BBS there, plain files (no link) and in step as a run's start
/// checks them (three empty files are). Lines beginning with a line feed
/// that say what is missing or wrong and what to do; empty when all is well.
std::string bbs_start_problems(Platform& platform, const BbsNames& names);

/// The first checks of a run and of an undo alike: the directory's lock,
/// the BBS's names whatever their case, a journal of a swap cut short (which
/// stops it), and the traces of a swap cut short by an earlier release that
/// kept no journal. A command that `changes_files` then removes the drafts
/// no journal names. Reports what stops it and gives false.
bool take_directory(Platform& platform, BbsNames* names, bool changes_files);

/// What check_directory looks at after the directory itself.
enum class Checked {
  directory,        // the lock, a cut swap, the drafts, the store healed, the clock
  names,            // and the names a swap takes (swap_problems)
  names_and_store,  // and the store (store_checks)
};

/// The checks every command that replaces files makes first, as one call:
/// take_directory (the lock, the journal, stale drafts, the store), the
/// host's clock against MAINT.UND's (a warning under --force), then what
/// `what` names. Reports what stops it (ending "Nothing was changed.") and
/// gives false.
bool check_directory(Platform& platform, const CommandLine& line, BbsNames* names,
                     bool changes_files, Checked what);

/// Removes the drafts a run stopped in its pass leaves in the BBS
/// directory (USERS.BA$, LASTREAD.BA$, COMBINED.BA$, MAINT.UN$, MAINT.JN$,
/// RATIO.LO$), as names only.
void remove_stale_drafts(Platform& platform, const BbsNames& names);

/// The refusal of a BBS file that is a symbolic link, naming it: no file is
/// read through a link, which may lead to any file of the host. One
/// paragraph beginning with a line feed.
std::string link_refusal_text(const std::string& name);

/// A name or path as a message shows it: its control bytes as '?'.
std::string shown_name(const std::string& name);

/// Where the bulletins go from CONFIG.BBS's DOS path `dos_path` and the
/// command line (--drive, --bulletin-dir): empty or ending with a
/// separator, by a path with no link on the way (the directory's real path
/// when the path as found has one). Nothing, with the sysop's message in
/// `*error`, when it cannot be found.
std::optional<std::string> bulletin_directory_of(Platform& platform, const CommandLine& line,
                                                 const std::string& dos_path, std::string* error);

/// A host path as a message shows it: as the host writes it (backslashes
/// on Windows), its control bytes as '?'.
std::string shown_host_path(const std::string& path);

/// Where the bulletins go, as a run finds it (CONFIG.BBS, --drive,
/// --bulletin-dir): empty or ending with a separator. Nothing, with the
/// sysop told why (unless not `tell`), when it cannot be found.
std::optional<std::string> find_bulletin_directory(Platform& platform, const CommandLine& line,
                                                   const BbsNames& names, bool tell = true);
