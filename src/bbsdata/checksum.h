// Checksums of the BBS's user files. After a swap the run notes the size and
// checksum of each file it left in place, so that a later undo can tell
// whether the .BAK files are still, byte for byte, the earlier version of the
// user base, and not a file the BBS or the sysop has changed since (or a copy
// cut short). The sums guard against accidents, not against someone forging
// a user base, so a fast non-cryptographic hash is enough. A run passes
// every byte of the user base through it once as it reads the old files and
// once as it writes the new, and an undo once over all six files, so its
// speed is theirs:
//
// - XXH3, the 64-bit XXH3 of xxHash with seed 0 and its own secret, is the
//   checksum of every record written now. Its stripes of 64 bytes go eight
//   lanes at a time with 32-bit multiplications, which the processor's
//   vector unit takes side by side: 26 GB/s on one core with AVX2, 14 with
//   SSE2, against XXH64's 12.6, on bytes in the cache (bench/README.md).
// - XXH64, the 64-bit xxHash with seed 0, is what records written by
//   earlier releases hold; a digest is checked with the hash it was made
//   with, so those records still check. (The byte-at-a-time CRC-32 before
//   it took 3.4 processor seconds at 1,000,000 users.)
//
// The sysop can check a figure with any xxHash tool (`xxhsum -H3`, or
// `xxhsum -H1` for XXH64).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

/// Which loop XXH3 takes its stripes of 64 bytes with: the best this build
/// and processor have (which the program always takes), or one named, so
/// that the tests can hold each to the same values.
enum class StripeLoop : std::uint8_t { best, plain, sse2, avx2 };
/// Whether this build, on this processor, has `loop`.
bool stripe_loop_here(StripeLoop loop);

/// XXH3 (64 bits) with seed 0 and the default secret, fed a piece at a
/// time, with the same value however the bytes are split into pieces.
/// Nothing fed: value() is 0x2D06800538D394C2.
class Xxh3 {
 public:
  /// A loop that is not here gives the plain one.
  explicit Xxh3(StripeLoop loop = StripeLoop::best);
  /// Adds `size` bytes at `bytes` (which may be null when `size` is 0).
  void update(const void* bytes, std::size_t size);
  /// The hash of every byte fed so far; feeding may go on afterwards.
  std::uint64_t value() const;
  /// How many bytes were fed so far.
  std::uint64_t size() const { return total_; }

 private:
  void take_held_stripes(bool more_follows);
  void take_stripes(const unsigned char* p, std::size_t count);

  using Stripes = std::size_t (*)(std::uint64_t*, const unsigned char*, std::size_t,
                                 std::size_t);
  Stripes stripes_;
  std::uint64_t lanes_[8];
  // Up to 240 bytes, the whole input, until there is more; after that the
  // bytes not yet taken (1 to 64 once a piece is done with).
  unsigned char held_[256] = {};
  std::size_t held_size_ = 0;
  unsigned char last_[64] = {};  // the last 64 bytes fed, for the final stripe
  std::size_t stripe_in_block_ = 0;  // 0 to 15
  std::uint64_t total_ = 0;
};

/// Which hash a checksum was made with: XXH3 for every record written now,
/// XXH64 in the records of earlier releases.
enum class ChecksumKind : std::uint8_t { xxh64, xxh3 };
constexpr ChecksumKind CURRENT_CHECKSUM = ChecksumKind::xxh3;

/// A file's size in bytes and its checksum, with the hash that made it. Two
/// digests are equal only when made by the same hash: a file is checked
/// against a record by digesting it with the record's own hash.
struct FileDigest {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  ChecksumKind kind = CURRENT_CHECKSUM;

  friend bool operator==(const FileDigest&, const FileDigest&) = default;
};

/// Sixteen lower-case hexadecimal digits: a checksum as the records write it
/// after the name of its hash, and as the earlier releases wrote an XXH64
/// bare (and the journal its own check).
std::string hex16_text(std::uint64_t value);
/// Reads exactly sixteen hexadecimal digits, with `either_case` A to F as
/// well as a to f; nothing for anything else.
std::optional<std::uint64_t> parse_hex16(std::string_view text, bool either_case);

/// The checksum as records write it: "xxh3:" or "xxh64:" and sixteen
/// lower-case hexadecimal digits.
std::string checksum_text(const FileDigest& digest);
/// Reads what checksum_text() writes into `digest`'s hash and kind; false
/// (and `digest` as it was) for anything else.
bool parse_checksum_text(std::string_view text, FileDigest* digest);

/// A hash of either kind that gives the size with the hash.
class Digester {
 public:
  explicit Digester(ChecksumKind kind = CURRENT_CHECKSUM) : kind_(kind) {}
  /// Adds `size` bytes at `bytes` (which may be null when `size` is 0).
  void update(const void* bytes, std::size_t size) {
    if (kind_ == ChecksumKind::xxh3)
      xxh3_.update(bytes, size);
    else
      xxh64_.update(bytes, size);
  }
  /// The size and hash of every byte fed so far; feeding may go on afterwards.
  FileDigest digest() const {
    if (kind_ == ChecksumKind::xxh3) return {xxh3_.size(), xxh3_.value(), kind_};
    return {xxh64_.size(), xxh64_.value(), kind_};
  }
  ChecksumKind kind() const { return kind_; }

 private:
  ChecksumKind kind_;
  Xxh3 xxh3_;
  Xxh64 xxh64_;
};
