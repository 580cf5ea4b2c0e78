/*
 * Heals a swap cut short by renaming the files either back to their earlier names or on to their
 * final ones. run_swap_repair takes the lock and the names, has the cut analysed, and picks one of
 * the two lists of renames. leaves_files_in_step first plays that list through on sizes alone, so
 * a list that would not end well is refused before a file is touched. Then the renames are made in
 * order and the directory is synced; a dry run goes through the same checks and prints the list
 * without renaming.
 */
#include "driver/swap_repair.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbsdata/bbs_files.h"
#include "driver/bbs_names.h"
#include "driver/exit_status.h"
#include "driver/interrupted_rotation.h"
#include "driver/run_messages.h"
#include "driver/run_start.h"
#include "driver/user_file_swap.h"

namespace {

// Where the renames would leave the BBS's three files: in step (whole
// records, as many users in each) or not. Traces that only look like a swap
// cut short (a stray MAINT.TMP beside a backup deleted by hand) fail this,
// and the renames are then left to the sysop.
bool leaves_files_in_step(Platform& platform, const BbsNames& names,
                          const std::vector<std::pair<std::string, std::string>>& renames) {
  std::map<std::string, std::optional<std::uint64_t>> sizes;
  // Asks the platform for a size once per name; from then on the map stands for the directory as
  // the renames would leave it. The references stay good because std::map does not move its
  // entries.
  auto size_of = [&](const std::string& name) -> std::optional<std::uint64_t>& {
    auto it = sizes.find(name);
    if (it == sizes.end()) it = sizes.emplace(name, platform.file_size(name)).first;
    return it->second;
  };
  for (const auto& [from, to] : renames) {
    std::optional<std::uint64_t> moved = size_of(from);
    // The source must exist and the target be free at this point in the list. USERS.BA$ to
    // USERS.BBS passes only if an earlier rename has moved USERS.BBS away.
    if (!moved || size_of(to)) return false;
    size_of(to) = moved;
    size_of(from).reset();
  }
  std::optional<std::uint64_t> users;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<std::uint64_t> size = size_of(names.bbs[i]);
    if (!size || *size % USER_FILES[i].record_size != 0) return false;
    const std::uint64_t records = *size / USER_FILES[i].record_size;
    // The first file sets the count and the others must equal it. Three empty files pass, with 0
    // users each.
    if (users && records != *users) return false;
    users = records;
  }
  return true;
}

}  // namespace

int run_swap_repair(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  BbsNames names;
  if (!lock_and_find_names(platform, &names)) return finish_with(console, EXIT_FAILED);

  const InterruptedRotation cut = find_interrupted_rotation(platform, names);
  const auto& renames = line.go_back ? cut.go_back : cut.finish;
  if (renames.empty())
    return finish_with(console, EXIT_FAILED,
                "\nNo swap is cut short here: there is nothing to " +
                    std::string(line.go_back ? "go back from" : "finish") +
                    ". Nothing was changed.\n");

  // Must stay ahead of the loop, which has no way back once a rename is made.
  if (!leaves_files_in_step(platform, names, renames))
    return finish_with(console, EXIT_FAILED,
                       cut.report + "\nThese renames would not leave " + names.bbs[0] +
                           ", " + names.bbs[1] + " and " + names.bbs[2] +
                           " whole and in step: the files are not what a swap cut short "
                           "leaves. Look at them and put them right by hand. Nothing was "
                           "changed.\n");
  const std::string verb = line.dry_run ? "would rename " : "renamed ";
  for (std::size_t i = 0; i < renames.size(); ++i) {
    const auto& [from, to] = renames[i];
    std::string error;
    // Earlier renames stay in place when one fails, so the cut is analysed afresh for the report.
    // A dry run skips the call and goes on to print.
    if (!line.dry_run && !platform.rename_noreplace(from, to, &error)) {
      // Told as the next start would tell it: where every file is now.
      return finish_with(console, EXIT_NOT_ROTATED,
                  "\nUnable to rename " + from + " to " + to + ": " + error +
                      find_interrupted_rotation(platform, names).report + "\n");
    }
    console.write_out(verb + from + " to " + to + "\n");
  }
  if (line.dry_run) {
    console.write_out("Nothing was changed.\n");
    return finish_with(console, EXIT_DONE, "");
  }
  const bool synced = sync_names(platform, {"."});
  console.write_out(line.go_back ? "The BBS's files are as they were before the cut run.\n"
                                 : "The cut run's swap is finished.\n");
  // A failed sync changes the exit status even though the renames were made, since they may not
  // survive a power failure.
  return finish_with(console, synced ? EXIT_DONE : EXIT_NOT_ROTATED, "");
}
