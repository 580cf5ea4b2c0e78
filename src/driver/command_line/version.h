// The version line, for sysops and package scripts that ask the program
// which release it is (--version), in the one line Unix tools give.
#pragma once

#include <string>

#include "platform/platform.h"

/// "talmerune 1.21\n": the release the start screen names.
extern const char* const VERSION_LINE;

/// Writes the version line to standard output, and nothing else: no start
/// screen, no clearing of the screen.
void show_version(Console& console);
