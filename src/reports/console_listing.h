// The console listing: one line per assessed user, in cyan and green by
// turns, so the sysop can follow the pass.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

/// The colour of the last console line of the run (0 before the first).
struct ListingState {
  int listing_colour = 0;
};

/// The next colour of the listing: 2 (green) after 3 (cyan), else 3.
int listing_colour(ListingState& state);

/// Writes "  > User : ..." in the next colour, then a line feed to
/// standard output.
void show_user_line(Console& console, ListingState& state, std::string_view name,
                    std::int16_t level, float ratio);
