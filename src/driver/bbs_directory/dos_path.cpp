// A DOS path from CONFIG.BBS found on the host through the drive mappings,
// each directory as DOS would find it; the paths it cannot place are refused.
#include "driver/bbs_directory/dos_path.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "driver/bbs_directory/dos_names.h"
#include "platform/host_paths.h"
#include "platform/shown_text.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string shown(std::string_view text) {
  std::string out;
  append_shown(out, text, false);
  return out;
}

std::string quoted_path(std::string_view dos_path) {
  return "\nCONFIG.BBS names the bulletin directory " + shown(dos_path);
}

std::string climbs_error(std::string_view dos_path) {
  return quoted_path(dos_path) +
         ", which climbs above the BBS directory: this host cannot tell where that leads on "
         "the BBS's drive. Add --drive X=DIR for the drive whose directory DIR holds the BBS "
         "directory (or give the directory with --bulletin-dir DIR).";
}

std::string outside_error(std::string_view dos_path, const std::string& where,
                          const std::string& fence) {
  return quoted_path(dos_path) + ", which leads to " + shown(where) + ", outside " +
         shown(fence) +
         ": a path from CONFIG.BBS never leads off its drive, and nothing is written there. "
         "Mend CONFIG.BBS's bulletin directory (or give the directory with --bulletin-dir DIR).";
}

std::string unknown_drive_error(std::string_view dos_path, char letter) {
  const std::string drive = std::string(1, letter) + ":";
  return quoted_path(dos_path) + ", on drive " + drive +
         ", which this host does not know: add --drive " + std::string(1, letter) +
         "=DIR, DIR being the directory that holds drive " + drive +
         "'s files (or give the directory with --bulletin-dir DIR).";
}

std::string current_drive_error(std::string_view dos_path) {
  return quoted_path(dos_path) +
         ", on the drive the BBS runs from, which this host cannot tell: give the "
         "directory with --bulletin-dir DIR.";
}

std::string clash_error(std::string_view dos_path, const std::string& where,
                        std::string_view component, const std::vector<std::string>& clashes) {
  return quoted_path(dos_path) + ", and in " + where + " its directory " +
         std::string(component) + " is there " + clash_listing(clashes) +
         ": DOS cannot tell them apart, so the run cannot know which the BBS uses. Keep one "
         "(move " + (clashes.size() == 2 ? "the other" : "the others") +
         " away) and run again, or give the directory with --bulletin-dir DIR.";
}

// The name a directory entry has on the host: the one DOS takes for it,
// else the name as written. Two entries DOS cannot tell apart are a clash
// even when one of them is written exactly so: inside the emulator the BBS
// may see either, so its bulletins may be in the other.
struct Found {
  std::string name;
  std::vector<std::string> clashes;
};

Found find_component(const std::optional<std::vector<std::string>>& entries,
                     std::string_view component) {
  if (!entries) return {std::string(component), {}};
  NameLookup lookup = find_dos_name(*entries, component);
  if (lookup.found) return {*lookup.found, {}};
  if (!lookup.clashes.empty()) return {{}, lookup.clashes};
  return {std::string(component), {}};
}

}  // namespace

std::optional<DriveMapping> parse_drive_mapping(std::string_view text) {
  if (text.size() < 3 || !is_letter(text[0]) || text[1] != '=') return std::nullopt;
  // A Windows sysop writes his drive's folder with backslashes, which the
  // host's own form turns into '/'; a Unix path keeps a backslash, and
  // none may stand in the result.
  std::string directory = host_path_from_user(text.substr(2));
  if (directory.find('\\') != std::string::npos) return std::nullopt;
  return DriveMapping{upper(text[0]), std::move(directory)};
}

namespace {

std::vector<std::string> split_host_path(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joined(const std::string& root, const std::vector<std::string>& parts,
                   std::size_t from = 0) {
  std::string path = root;
  for (std::size_t i = from; i < parts.size(); ++i) path += parts[i] + "/";
  return path;
}

// Whether `path` is `root` or inside it (both absolute, no trailing '/').
bool inside(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

}  // namespace

namespace {

// The directory as DOS walks it: a root (a drive's host directory, or ""
// for the BBS directory when no drive holds it) and the directories below
// it, which ".." can climb back up but never above.
struct DosWalk {
  std::string root;
  std::vector<std::string> below;
  std::size_t bbs_depth = 0;  // how many of `below` lead to the BBS directory
  bool on_a_drive = false;
  bool relative_on_drive = false;
  std::size_t relative_depth = 0;
};

// Where the walk starts: the root of the path's drive (its letter taken off
// `rest`), or for a relative path the drive whose host directory holds the
// BBS directory. The error text when the path names no drive it can.
std::optional<std::string> start_walk(std::string_view dos_path, std::string_view& rest,
                                      const std::vector<DriveMapping>& drives,
                                      const RealPath& real, const std::string& bbs_directory,
                                      DosWalk& walk) {
  if (rest.size() >= 2 && is_letter(rest[0]) && rest[1] == ':') {
    const char letter = upper(rest[0]);
    const DriveMapping* mapping = nullptr;
    for (const DriveMapping& drive : drives) {
      if (upper(drive.letter) == letter) {
        mapping = &drive;
        break;
      }
    }
    // A mapping made by hand rather than parsed could hold a backslash; the
    // result must not, or a Unix open would take it as part of a name.
    if (mapping == nullptr || mapping->host_directory.empty() ||
        mapping->host_directory.find('\\') != std::string::npos)
      return unknown_drive_error(dos_path, letter);
    walk.root = as_directory_prefix(mapping->host_directory);
    walk.on_a_drive = true;
    // DOS keeps a current directory per drive; the emulator starts each at
    // its root, so "C:BULL" is taken from the root.
    rest.remove_prefix(2);
  } else if (!rest.empty() && is_separator(rest[0])) {
    return current_drive_error(dos_path);
  } else if (real && !bbs_directory.empty()) {
    // A relative path is on the drive whose host directory holds the BBS
    // directory, so ".." can climb to that drive's root and no further.
    for (const DriveMapping& drive : drives) {
      if (drive.host_directory.empty()) continue;
      const std::optional<std::string> drive_root = real(drive.host_directory);
      if (!drive_root || !inside(bbs_directory, *drive_root)) continue;
      walk.root = as_directory_prefix(drive.host_directory);
      walk.below = split_host_path(std::string_view(bbs_directory).substr(drive_root->size()));
      walk.bbs_depth = walk.below.size();
      walk.relative_depth = walk.bbs_depth;
      walk.relative_on_drive = true;
      walk.on_a_drive = true;
      break;
    }
  }
  return std::nullopt;
}

// A link on the way may still lead elsewhere: the deepest directory of the
// path that exists must be inside the drive (or the BBS directory). The
// error text when it is not.
std::optional<std::string> leaves_its_drive(std::string_view dos_path, const DosWalk& walk,
                                            const RealPath& real) {
  if (!real) return std::nullopt;
  const std::optional<std::string> fence = real(walk.root.empty() ? std::string(".") : walk.root);
  if (!fence) return std::nullopt;
  std::vector<std::string> parts = walk.below;
  for (;;) {
    const std::string probe = joined(walk.root, parts);
    if (const auto where = real(probe.empty() ? std::string(".") : probe)) {
      if (!inside(*where, *fence)) return outside_error(dos_path, *where, *fence);
      return std::nullopt;
    }
    if (parts.empty()) return std::nullopt;
    parts.pop_back();
  }
}

}  // namespace

HostDirectory resolve_dos_directory(std::string_view dos_path,
                                    const std::string& bbs_directory_label,
                                    const std::vector<DriveMapping>& drives,
                                    const ListDirectory& list, const RealPath& real,
                                    const std::string& bbs_directory) {
  std::string_view rest = dos_path;
  DosWalk walk;
  if (auto error = start_walk(dos_path, rest, drives, real, bbs_directory, walk))
    return {{}, *error};
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!walk.below.empty()) {
        walk.below.pop_back();
        walk.bbs_depth = std::min(walk.bbs_depth, walk.below.size());
      } else if (!walk.on_a_drive) {
        return {{}, climbs_error(dos_path)};
      }
      continue;  // as in DOS, ".." at a drive's root stays there
    }
    const std::string listed = joined(walk.root, walk.below);
    Found found = find_component(list ? list(listed.empty() ? std::string(".") : listed)
                                      : std::nullopt,
                                 component);
    if (!found.clashes.empty()) {
      const std::string where =
          listed.empty() ? (bbs_directory_label.empty() ? std::string("the BBS directory")
                                                        : bbs_directory_label)
                         : listed;
      return {{}, clash_error(dos_path, where, component, found.clashes)};
    }
    walk.below.push_back(found.name);
  }
  if (auto error = leaves_its_drive(dos_path, walk, real)) return {{}, *error};
  // Still inside the BBS directory: named from it, as the run's own files
  // are; elsewhere on the drive, from the drive's host directory.
  return {walk.relative_on_drive && walk.bbs_depth == walk.relative_depth
              ? joined("", walk.below, walk.bbs_depth)
              : joined(walk.root, walk.below),
          {}};
}

std::string as_directory_prefix(std::string_view host_dir) {
  std::string prefix(host_dir);
  if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
  return prefix;
}
