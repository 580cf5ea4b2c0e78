// The usage screen, shown for an empty command line (or --help).
#pragma once

#include <string_view>

#include "platform/platform.h"

/// Clears the screen and writes the usage text to standard output with the
/// program name in the synopsis. The run then ends with exit status 0.
void show_usage(Console& console, std::string_view program_name);

/// Writes the long options, after the usage screen, for a sysop who asked
/// for help by name (--help, -h, /?): the bare usage screen stays as the
/// BBS's sysops have always known it.
void show_long_options(Console& console);
