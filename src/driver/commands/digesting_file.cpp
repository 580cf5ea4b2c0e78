// Reading a digesting file to its end, so the undo record has the digest of
// the whole BBS file; the rest of the wrapper is in the header.
#include "driver/commands/digesting_file.h"

bool DigestingFile::read_to_end() {
  return file_.read_all([this](const void* bytes, std::size_t size) { digester_.update(bytes, size); });
}
