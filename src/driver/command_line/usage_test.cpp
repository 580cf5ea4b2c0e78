// Tests that the usage screen follows a clear and that the long options are
// all named within eighty columns.
#include "driver/command_line/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/recording_console.h"

namespace {

// Runs both screens against a RecordingConsole and examines its list of calls, where written text
// appears after "out:". This helper builds the whole expected list for show_usage with only the
// synopsis varying, so a missing, extra, split or reordered call fails the comparison. The long
// options are tested differently: their single recorded call is searched for option words and then
// measured line by line.
std::vector<std::string> usage_calls(std::string_view synopsis_line) {
  return {
      "clear",
      "out:\nSyntax:",
      std::string("out:") + std::string(synopsis_line),
      "out:\n       Ram3  ...> Ratio Calls/Messages        - ex: 3 calls per 1 ms",
      "out:\n       Llow10 ..> Degradation level           - ex: level 10 after",
      "out:\n       Lnor20 ..> Normal Level - Ratio OK     - ex: level 20",
      "out:\n       Lvip50 ..> Bouns Level - Ratio <= 1    - ex: level 50",
      "out:\n       FlowC5 ..> Flag to switch - High ratio - ex: Flag C5 ON - D4 OFF",
      "out:\n       FnorD4 ..> Flag to switch - Ratio OK   - ex: Flag D4 ON - C5 OFF",
      "out:\n       FvipD1 ..> THE UNTOUCHABLES            - ex: If Flag D4 ON",
      "out:\n       Del30 ...> # days without calling      - ex: 30",
      "out:\n       Kil5 ....> Devalidation level          - ex: 5 and less ",
      "out:\n       Log .....> Write Ratio.log - Users message ratio ",
      "out:\n",
  };
}

TEST(Usage, ScreenIsWrittenAfterClearing) {
  struct Case {
    std::string_view program_name;
    std::string_view synopsis_line;
  } cases[] = {
      {"talmerune",
       "\n talmerune Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1\n"},
      {"C:\\BBS\\TALMER.EXE",
       "\n C:\\BBS\\TALMER.EXE Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1\n"},
      // The program name is text, never a format.
      {"./%s%n%d", "\n ./%s%n%d Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1\n"},
      {"", "\n  Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("program name \"") + std::string(c.program_name) + "\"");
    // A new console for each case, so that the list compared below holds the calls of this case
    // alone.
    RecordingConsole console;
    show_usage(console, c.program_name);
    EXPECT_EQ(console.calls, usage_calls(c.synopsis_line));
  }
}

}  // namespace

namespace {

// Help asked for by name lists every long option, each word as the command
// line takes it, within 80 columns.
TEST(Usage, LongOptionsNameEveryOptionWithinEightyColumns) {
  RecordingConsole console;
  show_long_options(console);
  ASSERT_EQ(console.calls.size(), 1u);
  const std::string text = console.calls[0].substr(4);
  for (const char* option : {"--dry-run", "--undo", "--force", "--now DATE", "--drive C=DIR",
                             "--bulletin-dir DIR", "--drop-surplus", "--quiet", "--go-back",
                             "--finish-swap", "--version", "--help", "--directory DIR", "-C DIR",
                             "--option=value", "man talmerune"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
