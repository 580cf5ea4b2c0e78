// The program: the process made fit for a run (the standard streams made
// safe), then the run handed the system's platform and the command line.
#include "driver/command_line/exit_status.h"
#include "driver/commands/maintenance_run.h"
#include "platform/process_start.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  // When the standard streams cannot be made safe, nothing is opened at all.
  if (!prepare_process()) return EXIT_FAILED;
  SystemPlatform platform;
  return run_maintenance(platform, command_line_words(argc, argv));
}
