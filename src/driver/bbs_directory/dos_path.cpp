// A DOS path from CONFIG.BBS found on the host through the drive mappings,
// each directory as DOS would find it; the paths it cannot place are refused.
#include "driver/bbs_directory/dos_path.h"

#include <cstddef>
#include <utility>

#include "driver/bbs_directory/dos_names.h"
#include "platform/host_paths.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string quoted_path(std::string_view dos_path) {
  return "\nCONFIG.BBS names the bulletin directory " + std::string(dos_path);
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

HostDirectory resolve_dos_directory(std::string_view dos_path,
                                    const std::string& bbs_directory_label,
                                    const std::vector<DriveMapping>& drives,
                                    const ListDirectory& list) {
  std::string_view rest = dos_path;
  std::string path;  // the host directory built so far: "" or ending in "/"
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
      return {{}, unknown_drive_error(dos_path, letter)};
    path = as_directory_prefix(mapping->host_directory);
    // DOS keeps a current directory per drive; the emulator starts each at
    // its root, so "C:BULL" is taken from the root.
    rest.remove_prefix(2);
  } else if (!rest.empty() && is_separator(rest[0])) {
    return {{}, current_drive_error(dos_path)};
  }

  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (component.empty()) continue;
    if (component == "." || component == "..") {
      path += component;
      path += '/';
      continue;
    }
    const std::string listed = path.empty() ? std::string(".") : path;
    Found found = find_component(list ? list(listed) : std::nullopt, component);
    if (!found.clashes.empty()) {
      const std::string where =
          path.empty() ? (bbs_directory_label.empty() ? std::string("the BBS directory")
                                                      : bbs_directory_label)
                       : path;
      return {{}, clash_error(dos_path, where, component, found.clashes)};
    }
    path += found.name;
    path += '/';
  }
  return {path, {}};
}

std::string as_directory_prefix(std::string_view host_dir) {
  std::string prefix(host_dir);
  if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
  return prefix;
}
