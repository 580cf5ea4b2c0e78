#include "driver/swap_repair.h"

#include <string>

#include "driver/bbs_names.h"
#include "driver/exit_status.h"
#include "driver/run_messages.h"
#include "driver/interrupted_rotation.h"
#include "driver/user_file_swap.h"

namespace {


}  // namespace

int run_swap_repair(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  std::string error;
  if (!platform.lock_directory(".", &error))
    return finish_with(console, EXIT_FAILED,
                "\nUnable to lock the BBS directory: " + error + ".\nNothing was changed.\n");
  const NamesResult found = find_bbs_names(platform);
  if (!found.clash.empty()) return finish_with(console, EXIT_FAILED, found.clash);

  const InterruptedRotation cut = find_interrupted_rotation(platform, found.names);
  const auto& renames = line.go_back ? cut.go_back : cut.finish;
  if (renames.empty())
    return finish_with(console, EXIT_FAILED,
                "\nNo swap is cut short here: there is nothing to " +
                    std::string(line.go_back ? "go back from" : "finish") +
                    ". Nothing was changed.\n");

  const std::string verb = line.dry_run ? "would rename " : "renamed ";
  for (std::size_t i = 0; i < renames.size(); ++i) {
    const auto& [from, to] = renames[i];
    if (!line.dry_run && !platform.rename_noreplace(from, to, &error)) {
      // Told as the next start would tell it: where every file is now.
      return finish_with(console, EXIT_NOT_ROTATED,
                  "\nUnable to rename " + from + " to " + to + ": " + error +
                      find_interrupted_rotation(platform, found.names).report + "\n");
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
  return finish_with(console, synced ? EXIT_DONE : EXIT_NOT_ROTATED, "");
}
