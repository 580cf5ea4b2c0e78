// Tests that --now is taken out of the words in both its forms.
#include "driver/command_line/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// --now in both of its forms, taken out of the option words; the program
// name is never one of them.
TEST(CommandLine, NowTakenOutOfTheWordsInBothForms) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> left;  // the option words
    bool refused;
    int day;  // of the reading, 0 when there is none
  } cases[] = {
      {{"prog", "Ram3", "--now", "2027-01-31", "Log"}, {"Ram3", "Log"}, false, 31},
      {{"prog", "--now=2027-01-30T04:30", "Ram3"}, {"Ram3"}, false, 30},
      {{"prog", "--now=2027-01-29", "--now=2027-01-28"}, {}, false, 29},
      {{"prog", "Ram3"}, {"Ram3"}, false, 0},
      {{"prog", "--now"}, {}, true, 0},
      {{"prog", "--now", "Ram3"}, {}, true, 0},
      {{"prog", "--now=", "Log"}, {"Log"}, true, 0},
      {{"--now", "2027-01-31"}, {"2027-01-31"}, false, 0},  // the program name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const CommandLine line = read_command_line(c.words);
    EXPECT_EQ(line.option_words, c.left);
    EXPECT_EQ(line.now.has_value(), c.day != 0);
    if (line.now) {
      EXPECT_EQ(line.now->day, c.day);
    }
    EXPECT_EQ(!line.refusal.empty(), c.refused);
    if (c.refused) {
      EXPECT_EQ(line.refusal.rfind("\nThe date of --now is not understood: \"", 0), 0u);
    }
  }
}

}  // namespace
