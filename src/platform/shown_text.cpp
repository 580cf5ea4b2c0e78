// A file's text made safe for the sysop's terminal: control bytes shown as
// the PC's glyphs under UTF-8, else as "?"; never sent raw.
#include "platform/shown_text.h"

#include <cstddef>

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

}  // namespace

void append_shown(std::string& out, std::string_view data, bool utf8) {
  // The bytes between control bytes go out a run at a time; names are mostly
  // plain, so most texts are one run.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i <= data.size(); ++i) {
    if (i < data.size() && !is_control(static_cast<unsigned char>(data[i]))) continue;
    std::string_view run = data.substr(run_start, i - run_start);
    if (utf8)
      append_cp437_as_utf8(out, run);
    else
      out += run;
    if (i == data.size()) break;
    auto byte = static_cast<unsigned char>(data[i]);
    if (!utf8)
      out.push_back('?');
    else if (byte == 0x7F)
      out += DELETE_GLYPH;
    else
      out += CONTROL_GLYPHS[byte];
    run_start = i + 1;
  }
}
