// The command line as the run reads it: the long options a Unix sysop
// types (--dry-run, --now, --version, --help) apart from the BBS's own
// option words (Ram3, FnorD4, Log), which become the run settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/bbs_directory/dos_path.h"
#include "platform/platform.h"

struct CommandLine {
  std::string program = "talmerune";     // the first word, as typed
  std::vector<std::string> option_words;  // the BBS's option words, in order
  bool usage = false;    // nothing after the program name: the usage screen
  bool help = false;     // asked for help by name
  bool version = false;  // --version
  bool dry_run = false;  // --dry-run
  bool drop_surplus = false;  // --drop-surplus: companion records past the last user go
  bool undo = false;          // --undo: swap the last run's backups back
  bool force = false;         // --force: undo although the BBS's files changed since; go on
                              // past a clock that went back, a damaged version, a --keep
                              // below what is stored
  bool backups = false;       // --backups: list the versions that can be put back
  bool go_back = false;       // --go-back: undo the renames of a swap cut short
  bool finish_swap = false;   // --finish-swap: make the rest of a swap cut short
  bool quiet = false;  // --quiet: nothing on standard output but a run's summary line
  std::vector<DriveMapping> drives;         // --drive C=DIR, in their order
  /// -C DIR, --directory DIR: the directories to change to before anything
  /// else, in their order, each from the one before (as git -C).
  std::vector<std::string> directories;
  std::optional<std::string> bulletin_dir;  // --bulletin-dir DIR
  std::optional<LocalTime> now;  // --now, understood
  std::optional<std::string> restore;  // --restore NAME: put that version back
  std::uint64_t keep = 7;              // --keep N: versions MAINT.OLD keeps
  std::uint64_t max_drop = 50;         // --max-drop PERCENT: a run dropping more stops
  /// Why the command line is refused (lines beginning with a line feed);
  /// empty when it is not.
  std::string refusal;
  /// The words the run ignores (they name no option) and the words whose
  /// value is not what their keyword takes, each named in a warning line
  /// beginning with a line feed.
  std::string warnings;
};

/// Reads the command line `words`, the program name first. A word that
/// begins with "-" or "/" and is none of the long options is refused: no
/// option word of the BBS's begins with either, so it can only be a typing
/// slip (--dryrun), and going on would make a preview a full run.
CommandLine read_command_line(const std::vector<std::string>& words);
