// The process made fit for a run on a POSIX system: the standard streams
// made valid, SIGPIPE turned into failed writes, the words taken as given.
#include "platform/process_start.h"

#include <csignal>

#include "platform/posix/standard_streams.h"

bool prepare_process() {
  // Before any file is opened: a BBS file must never be handed descriptor 1
  // and take the console listing.
  if (!open_standard_streams()) return false;
  // A console that went away (a closed pipe) must not kill the run halfway
  // through the user base: its writes fail instead, and the run goes on.
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

std::vector<std::string> command_line_words(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
