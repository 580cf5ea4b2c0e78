#include <csignal>
#include <string>
#include <vector>

#include "driver/maintenance_run.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  // A console that went away (a closed pipe) must not kill the run halfway
  // through the user base: its writes fail instead, and the run goes on.
  std::signal(SIGPIPE, SIG_IGN);
  PosixPlatform platform;
  return run_maintenance(platform, std::vector<std::string>(argv, argv + argc));
}
