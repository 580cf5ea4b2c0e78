// Checksums of the BBS's user files. After a swap the run notes the size and
// checksum of each file it left in place, so that a later undo can tell
// whether the .BAK files are still, byte for byte, the earlier version of the
// user base, and not a file the BBS or the sysop has changed since (or a copy
// cut short). The sums guard against accidents, not against someone forging
// a user base, so a fast non-cryptographic hash is enough: XXH64, the 64-bit
// xxHash, with seed 0, which takes the files eight bytes at a time. A run
// passes every byte of the user base through it once as it reads the old
// files and once as it writes the new, so its speed is the run's: at
// 1,000,000 users the byte-at-a-time CRC-32 it replaced took about 3.4
// processor seconds, XXH64 takes about 0.14 (bench/README.md). The sysop can
// check a figure with any xxHash tool that prints XXH64 with seed 0.
#pragma once

#include <cstddef>
#include <cstdint>

/// XXH64 with seed 0, fed a piece at a time. Feeding the bytes in any number
/// of pieces of any sizes gives the same value as feeding them at once: up to
/// 31 bytes of an unfinished 32-byte stripe wait inside until the next piece
/// (or value()) takes them. Nothing fed: value() is 0xEF46DB3751D8E999.
class Xxh64 {
 public:
  Xxh64();
  /// Adds `size` bytes at `bytes` (which may be null when `size` is 0).
  void update(const void* bytes, std::size_t size);
  /// The hash of every byte fed so far; feeding may go on afterwards.
  std::uint64_t value() const;
  /// How many bytes were fed so far.
  std::uint64_t size() const { return total_; }

 private:
  std::uint64_t lanes_[4];       // the four lanes of the stripes taken so far
  unsigned char held_[32] = {};  // the start of a stripe not yet whole
  std::size_t held_size_ = 0;    // 0 to 31
  std::uint64_t total_ = 0;
};

/// A file's size in bytes and its XXH64 (seed 0).
struct FileDigest {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;

  friend bool operator==(const FileDigest&, const FileDigest&) = default;
};

/// An Xxh64 that gives the size with the hash.
class Digester {
 public:
  /// Adds `size` bytes at `bytes` (which may be null when `size` is 0).
  void update(const void* bytes, std::size_t size) { hash_.update(bytes, size); }
  /// The size and hash of every byte fed so far; feeding may go on afterwards.
  FileDigest digest() const { return {hash_.size(), hash_.value()}; }

 private:
  Xxh64 hash_;
};
