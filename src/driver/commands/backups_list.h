// --backups: every earlier version that can be put back, newest first, one
// line each: the name --restore takes (the .BAK files, which --undo puts
// back, are "BAK"), when it was stored, its users, the command that set it
// aside, and whether its files still match their record.
#pragma once

#include "driver/command_line/command_line.h"
#include "platform/platform.h"

/// Name of the .BAK version in the listing and for --restore.
constexpr const char* BAK_VERSION_NAME = "BAK";

/// Lists the versions on standard output; EXIT_DONE, or EXIT_FAILED when
/// the directory or the store cannot be read.
int run_backups(Platform& platform, const CommandLine& line);
