// How many a run drops, against --max-drop.
#include "driver/commands/drop_guard.h"

#include "reports/count_text.h"

// Judges whether a run drops too many users and words the outcome. drops_too_many alone decides;
// the stop report and the preview both build on drop_figure and limit_text, so they give the same
// figure and reason. limit_text only explains a stop and expects counts already judged too many.
bool drops_too_many(const DropCounts& c, std::uint64_t limit) {
  // An empty base must leave here, or 0 == 0 below would count as dropping everyone.
  if (c.users == 0 || limit >= 100) return false;
  if (c.dropped == c.users) return true;
  // Multiplying instead of dividing avoids rounding: at limit 50, 1,001 of 2,000 gives 100,100 >
  // 100,000 and stops, while 1,000 is equal and passes.
  return c.users >= MAX_DROP_BASE && c.dropped * 100 > limit * c.users;
}

std::string drop_figure(const DropCounts& c) {
  // Rounds down, so 1,001 of 2,000 shows as 50% though it is past a limit of 50.
  const std::uint64_t percent = c.users == 0 ? 0 : c.dropped * 100 / c.users;
  return grouped(c.dropped) + " of " + grouped(c.users) + " users (" + std::to_string(percent) +
         "%): " + grouped(c.for_level) + " for their level, " + grouped(c.for_inactivity) +
         " for not calling, " + grouped(c.for_both) + " of them for both";
}

namespace {

std::string limit_text(const DropCounts& c, std::uint64_t limit) {
  // Names the whole base only where the share alone would not have stopped the run: 9 of 9 at
  // limit 50, but not 10 of 10.
  if (c.dropped == c.users && (c.users < MAX_DROP_BASE || c.dropped * 100 <= limit * c.users))
    return "every user of the base";
  return "more than --max-drop " + std::to_string(limit) + " allows";
}

}  // namespace

std::string drop_stop_text(const DropCounts& c, std::uint64_t limit) {
  return "\nThe run would drop " + drop_figure(c) + ", " + limit_text(c, limit) +
         ". It stopped before replacing anything." +
         "\nTo see who and why: the same words with --dry-run. If it is meant (a clean-up, "
         "the right date): the same words with --max-drop 100.";
}

std::string drop_preview_text(const DropCounts& c, std::uint64_t limit) {
  if (drops_too_many(c, limit))
    return "A run with these words would stop: it would drop " + drop_figure(c) + ", " +
           limit_text(c, limit) + " (--max-drop 100 lets it).";
  return "A run would drop " + drop_figure(c) + ", within --max-drop " + std::to_string(limit) +
         ".";
}
