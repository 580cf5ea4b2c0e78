// The process made fit for a run, and its command line, on whichever system
// the program was built for. main() calls these before anything else, so
// that nothing outside the platform needs to know which system it runs on.
#pragma once

#include <string>
#include <vector>

/// Makes the process safe to open files in: each closed standard stream
/// (stdin, stdout, stderr) put on the null device, so that no BBS file can
/// take its place and receive the console listing, and a console that goes
/// away (a closed pipe) turned into failed writes rather than the end of
/// the process. Returns false when that could not be made sure; the run
/// must then open no file at all.
[[nodiscard]] bool prepare_process();

/// The command line as a list of words, the program name first, each word
/// as the run takes names: the bytes as given on a POSIX system; on Windows
/// read from the wide command line, each word in code page 437 when all its
/// characters are in it, as the BBS's own text, else in UTF-8, so that no
/// character of a host directory is lost to the ANSI code page.
std::vector<std::string> command_line_words(int argc, char** argv);
