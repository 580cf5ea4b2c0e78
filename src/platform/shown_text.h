// Text out of the BBS's files shown on the sysop's terminal. A caller picks
// his own name, and the BBS stores whatever bytes he typed; an escape
// sequence or a bare carriage return in a name would be obeyed by the
// terminal (move the cursor, retitle the window, rewrite the line above) if
// it went out raw. So such text is only ever shown: every control byte is
// turned into something visible before it reaches the terminal.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Appends `data`, a text from the BBS's files, to `out` so that a terminal
/// shows it and obeys none of it. No byte 0x00 to 0x1F or 0x7F ever goes
/// out as itself.
///
/// With `utf8` (the sysop's terminal takes UTF-8), each byte becomes the
/// character a PC screen shows for it in code page 437: 0x20 to 0x7E as they
/// are; 0x01 to 0x1F and 0x7F as the PC glyphs (0x01 U+263A ☺, 0x1B U+2190
/// ←, 0x7F U+2302 ⌂, ...); 0x00, a blank on the PC screen, as a space; 0x80
/// to 0xFF as their code page 437 characters. Everything appended is valid
/// UTF-8 with no control character.
///
/// Without `utf8`, each control byte becomes '?' and every other byte, 0x80
/// to 0xFF included, goes out as it is.
void append_shown(std::string& out, std::string_view data, bool utf8);

/// A path as a message shows it: its control bytes as append_shown shows
/// them, never raw, and written as the host writes a path (host_path_shown).
std::string shown_path(std::string_view path);

/// The room put_shown may write in for `size` bytes of text: three bytes
/// for each, and eight to spare for a word written whole.
constexpr std::size_t shown_room(std::size_t size) { return 3 * size + 8; }

/// The same text written at `at`, which has shown_room(data.size()) bytes
/// of room; returns its end.
char* put_shown(char* at, std::string_view data, bool utf8);

/// How many bytes put_shown_column reads from its text's first on, and the
/// widest column it fills.
constexpr std::size_t SHOWN_COLUMN_MAX = 40;
constexpr std::size_t SHOWN_COLUMN_READ = 2 * SHOWN_COLUMN_MAX + 8;

/// `text` as put_shown shows it, then blanks to `width` columns, one for
/// each of the text's bytes (a name in its column): `text` holds at most
/// `width` <= SHOWN_COLUMN_MAX bytes, and SHOWN_COLUMN_READ bytes from its
/// start may be read (its field in a record has them). Its bytes are
/// looked at once, side by side, for those the shown text replaces; the
/// plain runs between them, and the blanks, are copied in blocks. `at` has
/// shown_room(width) + SHOWN_COLUMN_MAX bytes of room. Returns the end of
/// the blanks.
/// In line, as the preview shows a name for every user: as a call, about nine
/// instructions a user more (bench/README.md).
inline char* put_shown_column(char* at, std::string_view text, std::size_t width, bool utf8);

/// The same for the text of a counted string in its field: `field` its
/// count byte, the text as many bytes as the count says but at most
/// `width`, ending before a NUL (as counted_string_view reads it), and
/// SHOWN_COLUMN_READ bytes after the count byte may be read. The bytes it
/// looks at for what the shown text replaces find the NUL too: the text's
/// size found apart, by a look of its own at the field, took the preview
/// about 20 instructions a user more (bench/README.md).
inline char* put_shown_counted(char* at, const unsigned char* field, std::size_t width, bool utf8);

namespace shown_text_detail {

// What one byte shows as: one to three bytes, and how many.
struct ShownByte {
  char bytes[3];
  std::uint8_t size;
};
using ShownTable = std::array<ShownByte, 256>;
/// What each byte shows as, without UTF-8 and with it.
extern const ShownTable SHOWN_TABLES[2];

// Which of the text's first SHOWN_COLUMN_MAX bytes (and a few after them)
// the shown text replaces, one bit each from the lowest: a control byte,
// and with `utf8` a byte from 0x80 on too, which takes two or three.
#if defined(__SSE2__)
// Sixteen bytes at a time, side by side in the vector unit (every x86-64
// has SSE2). As signed bytes, those from 0x80 on are below 0x20 too.
template <bool UTF8>
std::uint64_t replaced_bytes(const char* text) {
  const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * i));
    __m128i below = _mm_cmplt_epi8(word, space);
    if (!UTF8) below = _mm_andnot_si128(_mm_cmplt_epi8(word, _mm_setzero_si128()), below);
    const __m128i replaced = _mm_or_si128(below, _mm_cmpeq_epi8(word, del));
    bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(replaced))} << (16 * i);
  }
  return bits;
}
static_assert(3 * 16 >= SHOWN_COLUMN_MAX);
#else
// A byte at a time where there is no vector unit to count on.
template <bool UTF8>
std::uint64_t replaced_bytes(const char* text) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < SHOWN_COLUMN_MAX; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F || (UTF8 && byte >= 0x80)) bits |= std::uint64_t{1} << i;
  }
  return bits;
}
#endif

}  // namespace shown_text_detail

namespace shown_text_detail {

// The text's `size` bytes at `at`, the replaced ones (`bits`) as `table`
// shows them, each plain run copied as a block of its longest, the next
// written over what went past its end; then blanks to `width` columns.
// With END_AT_NUL, a NUL (a replaced byte) ends the text there.
template <bool END_AT_NUL>
char* put_shown_bits(char* at, const char* text, std::size_t size, std::uint64_t bits,
                     std::size_t width, const ShownTable& table) {
  char* put = at;
  std::size_t done = 0;  // the text's bytes up to here are put
  for (; bits != 0; bits &= bits - 1) {
    const auto next = static_cast<std::size_t>(std::countr_zero(bits));
    // A run between two replaced bytes is mostly short.
    std::memcpy(put, text + done, 16);
    if (next - done > 16) std::memcpy(put + 16, text + done + 16, SHOWN_COLUMN_MAX - 16);
    put += next - done;
    done = next;
    if (END_AT_NUL && text[next] == '\0') {
      size = next;
      break;
    }
    const ShownByte& shown = table[static_cast<unsigned char>(text[next])];
    std::memcpy(put, &shown, sizeof shown);
    put += shown.size;
    done = next + 1;
  }
  std::memcpy(put, text + done, SHOWN_COLUMN_MAX);
  put += size - done;
  std::memset(put, ' ', SHOWN_COLUMN_MAX);
  return put + (width - size);
}

inline std::uint64_t replaced_in(const char* text, std::size_t size, bool utf8) {
  const std::uint64_t in_text = (std::uint64_t{1} << size) - 1;
  return (utf8 ? replaced_bytes<true>(text) : replaced_bytes<false>(text)) & in_text;
}

}  // namespace shown_text_detail

inline char* put_shown_column(char* at, std::string_view text, std::size_t width, bool utf8) {
  using namespace shown_text_detail;
  return put_shown_bits<false>(at, text.data(), text.size(),
                               replaced_in(text.data(), text.size(), utf8), width,
                               SHOWN_TABLES[utf8 ? 1 : 0]);
}

inline char* put_shown_counted(char* at, const unsigned char* field, std::size_t width, bool utf8) {
  using namespace shown_text_detail;
  const char* const text = reinterpret_cast<const char*>(field + 1);
  const std::size_t size = field[0] < width ? field[0] : width;
  return put_shown_bits<true>(at, text, size, replaced_in(text, size, utf8), width,
                              SHOWN_TABLES[utf8 ? 1 : 0]);
}
