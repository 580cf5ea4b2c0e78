// Writing a small file whole and syncing it before it is closed.
#include "platform/synced_file.h"

#include <memory>

bool write_synced_file(Platform& platform, const std::string& name, const std::string& bytes,
                       std::string* error, bool* created) {
  std::unique_ptr<File> file = platform.create(name, error);
  if (created) *created = file != nullptr;
  if (!file) return false;
  bool ok = file->write(bytes.data(), bytes.size()) && file->sync();
  if (!ok) *error = file->error();
  // A close that fails may mean the bytes never reached the disk.
  if (!file->close() && ok) {
    *error = file->error();
    ok = false;
  }
  return ok;
}
