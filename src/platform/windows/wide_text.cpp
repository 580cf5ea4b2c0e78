// UTF-8 and code page 437 to UTF-16 and back, wide paths, error texts.
#include "platform/windows/wide_text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

namespace {

// Past this many characters a path no longer fits the old limit (MAX_PATH,
// less room for a file name that a directory must leave).
constexpr std::size_t SHORT_PATH_LIMIT = MAX_PATH - 12;

// Measures first, then converts into a buffer of exactly that size. Failure comes back as an empty
// string, which widen() takes as its cue to try the other code page.
std::wstring convert(UINT code_page, DWORD flags, std::string_view text) {
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), n);
  return wide;
}

std::string to_code_page(UINT code_page, std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::wstring widen(std::string_view text) {
  if (text.empty()) return std::wstring();
  // MB_ERR_INVALID_CHARS makes a malformed sequence fail the call. Without it bad bytes would turn
  // into replacement characters and the fallback to 437 would never run: a lone 0x81 fails here
  // and is then read as ü.
  std::wstring wide = convert(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  if (wide.empty()) wide = convert(437, 0, text);
  return wide;
}

std::string narrow(std::wstring_view text) { return to_code_page(CP_UTF8, text); }

bool is_utf8_beyond_ascii(std::string_view text) {
  const bool beyond = std::any_of(text.begin(), text.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyond && !convert(CP_UTF8, MB_ERR_INVALID_CHARS, text).empty();
}

std::string program_text(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  BOOL lost = FALSE;
  // Without WC_NO_BEST_FIT_CHARS a character outside 437 could become a look-alike without setting
  // `lost`.
  const int n = WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                    nullptr, &lost);
  if (n <= 0 || lost) return narrow(text);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(), n, nullptr,
                      &lost);
  // Bytes of 437 can happen to be valid UTF-8, and widen() would then read them as something else:
  // ├⌐ is C3 A9 in 437, which reads back as é. Such a text is kept in UTF-8 instead.
  if (lost || widen(bytes) != text) return narrow(text);
  return bytes;
}

std::wstring wide_path(const std::string& name) {
  std::wstring path = widen(name);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  // The limit works out at 248 characters. A shorter path goes out as it is, even a relative one.
  if (path.size() < SHORT_PATH_LIMIT || path.rfind(L"\\\\?\\", 0) == 0) return path;
  // Windows does not resolve relative parts or ".." behind the prefix, so the path is made
  // absolute first. This call's count includes the closing null and the next one's does not, hence
  // the check that `got` is below `n`.
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  // A share (\\server\share\...) takes the prefix's own form for shares.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string system_error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The system allocated the buffer, so the text is copied out before LocalFree.
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' ||
                           text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "Windows error " + std::to_string(code);
  return to_code_page(437, text);
}
