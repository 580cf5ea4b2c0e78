// A file of the run that keeps the size and checksum of every byte that goes
// through it, read or written. The record a completed swap leaves for a
// later undo (MAINT.UND) holds the digests of the six files; taking them as
// the run reads the BBS's files and writes the rewritten ones costs no
// second pass over a large user base.
#pragma once

#include <memory>
#include <string>

#include "bbsdata/checksum.h"
#include "platform/platform.h"

class DigestingFile : public File {
 public:
  explicit DigestingFile(File& file, ChecksumKind kind = CURRENT_CHECKSUM)
      : file_(file), digester_(kind) {}

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    const bool ok = file_.read(buffer, size, got);
    digester_.update(buffer, *got);
    return ok;
  }
  bool write(const void* buffer, std::size_t size) override {
    const bool ok = file_.write(buffer, size);
    if (ok) digester_.update(buffer, size);
    return ok;
  }
  bool seek(std::uint64_t offset) override { return file_.seek(offset); }
  bool sync() override { return file_.sync(); }
  bool info(FileInfo* out) override { return file_.info(out); }
  bool take_owner_and_mode(const FileInfo& model) override {
    return file_.take_owner_and_mode(model);
  }
  bool close() override { return file_.close(); }
  std::string error() const override { return file_.error(); }

  /// Reads what is left of the file, so that the digest covers all of it.
  /// False on a read error.
  [[nodiscard]] bool read_to_end();

  /// The digest of the bytes read or written so far, from the start.
  FileDigest digest() const { return digester_.digest(); }

 private:
  File& file_;
  Digester digester_;
};
