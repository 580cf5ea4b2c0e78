// The console listing's line for each user, in cyan and green by turns.
#include "reports/console_listing.h"

#include <string>

#include "reports/text_format.h"

int listing_colour(ListingState& state) {
  state.listing_colour = state.listing_colour == 3 ? 2 : 3;
  return state.listing_colour;
}

void show_user_line(Console& console, ListingState& state, std::string_view name,
                    std::int16_t level, float ratio) {
  // "  > User : %-30s - Niveau : %5d - Ratio : %7.2f"
  TextLine line("  > User : ");
  append_left(line, name, 30);
  line += " - Niveau : ";
  append_int(line, level, 5);
  line += " - Ratio : ";
  append_fixed2(line, ratio, 7);

  // The name is the caller's own choice: shown, never obeyed.
  console.set_text_colour(listing_colour(state));
  console.write_shown(line.view());
  console.write_out("\n");
}
