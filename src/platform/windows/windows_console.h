// The console on Windows. In a console window the code page 437 text shows
// as the PC showed it, whatever the window's code page: it goes out as
// UTF-16 through WriteConsoleW, control bytes of a caller's name as their
// PC glyphs. Colours and clearing go through the console's virtual-terminal
// mode where it has one, and not at all where it has none or NO_COLOR is
// set. Redirected to a file or a pipe, the bytes follow the console's
// output code page (the system's OEM code page when there is no console):
// under 437 the bytes as the BBS stores them; under 65001 (chcp 65001)
// UTF-8, as a POSIX build writes under a UTF-8 locale; under any other the
// characters in that code page, '?' for one it lacks. The error stream
// follows the same rule for where it goes. A host path in a message that
// code page 437 cannot hold ("Łódź BBS") comes marked (HOST_TEXT_BEGIN,
// wide_text.h) and goes out as its own characters by the same rules.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

/// A message (code page 437, with host paths in UTF-8 between
/// HOST_TEXT_BEGIN and HOST_TEXT_END) as a stream takes it: in UTF-8 for a
/// stream of `glyphs` (a console window, code page 65001), each control
/// byte of the 437 text kept (`shown`: as its PC glyph); else in code page
/// 437, a host path's character that code page lacks as '?'.
std::string stream_text(std::string_view message, bool glyphs, bool shown = false);
/// stream_text appended to `out`.
void append_stream_text(std::string& out, std::string_view message, bool glyphs, bool shown);

/// The text handed to WriteConsoleW for `message` in a console window.
std::wstring console_window_text(std::string_view message);

/// The bytes of `message` on a stream redirected under `code_page`: 437's
/// own, UTF-8 under 65001, else that code page's, '?' for a character it
/// lacks.
std::string redirected_text(std::string_view message, unsigned code_page);

class WindowsConsole : public Console {
 public:
  /// Looks at the standard handles and the code page once, and turns on
  /// the virtual-terminal mode of a console window that takes colours.
  WindowsConsole();
  /// Puts the colours and the console's mode back as they were.
  ~WindowsConsole() override;

  void clear_screen() override;
  void set_text_colour(int colour) override;
  void set_text_attribute(int attribute) override;
  void write_coloured(std::string_view text) override;
  void write_shown(std::string_view text) override;
  void write_out(std::string_view text) override;
  bool shows_utf8() const override { return out_glyphs_; }
  void write_ready(std::string_view text) override;
  void write_err(std::string_view text) override;
  bool flush() override;
  /// The width of the console window; 0 off a console.
  int columns() override;

 private:
  // How text goes to one of the two streams.
  struct Stream {
    void* handle = nullptr;
    bool console = false;  // a console window: UTF-16 through WriteConsoleW
  };

  void put(std::string_view text);
  void put_ready();
  // `text` (UTF-8 when glyphs_, else code page 437) sent to `stream`.
  bool send(const Stream& stream, const std::string& text);

  Stream out_, err_;
  unsigned code_page_ = 437;    // of a redirected stream
  bool out_glyphs_ = false;     // standard output takes UTF-8 (PC glyphs for control bytes)
  bool err_glyphs_ = false;
  bool colour_ = false;
  bool coloured_anything_ = false;
  bool failed_ = false;
  unsigned long saved_mode_ = 0;
  bool mode_changed_ = false;
  std::string pending_;
};
