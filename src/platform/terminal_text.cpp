// Code page 437 bytes as UTF-8 and the PC's colours as SGR sequences, for the
// console on a Unix terminal.
#include "platform/terminal_text.h"

#include <cstdint>

namespace {

// Code page 437, 0x80 to 0xFF, as Unicode code points.
constexpr std::uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// PC palette index (0 to 7) to ANSI colour number.
constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_utf8(std::string& out, std::uint32_t cp) {
  char bytes[3];
  std::size_t size = 0;
  if (cp < 0x800) {
    bytes[size++] = static_cast<char>(0xC0 | (cp >> 6));
  } else {
    bytes[size++] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  bytes[size++] = static_cast<char>(0x80 | (cp & 0x3F));
  out.append(bytes, size);
}

std::string foreground_code(int colour) {
  colour &= 0x0F;
  int base = colour >= 8 ? 90 : 30;
  return std::to_string(base + ANSI_OF_PC[colour & 7]);
}

}  // namespace

void append_cp437_as_utf8(std::string& out, std::string_view text) {
  // The bytes below 0x80, nearly all of any text, go in a run at a time.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    out.append(text.data() + at, end - at);
    if (end == text.size()) break;
    append_utf8(out, CP437_HIGH[static_cast<unsigned char>(text[end]) - 0x80]);
    at = end + 1;
  }
}

void append_cp437_high_as_utf8(std::string& out, unsigned char byte) {
  append_utf8(out, CP437_HIGH[byte - 0x80]);
}

std::string sgr_foreground(int colour) { return "\x1b[" + foreground_code(colour) + "m"; }

std::string sgr_attribute(int attribute) {
  int background = (attribute >> 4) & 7;
  return "\x1b[0;" + foreground_code(attribute & 0x0F) + ";" +
         std::to_string(40 + ANSI_OF_PC[background]) + "m";
}
