// Host paths on a POSIX system: taken as typed, a backslash part of a name.
#include "platform/host_paths.h"

std::string host_path_from_user(std::string_view text) { return std::string(text); }

std::string host_path_shown(std::string_view path) { return std::string(path); }

const char* host_directory_example() { return "/srv/dos/c"; }
