// A file's text made safe for the sysop's terminal: control bytes shown as
// the PC's glyphs under UTF-8, else as "?"; never sent raw.
#include "platform/shown_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/terminal_text.h"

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

// A byte that goes out as it is: no control byte, and under UTF-8 none of
// code page 437's upper half either.
bool is_plain(unsigned char byte, bool utf8) {
  return !is_control(byte) && (byte < 0x80 || !utf8);
}

// Whether all eight bytes of `word` are printable ASCII, 0x20 to 0x7E: a
// byte below 0x20 borrows into its top bit when 0x20 is taken from it, one
// above 0x7E carries into it (or has it already) when 1 is added.
bool all_printable(std::uint64_t word) {
  constexpr std::uint64_t ONES = 0x0101010101010101ull;
  constexpr std::uint64_t TOPS = 0x8080808080808080ull;
  const std::uint64_t below = (word - 0x20 * ONES) & ~word & TOPS;
  const std::uint64_t above = ((word + ONES) | word) & TOPS;
  return (below | above) == 0;
}

// Where the run of plain bytes from `at` ends: eight bytes at a time while
// they are all printable ASCII, as nearly all of a name or a line is. The
// console listing and the preview pass every line through here; with the
// runs taken a byte at a time and appended a byte at a time, the run at
// 1,000,000 users took 0.99 s instead of 0.84 s and the preview 0.74 s
// instead of 0.48 s (bench/README.md).
std::size_t plain_run_end(std::string_view data, std::size_t at, bool utf8) {
  std::size_t end = at;
  for (std::uint64_t word; data.size() - end >= 8; end += 8) {
    std::memcpy(&word, data.data() + end, 8);
    if (!all_printable(word)) break;
  }
  while (end < data.size() && is_plain(static_cast<unsigned char>(data[end]), utf8)) ++end;
  return end;
}

}  // namespace

void append_shown(std::string& out, std::string_view data, bool utf8) {
  // The plain bytes between the others go in a run at a time; names are
  // mostly plain, so most texts are one run.
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t end = plain_run_end(data, at, utf8);
    out.append(data.data() + at, end - at);
    if (end == data.size()) break;
    const auto byte = static_cast<unsigned char>(data[end]);
    if (!is_control(byte))
      append_cp437_high_as_utf8(out, byte);
    else if (!utf8)
      out.push_back('?');
    else if (byte == 0x7F)
      out += DELETE_GLYPH;
    else
      out += CONTROL_GLYPHS[byte];
    at = end + 1;
  }
}
