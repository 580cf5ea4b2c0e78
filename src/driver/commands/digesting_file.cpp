#include "driver/commands/digesting_file.h"

#include <vector>

bool DigestingFile::read_to_end() {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    std::size_t got = 0;
    if (!read(buffer.data(), buffer.size(), &got)) return false;
    if (got == 0) return true;
  }
}
