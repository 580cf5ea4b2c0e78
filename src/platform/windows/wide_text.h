// Text between the program and the Win32 API. The program holds names as
// bytes: UTF-8 from the command line, code page 437 from the BBS's files;
// Windows takes UTF-16. Paths are given to the wide calls in a form that
// has no length limit, and the system's error texts come back as code page
// 437, as everything the console shows.
#pragma once

#include <string>
#include <string_view>

/// `text` in UTF-16: read as UTF-8 when it is valid UTF-8, else as code
/// page 437, the way DOS wrote a name that is not.
std::wstring widen(std::string_view text);

/// `text` in UTF-8.
std::string narrow(std::wstring_view text);

/// `text` as the program holds a name or a word: in code page 437 when it
/// has only characters of that code page (so that it shows and compares as
/// the BBS's own text does), else in UTF-8 (so that no character of a host
/// path is lost). widen() reads either back.
std::string program_text(std::wstring_view text);

/// `name`, a path as the program holds it ('/' or '\' between directories),
/// for the wide file calls: with backslashes, and, when it is long enough
/// to pass MAX_PATH, made absolute under the "\\?\" prefix that lifts the
/// limit.
std::wstring wide_path(const std::string& name);

/// The system's text for a Win32 error code, in code page 437, without the
/// full stop and line end Windows puts after it ("Access denied").
std::string system_error_text(unsigned long code);

/// Around a host path in a message that is UTF-8 (one with a character
/// code page 437 lacks, "Łódź BBS"), among the code page 437 text of the
/// rest: the console shows it as UTF-8, not as the 437 characters of its
/// bytes. Control bytes no shown text holds (a message's names have theirs
/// as '?').
inline constexpr char HOST_TEXT_BEGIN = '\x0e';
inline constexpr char HOST_TEXT_END = '\x0f';

/// Whether `text` is valid UTF-8 with at least one byte past ASCII: a name
/// the program holds in UTF-8 (program_text), which widen() reads so.
bool is_utf8_beyond_ascii(std::string_view text);
