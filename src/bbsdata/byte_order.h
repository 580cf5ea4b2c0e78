// Little-endian 16-bit numbers inside byte images, and the one place where
// 16-bit arithmetic wraps around as the BBS's own arithmetic does.
#pragma once

#include <cstddef>
#include <cstdint>

inline std::int16_t get_le16(const unsigned char* image, std::size_t offset) {
  auto raw = static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
  return static_cast<std::int16_t>(raw);
}

inline void put_le16(unsigned char* image, std::size_t offset, std::int16_t value) {
  auto raw = static_cast<std::uint16_t>(value);
  image[offset] = static_cast<unsigned char>(raw & 0xff);
  image[offset + 1] = static_cast<unsigned char>(raw >> 8);
}

/// The low 16 bits of a wider value, read as a signed two's-complement number.
constexpr std::int16_t wrap16(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xffff));
}
