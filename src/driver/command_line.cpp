#include "driver/command_line.h"

#include <algorithm>

#include "driver/clock_option.h"
#include "driver/dry_run.h"
#include "driver/option_words.h"
#include "driver/version.h"

CommandLine read_command_line(const std::vector<std::string>& words) {
  CommandLine line;
  if (!words.empty()) line.program = words[0];
  // Only a command line with no word at all after the program name asks
  // for the usage screen by its emptiness; --now alone still asks for a run.
  line.usage = words.size() <= 1;

  std::vector<std::string> rest = words;
  const ClockOption clock = take_clock_option(rest);
  line.now = clock.reading;
  line.refusal = clock.error;

  for (std::size_t i = 1; i < rest.size(); ++i) {
    const std::string& word = rest[i];
    if (is_help_word(word))
      line.help = true;
    else if (is_version_word(word))
      line.version = true;
    else if (is_dry_run_word(word))
      line.dry_run = true;
    else
      line.option_words.push_back(word);
  }
  return line;
}
