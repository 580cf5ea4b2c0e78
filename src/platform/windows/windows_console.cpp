// The console on Windows: a console window in UTF-16, or bytes by its code page.
#include "platform/windows/windows_console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

#include "platform/shown_text.h"
#include "platform/terminal_text.h"
#include "platform/windows/wide_text.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {

// GetConsoleMode succeeds only on a console handle, so a file, a pipe or NUL gives false.
bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// Goes on after a partial write, at most 1 MiB a call. A write that takes nothing counts as a
// failure, or the loop would never end.
bool write_bytes(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
    if (!WriteFile(handle, data, want, &n, nullptr) || n == 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

bool write_console(HANDLE handle, const std::wstring& text) {
  const wchar_t* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(left < 8192 ? left : 8192);
    if (!WriteConsoleW(handle, p, want, &n, nullptr) || n == 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

// UTF-8 as the characters of a code page, '?' for a character it lacks.
std::string utf8_in_code_page(std::string_view utf8, unsigned code_page) {
  const std::wstring wide = widen(utf8);
  const int n = static_cast<int>(wide.size());
  if (n == 0) return std::string();
  const int m = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                    "?", nullptr);
  if (m <= 0) return std::string(utf8);
  std::string bytes(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), n, bytes.data(), m, "?",
                      nullptr);
  return bytes;
}

}  // namespace

void append_stream_text(std::string& out, std::string_view message, bool glyphs, bool shown) {
  while (!message.empty()) {
    const std::size_t begin = message.find(HOST_TEXT_BEGIN);
    const std::string_view cp437 = message.substr(0, begin);
    if (shown)
      append_shown(out, cp437, glyphs);
    else if (glyphs)
      append_cp437_as_utf8(out, cp437);
    else
      out.append(cp437);
    if (begin == std::string_view::npos) break;
    message.remove_prefix(begin + 1);
    const std::size_t end = message.find(HOST_TEXT_END);
    const std::string_view utf8 = message.substr(0, end);
    if (glyphs)
      out.append(utf8);
    else
      out += utf8_in_code_page(utf8, 437);
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
}

std::string stream_text(std::string_view message, bool glyphs, bool shown) {
  std::string out;
  append_stream_text(out, message, glyphs, shown);
  return out;
}

std::wstring console_window_text(std::string_view message) {
  return widen(stream_text(message, true));
}

std::string redirected_text(std::string_view message, unsigned code_page) {
  if (code_page == 437) return stream_text(message, false);
  const std::string utf8 = stream_text(message, true);
  return code_page == CP_UTF8 ? utf8 : utf8_in_code_page(utf8, code_page);
}

WindowsConsole::WindowsConsole() {
  out_.handle = GetStdHandle(STD_OUTPUT_HANDLE);
  err_.handle = GetStdHandle(STD_ERROR_HANDLE);
  out_.console = is_console(out_.handle);
  err_.console = is_console(err_.handle);
  code_page_ = GetConsoleOutputCP();
  if (code_page_ == 0) code_page_ = GetOEMCP();  // no console at all (a scheduled task)
  // Every stream but one of code page 437 takes UTF-8 from here, so that a
  // character of a host path that 437 lacks reaches another code page.
  out_glyphs_ = out_.console || code_page_ != 437;
  err_glyphs_ = err_.console || code_page_ != 437;
  // A sysop who sets NO_COLOR wants his console left as it is.
  const char* no_color = std::getenv("NO_COLOR");
  if (out_.console && (no_color == nullptr || no_color[0] == '\0')) {
    DWORD mode = 0;
    if (GetConsoleMode(out_.handle, &mode)) {
      saved_mode_ = mode;
      if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        colour_ = true;
      } else if (SetConsoleMode(out_.handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        colour_ = true;
        mode_changed_ = true;
      }
    }
  }
}

// The order matters: the colour reset must reach the console while it still interprets escape
// sequences, so the old mode comes back only after the flush.
WindowsConsole::~WindowsConsole() {
  if (coloured_anything_) pending_ += "\x1b[0m";
  (void)flush();
  if (mode_changed_) SetConsoleMode(out_.handle, saved_mode_);
}

bool WindowsConsole::send(const Stream& stream, const std::string& text) {
  if (text.empty()) return true;
  if (stream.console) return write_console(stream.handle, widen(text));
  if (code_page_ == 437 || code_page_ == CP_UTF8)
    return write_bytes(stream.handle, text.data(), text.size());
  const std::string bytes = utf8_in_code_page(text, code_page_);
  return write_bytes(stream.handle, bytes.data(), bytes.size());
}

void WindowsConsole::put(std::string_view text) {
  append_stream_text(pending_, text, out_glyphs_, false);
  put_ready();
}

// A console sees each write at once; redirected output gathers until 64 KiB are pending, or until
// something calls flush().
void WindowsConsole::put_ready() {
  if (out_.console || pending_.size() >= 64 * 1024) (void)flush();
}

// colour_ also tells that escape sequences are understood. These two erase the screen and move the
// cursor to the top left.
void WindowsConsole::clear_screen() {
  if (colour_) put("\x1b[2J\x1b[H");
}

void WindowsConsole::set_text_colour(int colour) {
  if (!colour_) return;
  coloured_anything_ = true;
  put(sgr_foreground(colour));
}

void WindowsConsole::set_text_attribute(int attribute) {
  if (!colour_) return;
  coloured_anything_ = true;
  put(sgr_attribute(attribute));
}

void WindowsConsole::write_coloured(std::string_view text) { put(text); }

void WindowsConsole::write_shown(std::string_view text) {
  append_stream_text(pending_, text, out_glyphs_, true);
  put_ready();
}

void WindowsConsole::write_out(std::string_view text) { put(text); }

// Appended with no conversion, so the caller must pass text already in the form shows_utf8()
// reports.
void WindowsConsole::write_ready(std::string_view text) {
  pending_.append(text);
  put_ready();
}

void WindowsConsole::write_err(std::string_view text) {
  (void)flush();
  (void)send(err_, stream_text(text, err_glyphs_));
}

// A failure is final: later text is dropped unsent and each further call gives false.
bool WindowsConsole::flush() {
  if (!failed_ && !send(out_, pending_)) failed_ = true;
  pending_.clear();
  return !failed_;
}

int WindowsConsole::columns() {
  if (!out_.console) return 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_.handle, &info)) return 0;
  // Both edges are inclusive: Left 0 and Right 79 make 80 columns.
  return info.srWindow.Right - info.srWindow.Left + 1;
}
