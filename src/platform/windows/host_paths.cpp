// Host paths on Windows: a backslash separates directories, as '/' does.
#include "platform/host_paths.h"

std::string host_path_from_user(std::string_view text) {
  std::string path(text);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}
