// A path as a message shows it on the system the tests are built for: as
// written on POSIX, with backslashes on Windows. The tests spell their
// expected messages with '/', as the journal and the records keep paths.
#pragma once

#include <string>

inline std::string host_form(std::string text) {
#ifdef _WIN32
  for (char& c : text)
    if (c == '/') c = '\\';
#endif
  return text;
}
