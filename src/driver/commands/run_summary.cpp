// The summary line of a quiet run.
#include "driver/commands/run_summary.h"

#include <cstdio>

// Joins the clock reading, the settings text and the tally into one line with a single line feed
// at its end. The figures are printed as the tally holds them, with no adding up or checking here,
// and a line feed inside `settings` would split the line.
std::string run_summary_line(const LocalTime& now, std::string_view settings,
                             const PreviewTally& tally, int status) {
  char when[32];
  // A stamp with a four-digit year takes 19 characters and the terminator, well within the 32
  // bytes.
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  auto count = [](std::uint64_t n) { return std::to_string(n); };
  std::string line = when;
  line += " talmerune: ";
  line += settings;
  line += "; users read " + count(tally.read) + ", kept " + count(tally.kept) + ", exempt " +
          count(tally.exempt) + ", dropped " + count(tally.dropped) + " (for level " +
          count(tally.dropped_for_level) + ", for inactivity " +
          count(tally.dropped_for_inactivity) + ", for both " + count(tally.dropped_for_both) +
          "), levels raised " + count(tally.levels_raised) + ", lowered " +
          count(tally.levels_lowered) + ", flags changed " + count(tally.flags_changed) +
          "; exit " + std::to_string(status) + "\n";
  return line;
}
