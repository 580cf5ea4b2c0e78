// A caller's name as it goes into the bulletins and RATIO.LOG. The BBS shows
// the bulletins to every caller, whose terminal obeys ANSI sequences, and
// the sysop reads RATIO.LOG on his; a name carrying an escape byte could
// recolour, clear or redraw either screen, and a carriage return, a line
// feed, a backspace or a form feed would break a row or the page. So every
// control byte (0x01 to 0x1F and 0x7F) is replaced: every other byte of the
// name, code page 437 letters and box characters included, is kept as the
// BBS stores it.
#pragma once

#include <string>
#include <string_view>

/// `text` with every control byte (0x01 to 0x1F, 0x7F) replaced by '?',
/// all other bytes and the length unchanged.
///
/// When `text` holds no control byte, the result is `text` itself (a view of
/// the caller's bytes; nothing is copied or allocated, and `buffer` is not
/// touched). Otherwise the changed copy is written into `buffer`, replacing
/// what it held, and the result views `buffer`: it stays valid until
/// `buffer` is next changed. A caller that keeps one buffer for a whole pass
/// allocates at most as often as a longer name than any before needs it.
std::string_view escape_free(std::string_view text, std::string& buffer);
