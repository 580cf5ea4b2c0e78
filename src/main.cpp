#include <string>
#include <vector>

#include "driver/maintenance_run.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  PosixPlatform platform;
  return run_maintenance(platform, std::vector<std::string>(argv, argv + argc));
}
