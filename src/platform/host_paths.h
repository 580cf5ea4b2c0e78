// Host paths as the sysop types them. A Unix path separates its directories
// with '/', and a backslash there is part of a name; a Windows path may use
// either, and the program's own paths always use '/', which every Windows
// call takes as well.
#pragma once

#include <string>
#include <string_view>

/// `text`, a host directory from the command line ("/srv/dos/c",
/// "D:\DOSBOX\C"), in the program's own form: on Windows each backslash
/// becomes '/'; on a POSIX system the text is kept as it is.
std::string host_path_from_user(std::string_view text);

/// `path`, in the program's own form, as the host writes it in a message:
/// on Windows each '/' a backslash ("C:\DOS\C\BBS\BULL\talmer.asc"); on
/// a POSIX system as it is. Only for what is shown: the journal and the
/// records keep the program's own form, the same on both systems.
std::string host_path_shown(std::string_view path);

/// A host directory as the examples of the messages give one: "/srv/dos/c"
/// on a POSIX system, "D:\DOSBOX\C" on Windows.
const char* host_directory_example();
