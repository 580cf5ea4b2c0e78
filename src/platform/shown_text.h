// Text out of the BBS's files shown on the sysop's terminal. A caller picks
// his own name, and the BBS stores whatever bytes he typed; an escape
// sequence or a bare carriage return in a name would be obeyed by the
// terminal (move the cursor, retitle the window, rewrite the line above) if
// it went out raw. So such text is only ever shown: every control byte is
// turned into something visible before it reaches the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
char* put_shown_column(char* at, std::string_view text, std::size_t width, bool utf8);
