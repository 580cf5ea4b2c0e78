// Where a directory named in CONFIG.BBS is on the Unix host. The BBS runs in
// an emulator whose drives are directories of the host, and CONFIG.BBS
// names its bulletin directory as DOS sees it: "BULL\", "..\BULL\",
// "C:\BBS\BULL\", in any case. The run is started in the BBS's directory,
// so a path without a drive is found from there; a path with a drive needs
// the sysop to say, with --drive C=DIR, which host directory holds that
// drive's files. Each directory on the way is found the way DOS finds it,
// whatever its case on the host.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One emulated drive: its letter, A to Z, and the host directory that
/// holds its files (its root).
struct DriveMapping {
  char letter = 'C';
  std::string host_directory;
};

/// Reads the value of a --drive option, "C=/srv/dos/c": one letter A to Z
/// in either case (kept upper-case), '=', and a host directory of at least
/// one byte, taken as it is. Nothing when the letter, the '=' or the
/// directory is missing, the letter is not one, or the directory holds a
/// backslash (a host path here never does).
std::optional<DriveMapping> parse_drive_mapping(std::string_view text);

/// Lists a host directory: the names of all its entries (files and
/// directories alike, any order; "." and ".." may be there or not), or
/// nothing when it cannot be read or does not exist. It is handed the
/// directory as resolve_dos_directory has built it so far: "." for the
/// directory the run was started in, otherwise a path that ends with "/"
/// ("BULL/", "/srv/dos/c/", "/srv/dos/c/BBS/").
using ListDirectory =
    std::function<std::optional<std::vector<std::string>>(const std::string& host_directory)>;

/// The absolute path a host path stands for, every link followed; nothing
/// when it does not exist (Platform::real_path).
using RealPath = std::function<std::optional<std::string>(const std::string& host_path)>;

/// Where a DOS directory is on the host: `path`, or, when it cannot be
/// told, an `error` for the sysop (and `path` empty). `path` is "" for the
/// directory the run was started in and otherwise ends with "/", so that a
/// file name ("talmer.asc") can be put after it as it is.
struct HostDirectory {
  std::string path;
  std::string error;

  bool ok() const { return error.empty(); }
};

/// Finds on the host the directory `dos_path` that CONFIG.BBS names. A path
/// from a BBS file never leads off its drive: the emulator's program that
/// wrote CONFIG.BBS must not have the bulletins written into the host.
///
/// - Backslashes and slashes both separate directories; empty components
///   (doubled or trailing separators) and "." are skipped; ".." climbs back
///   one directory and, as in DOS, never above the drive's root. The result
///   never holds a backslash.
/// - A drive, "C:\BBS\BULL\" or "c:bbs\bull" alike: from the host directory
///   of the first of `drives` with that letter ("C:" alone is its root).
///   With no mapping for the letter (one whose host directory is empty or
///   holds a backslash counts as none): an error naming the path as written
///   and the --drive option that would tell it.
/// - No drive ("BULL\", "..\BULL\", ""): from the BBS directory, on the drive
///   whose mapped host directory holds `bbs_directory` (the BBS directory's
///   real path, found with `real`), so ".." climbs at most to that drive's
///   root; the result is named from the run's directory ("BULL\" gives
///   "BULL/", "" gives "") while it stays below it, else from the drive's
///   host directory. With no such mapping, a path that climbs above the BBS
///   directory is an error that asks for --drive.
/// - A path that starts with a separator but names no drive ("\BBS\BULL\")
///   is on the BBS's current drive, which the host cannot tell: an error
///   that asks for --bulletin-dir.
/// - Each component but "." and ".." is looked up in its parent's listing
///   (from `list`): the one entry equal to it ignoring ASCII case is used.
///   Two or more such entries, one of them written exactly so or not: an
///   error naming them (DOS cannot tell them apart, so the BBS may use
///   either). None, or a parent that cannot be listed: the component is
///   kept as written, so that opening the files there later reports the
///   missing directory.
/// - With `real`: the deepest directory of the result that exists, every
///   link followed, must be inside the drive's host directory (or the BBS
///   directory, when no drive holds it); else an error naming CONFIG.BBS,
///   the path and where it leads.
///
/// Messages are one paragraph each that begins with a line feed and names
/// CONFIG.BBS and the path as written, its control bytes shown as '?';
/// `bbs_directory_label` names the run's directory in them ("the BBS
/// directory" when empty).
HostDirectory resolve_dos_directory(std::string_view dos_path,
                                    const std::string& bbs_directory_label,
                                    const std::vector<DriveMapping>& drives,
                                    const ListDirectory& list, const RealPath& real = {},
                                    const std::string& bbs_directory = std::string());

/// `host_dir` with a "/" put after it when it does not end with one, so
/// that a file name can follow; "" stays "" (the run's own directory).
std::string as_directory_prefix(std::string_view host_dir);
