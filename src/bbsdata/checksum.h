// Checksums of the BBS's user files. After a swap the run notes the size and
// CRC-32 of each file it left in place, so that a later undo can tell whether
// the .BAK files are still, byte for byte, the earlier version of the user
// base, and not a file the BBS or the sysop has changed since. The CRC is the
// common zip one, so the sysop can check a figure with any archiver.
#pragma once

#include <cstddef>
#include <cstdint>

/// CRC-32 with the zip polynomial (reflected 0xEDB88320, initial value
/// 0xFFFFFFFF, final exclusive or 0xFFFFFFFF), fed a piece at a time.
/// Feeding the bytes in any number of pieces gives the same value as feeding
/// them at once. Nothing fed: value() is 0.
class Crc32 {
 public:
  /// Adds `size` bytes at `bytes` (which may be null when `size` is 0).
  void update(const void* bytes, std::size_t size);
  /// The CRC of every byte fed so far; feeding may go on afterwards.
  std::uint32_t value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

/// A file's size in bytes and its CRC-32.
struct FileDigest {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;

  friend bool operator==(const FileDigest&, const FileDigest&) = default;
};

/// A Crc32 that also counts the bytes it is fed.
class Digester {
 public:
  /// Adds `size` bytes at `bytes` (which may be null when `size` is 0).
  void update(const void* bytes, std::size_t size);
  /// The size and CRC of every byte fed so far; feeding may go on afterwards.
  FileDigest digest() const { return {size_, crc_.value()}; }

 private:
  Crc32 crc_;
  std::uint64_t size_ = 0;
};
