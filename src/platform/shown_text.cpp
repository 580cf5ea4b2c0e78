// A file's text made safe for the sysop's terminal: control bytes shown as
// the PC's glyphs under UTF-8, else as "?"; never sent raw.
#include "platform/shown_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/host_paths.h"
#include "platform/terminal_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What the PC's character generator draws for the control bytes 0x00 to
// 0x1F, in UTF-8. 0x00 draws nothing, so it is a blank.
constexpr const char* CONTROL_GLYPHS[32] = {
    " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr const char* DELETE_GLYPH = "\u2302";

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Which bytes of `word` are not printable ASCII (0x20 to 0x7E): their top
// bits set in the mask. Each byte is looked at on its own: its low seven
// bits plus 0x60 reach the top bit from 0x20 on, plus 1 only at 0x7F, and
// neither carries into the next byte.
std::uint64_t not_printable(std::uint64_t word) {
  constexpr std::uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t TOPS = 0x8080808080808080ull;
  const std::uint64_t low = word & LOW_BITS;
  const std::uint64_t from_space = low + 0x6060606060606060ull;
  const std::uint64_t is_delete = low + 0x0101010101010101ull;
  return (~from_space | is_delete | word) & TOPS;
}

constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;

using shown_text_detail::ShownByte;
using shown_text_detail::ShownTable;
static_assert(sizeof(ShownByte) == 4);

void append_shown_byte(std::string& out, unsigned char byte, bool utf8) {
  if (!is_control(byte) && (byte < 0x80 || !utf8))
    out.push_back(static_cast<char>(byte));
  else if (!is_control(byte))
    append_cp437_high_as_utf8(out, byte);
  else if (!utf8)
    out.push_back('?');
  else if (byte == 0x7F)
    out += DELETE_GLYPH;
  else
    out += CONTROL_GLYPHS[byte];
}

ShownTable shown_table(bool utf8) {
  ShownTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    std::string text;
    append_shown_byte(text, static_cast<unsigned char>(byte), utf8);
    ShownByte& shown = table[static_cast<std::size_t>(byte)];
    shown.size = static_cast<std::uint8_t>(text.size());
    std::memcpy(shown.bytes, text.data(), text.size());
  }
  return table;
}

}  // namespace

char* put_shown(char* put, std::string_view data, bool utf8) {
  // Eight printable ASCII bytes, as nearly all of a name is, go as they
  // are; any other byte as the table says. The console listing and the
  // preview pass every name through here. With each run of plain bytes and
  // each other byte appended on its own, the preview at 1,000,000 users
  // took 0.28 s instead of 0.27 s (bench/README.md); with every byte looked
  // at alone, the run took 0.99 s instead of 0.84 s and the preview 0.74 s
  // instead of 0.48 s.
  static const ShownTable tables[2] = {shown_table(false), shown_table(true)};
  const ShownTable& table = tables[utf8 ? 1 : 0];
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t left = data.size() - at;
    if (left >= 8 || (LITTLE_ENDIAN_HOST && data.size() >= 8)) {
      // The printable bytes before the first that is not, at once: eight
      // from `at`, or the last eight of the text moved down to start at
      // `at`, the bytes above the end then NULs, which are not printable.
      std::uint64_t word;
      if (left >= 8) {
        std::memcpy(&word, data.data() + at, 8);
      } else {
        std::memcpy(&word, data.data() + data.size() - 8, 8);
        word >>= 8 * (8 - left);
      }
      std::memcpy(put, &word, 8);
      const std::uint64_t mask = not_printable(word);
      const int first = LITTLE_ENDIAN_HOST ? std::countr_zero(mask) : std::countl_zero(mask);
      const auto plain = static_cast<std::size_t>(first) / 8;  // 8 when all are
      put += plain;
      at += plain;
      if (plain == 8 || at == data.size()) continue;
    }
    // Each byte's four table bytes are copied whole: the room has them.
    const ShownByte& shown = table[static_cast<unsigned char>(data[at++])];
    std::memcpy(put, &shown, sizeof shown);
    put += shown.size;
  }
  return put;
}

const ShownTable shown_text_detail::SHOWN_TABLES[2] = {shown_table(false), shown_table(true)};

void append_shown(std::string& out, std::string_view data, bool utf8) {
  // Up to 64 bytes at a time into a block, then onto `out` at once.
  constexpr std::size_t BLOCK = 64;
  char block[shown_room(BLOCK)];
  for (std::size_t at = 0; at < data.size(); at += BLOCK) {
    const char* const end = put_shown(block, data.substr(at, BLOCK), utf8);
    out.append(block, static_cast<std::size_t>(end - block));
  }
}

std::string shown_path(std::string_view path) {
  std::string text;
  append_shown(text, path, false);
  return host_path_shown(text);
}
