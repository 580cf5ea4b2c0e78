// The XXH64 checksum and the digester that counts a file's size and checksum
// as its bytes go by; which files are digested is left to the commands.
#include "bbsdata/checksum.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint64_t PRIME1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t PRIME2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t PRIME3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t PRIME4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t PRIME5 = 0x27D4EB2F165667C5ull;

// The hash reads its words little-endian whatever the host, so that a sum
// written on one machine checks on another. memcpy, not a cast, because the
// file's bytes are at any alignment; compilers make it one load.
std::uint64_t read64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((v >> (8 * i)) & 0xFFu);
    v = swapped;
  }
  return v;
}

std::uint32_t read32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint32_t swapped = 0;
    for (int i = 0; i < 4; ++i) swapped = (swapped << 8) | ((v >> (8 * i)) & 0xFFu);
    v = swapped;
  }
  return v;
}

std::uint64_t lane_round(std::uint64_t lane, std::uint64_t word) {
  lane += word * PRIME2;
  lane = std::rotl(lane, 31);
  return lane * PRIME1;
}

std::uint64_t merge(std::uint64_t hash, std::uint64_t lane) {
  hash ^= lane_round(0, lane);
  return hash * PRIME1 + PRIME4;
}

// Takes the whole stripes at the start of `p`; gives how many bytes it took.
// The four lanes are independent, so the processor works on them side by
// side: this loop is where the time of a large user base goes.
std::size_t take_stripes(std::uint64_t lanes[4], const unsigned char* p, std::size_t size) {
  std::uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  std::size_t at = 0;
  for (; size - at >= 32; at += 32) {
    a = lane_round(a, read64(p + at));
    b = lane_round(b, read64(p + at + 8));
    c = lane_round(c, read64(p + at + 16));
    d = lane_round(d, read64(p + at + 24));
  }
  lanes[0] = a;
  lanes[1] = b;
  lanes[2] = c;
  lanes[3] = d;
  return at;
}

}  // namespace

// The lanes as seed 0 starts them.
Xxh64::Xxh64() : lanes_{PRIME1 + PRIME2, PRIME2, 0, 0 - PRIME1} {}

void Xxh64::update(const void* bytes, std::size_t size) {
  if (size == 0) return;  // `bytes` may be null
  const auto* p = static_cast<const unsigned char*>(bytes);
  total_ += size;
  if (held_size_ > 0) {
    // Complete the stripe the last piece left unfinished, if this piece can.
    const std::size_t wanted = 32 - held_size_;
    const std::size_t taken = size < wanted ? size : wanted;
    std::memcpy(held_ + held_size_, p, taken);
    held_size_ += taken;
    p += taken;
    size -= taken;
    if (held_size_ < 32) return;
    take_stripes(lanes_, held_, 32);
    held_size_ = 0;
  }
  const std::size_t taken = take_stripes(lanes_, p, size);
  std::memcpy(held_, p + taken, size - taken);
  held_size_ = size - taken;
}

std::uint64_t Xxh64::value() const {
  std::uint64_t hash;
  if (total_ >= 32) {
    hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
           std::rotl(lanes_[3], 18);
    for (std::uint64_t lane : lanes_) hash = merge(hash, lane);
  } else {
    hash = PRIME5;  // seed 0 + PRIME5: no stripe was ever whole
  }
  hash += total_;

  // The tail, under 32 bytes: words of eight, then one of four, then bytes.
  const unsigned char* p = held_;
  std::size_t left = held_size_;
  for (; left >= 8; p += 8, left -= 8) {
    hash ^= lane_round(0, read64(p));
    hash = std::rotl(hash, 27) * PRIME1 + PRIME4;
  }
  if (left >= 4) {
    hash ^= static_cast<std::uint64_t>(read32(p)) * PRIME1;
    hash = std::rotl(hash, 23) * PRIME2 + PRIME3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) {
    hash ^= *p * PRIME5;
    hash = std::rotl(hash, 11) * PRIME1;
  }

  // Spread every input bit over the whole value.
  hash ^= hash >> 33;
  hash *= PRIME2;
  hash ^= hash >> 29;
  hash *= PRIME3;
  hash ^= hash >> 32;
  return hash;
}
