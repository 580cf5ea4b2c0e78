// Host paths on Windows: a backslash separates directories, as '/' does.
#include "platform/host_paths.h"

#include "platform/windows/wide_text.h"

std::string host_path_from_user(std::string_view text) {
  std::string path(text);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string host_path_shown(std::string_view path) {
  std::string shown(path);
  for (char& c : shown)
    if (c == '/') c = '\\';
  // A path held in UTF-8 is marked so, for the console to show it as such.
  if (is_utf8_beyond_ascii(shown)) return HOST_TEXT_BEGIN + shown + HOST_TEXT_END;
  return shown;
}

const char* host_directory_example() { return "D:\\DOSBOX\\C"; }
