// A path as a message shows it on the system the tests are built for: as
// written on POSIX, with backslashes on Windows. The tests spell their
// expected messages with '/', as the journal and the records keep paths;
// the one error text with a slash of its own, "Input/output error", keeps it.
#pragma once

#include <string>

inline std::string host_form(std::string text) {
#ifdef _WIN32
  for (char& c : text)
    if (c == '/') c = '\\';
  const std::string error = "Input\\output";
  for (std::size_t at = text.find(error); at != std::string::npos; at = text.find(error, at))
    text[at + 5] = '/';
#endif
  return text;
}
