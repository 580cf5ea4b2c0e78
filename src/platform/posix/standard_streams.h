// The program's first step: standard input, output and error made valid.
// A nightly batch or a cron job may start the run with one of them closed.
// The next file opened would then take that descriptor, and a BBS file
// opened as descriptor 1 would receive the console listing meant for the
// sysop: the user base written over with text. So every closed one of the
// three is put on /dev/null before any file is opened.
#pragma once

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Call
/// before anything else opens a file. Returns false when one of them could
/// not be made valid; the run must then open no file at all.
[[nodiscard]] bool open_standard_streams();
