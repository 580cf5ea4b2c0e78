// The program: the standard streams made safe and SIGPIPE ignored, then the
// run handed the POSIX platform and the command line.
#include <csignal>
#include <string>
#include <vector>

#include "driver/command_line/exit_status.h"
#include "driver/commands/maintenance_run.h"
#include "platform/posix_platform.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  // Before any file is opened: a BBS file must never be handed descriptor 1
  // and take the console listing. When that cannot be made sure, nothing is
  // opened at all.
  if (!open_standard_streams()) return EXIT_FAILED;
  // A console that went away (a closed pipe) must not kill the run halfway
  // through the user base: its writes fail instead, and the run goes on.
  std::signal(SIGPIPE, SIG_IGN);
  PosixPlatform platform;
  return run_maintenance(platform, std::vector<std::string>(argv, argv + argc));
}
