// The --version line; the release itself comes from version_number.h.
#include "driver/command_line/version.h"

#include "version_number.h"

const char* const VERSION_LINE = "talmerune " TALMERUNE_VERSION "\n";


void show_version(Console& console) {
  console.write_out(VERSION_LINE);
  (void)console.flush();
}
