#include "bbsdata/checksum.h"

#include <array>

namespace {

// The byte-at-a-time table, made once at compile time: the files checked
// are a few megabytes at most, read once, so one table is plenty fast.
constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> CRC_TABLE = make_table();

}  // namespace

void Crc32::update(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::uint32_t c = state_;
  for (std::size_t i = 0; i < size; ++i) c = CRC_TABLE[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
  state_ = c;
}

void Digester::update(const void* bytes, std::size_t size) {
  crc_.update(bytes, size);
  size_ += size;
}
