// The command line as the run reads it: the long options a Unix sysop
// types (--dry-run, --now, --version, --help) apart from the BBS's own
// option words (Ram3, FnorD4, Log), which become the run settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

struct CommandLine {
  std::string program = "talmerune";     // the first word, as typed
  std::vector<std::string> option_words;  // the BBS's option words, in order
  bool usage = false;    // nothing after the program name: the usage screen
  bool help = false;     // asked for help by name
  bool version = false;  // --version
  bool dry_run = false;  // --dry-run
  std::optional<LocalTime> now;  // --now, understood
  /// Why the command line is refused (lines beginning with a line feed);
  /// empty when it is not.
  std::string refusal;
};

/// Reads the command line `words`, the program name first.
CommandLine read_command_line(const std::vector<std::string>& words);
