// Reading a digesting file to its end, so the undo record has the digest of
// the whole BBS file; the rest of the wrapper is in the header.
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
