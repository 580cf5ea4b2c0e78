// The BBS stores text as counted strings: a field of N bytes whose first
// byte is the number of characters that follow. The bytes past the count are
// not part of the text and are carried through untouched.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

/// A counted-string field inside a record image.
struct CountedString {
  const unsigned char* field;  // the N bytes of the field
  std::size_t size;            // N
};

/// The text of the field: the counted characters, ending early at a NUL.
/// A count larger than the field allows is read as N - 1 characters, so
/// neither the field nor the text is ever overrun.
std::string counted_string_text(CountedString field);

/// The same text, read in place: a view into the field's bytes, valid while
/// they are. The pass reads every user's name and last-call date this way,
/// with no copy, in line where the field's size is known.
inline std::string_view counted_string_view(CountedString field) {
  if (field.size == 0) return std::string_view();
  std::size_t count = field.field[0];
  if (count > field.size - 1) count = field.size - 1;
  const char* text = reinterpret_cast<const char*>(field.field + 1);
  // A NUL inside the count ends the text. It is looked for eight bytes at a
  // time as far as the field holds eight: in a word less 1 in each byte, a
  // NUL borrows into its top bit, and only bytes after it can borrow too.
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; at < count && at + 8 <= field.size - 1; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + at, 8);
      const std::uint64_t nuls = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
      if (nuls != 0) {
        const std::size_t nul = at + static_cast<std::size_t>(std::countr_zero(nuls)) / 8;
        return std::string_view(text, nul < count ? nul : count);
      }
    }
  }
  if (at < count) {
    const void* nul = std::memchr(text + at, '\0', count - at);
    if (nul) count = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  }
  return std::string_view(text, count);
}
