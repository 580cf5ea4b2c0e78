// Tests the listing's alternating colours and the text of each line.
#include "reports/console_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/recording_console.h"

namespace {

TEST(ConsoleListing, ColoursAlternateCyanGreenStartingWithCyan) {
  // One state is carried through all four calls, because each call picks its colour from the one
  // the call before stored. A fresh state holds 0, which is not 3, so the first colour is 3.
  ListingState state;
  EXPECT_EQ(listing_colour(state), 3);
  EXPECT_EQ(listing_colour(state), 2);
  EXPECT_EQ(listing_colour(state), 3);
  EXPECT_EQ(listing_colour(state), 2);
  EXPECT_EQ(state.listing_colour, 2);
}

TEST(ConsoleListing, AnyColourButCyanIsFollowedByCyan) {
  // Only 3 leads to 2; 0 is the value before the first line, and 7 and -1 are values the listing
  // itself never stores.
  for (int last : {0, 1, 2, 7, -1}) {
    SCOPED_TRACE(last);
    ListingState state{last};
    EXPECT_EQ(listing_colour(state), 3);
  }
}

TEST(ConsoleListing, EachLineSetsItsColourWritesItsTextThenALineFeedToStandardOutput) {
  RecordingConsole console;
  ListingState state;
  show_user_line(console, state, "John Smith", 20, 4.2f);
  show_user_line(console, state, "Jane Doe", -5, 1000.0f);
  show_user_line(console, state, "Bob", 32767, 0.125f);

  // Three calls per user, in this order: the colour must be set before the text it applies to.
  // 0.125 is exact in binary, so its tie goes to the even digit and gives 0.12.
  const std::vector<std::string> expected = {
      "colour 3",
      "shown:  > User : John Smith                     - Niveau :    20 - Ratio :    4.20",
      "out:\n",
      "colour 2",
      "shown:  > User : Jane Doe                       - Niveau :    -5 - Ratio : 1000.00",
      "out:\n",
      "colour 3",
      "shown:  > User : Bob                            - Niveau : 32767 - Ratio :    0.12",
      "out:\n",
  };
  EXPECT_EQ(console.calls, expected);
  EXPECT_EQ(state.listing_colour, 3);
}

TEST(ConsoleListing, LineText) {
  struct Case {
    const char* name;
    std::int16_t level;
    float ratio;
    const char* expected;
    // Length of the whole line: 11 + 30 + 12 + 5 + 11 + 7 = 76 when every field fits. Widths are
    // minimums, so a 35-byte name gives 81, and -32768 with 32767.00 adds one column each for 78.
    std::size_t columns;
  } cases[] = {
      {"John Smith", 20, 4.2f,
       "  > User : John Smith                     - Niveau :    20 - Ratio :    4.20", 76},
      {"", 0, 0.0f,
       "  > User :                                - Niveau :     0 - Ratio :    0.00", 76},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 10, 2.5f,
       "  > User : ABCDEFGHIJKLMNOPQRSTUVWXYZ1234 - Niveau :    10 - Ratio :    2.50", 76},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789", 10, 2.5f,
       "  > User : ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789 - Niveau :    10 - Ratio :    2.50", 81},
      {"100%s %n%d", 5, 0.375f,
       "  > User : 100%s %n%d                     - Niveau :     5 - Ratio :    0.38", 76},
      {"Min Level", -32768, 32767.0f,
       "  > User : Min Level                      - Niveau : -32768 - Ratio : 32767.00", 78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingConsole console;
    ListingState state;
    show_user_line(console, state, c.name, c.level, c.ratio);
    // Stops the test here if the count is wrong, since calls[1] below would otherwise be read out
    // of range.
    ASSERT_EQ(console.calls.size(), 3u);
    EXPECT_EQ(console.calls[1], std::string("shown:") + c.expected);
    // The 6 takes off the recorder's "shown:" prefix.
    EXPECT_EQ(console.calls[1].size() - 6, c.columns);
  }
}

}  // namespace
