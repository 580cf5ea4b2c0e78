// How a run ends, as the exit status tells a nightly batch or a script.
#pragma once

/// Completed (or the usage screen, the version line, a preview).
constexpr int EXIT_DONE = 0;
/// Stopped before any rename; the .BBS files are untouched.
constexpr int EXIT_FAILED = 1;
/// The command line was refused; nothing was touched.
constexpr int EXIT_USAGE = 2;
/// Completed, but a swap of the files failed or may not survive a power
/// failure; the error stream says which.
constexpr int EXIT_NOT_ROTATED = 255;
