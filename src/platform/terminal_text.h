// How the BBS's console text is shown on a Unix terminal: code page 437
// bytes as their Unicode characters (under a UTF-8 locale), and the PC text
// palette as ANSI select-graphic-rendition sequences.
#pragma once

#include <string>
#include <string_view>

/// Appends `text`, read as code page 437, to `out` in UTF-8. Bytes below
/// 0x80 stay as they are, control characters included.
void append_cp437_as_utf8(std::string& out, std::string_view text);

/// Appends one code page 437 byte of 0x80 or above to `out` in UTF-8.
void append_cp437_high_as_utf8(std::string& out, unsigned char byte);

/// The SGR sequence for a PC foreground colour 0 to 15 (2 green, 3 cyan,
/// 15 bright white), keeping the background.
std::string sgr_foreground(int colour);

/// The SGR sequence for a whole PC attribute byte: low four bits the
/// foreground, the next three the background (31: bright white on blue).
std::string sgr_attribute(int attribute);
