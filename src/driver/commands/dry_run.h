// The preview of a run: what a maintenance run with the same option words
// would do to every user, shown before the sysop lets it loose on the only
// copy of the user base. It reads the four BBS files and assesses every
// user exactly as the run does, but creates, empties, writes and renames no
// file at all: no .BAK file, no bulletin, no RATIO.LOG. The layout of its
// lines is reports/preview_layout.h.
#pragma once

#include <string>
#include <vector>

#include "driver/command_line/command_line.h"
#include "platform/platform.h"
#include "policy/run_settings.h"

/// The preview for the command line `line` (its --dry-run word anywhere):
/// the run's own start and pass, the option words read as a run reads
/// them. Shows each user's lines and a summary on standard output, laid
/// out for preview_width(console's columns); returns
/// EXIT_DONE, or EXIT_FAILED where the run would stop before any rename.
int run_dry_run(Platform& platform, const CommandLine& line);

/// The settings in the words of the command line, defaults filled in:
/// "Ram3 Del30 Kil5, levels Llow10 Lnor20 Lvip50, flags FnorD4 FlowC5,
/// exempt FvipD1, Log". `words` are the option words they came from: a flag
/// to switch is named only when its word was given.
std::string preview_settings_text(const RunSettings& settings,
                                  const std::vector<std::string>& words);
