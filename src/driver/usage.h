// The usage screen, shown for an empty command line (or --help).
#pragma once

#include <string_view>

#include "platform/platform.h"

/// Clears the screen and writes the usage text to standard output with the
/// program name in the synopsis. The run then ends with exit status 0.
void show_usage(Console& console, std::string_view program_name);
