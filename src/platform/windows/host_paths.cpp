// Host paths on Windows: a backslash separates directories, as '/' does.
#include "platform/host_paths.h"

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
  return shown;
}

const char* host_directory_example() { return "D:\\DOSBOX\\C"; }
