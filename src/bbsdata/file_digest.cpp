// A whole file read into a digester, mapped in where the platform can.
#include "bbsdata/file_digest.h"

#include <memory>

std::optional<FileDigest> digest_of_file(Platform& platform, const std::string& name,
                                         std::string* error, ChecksumKind kind) {
  std::unique_ptr<File> file = platform.open_read(name, error);
  if (!file) return std::nullopt;
  Digester digester(kind);
  if (!file->read_all([&](const void* bytes, std::size_t size) { digester.update(bytes, size); })) {
    *error = file->error();
    return std::nullopt;
  }
  (void)file->close();
  return digester.digest();
}
