#include "driver/command_line.h"

#include <algorithm>

#include "driver/clock_option.h"
#include "driver/dry_run.h"
#include "driver/option_words.h"
#include "driver/version.h"

namespace {

// A word as the messages show it: quoted, its control bytes made harmless.
std::string shown_word(const std::string& word) {
  std::string text = "\"";
  for (char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return text + "\"";
}

}  // namespace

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
    if (is_help_word(word)) {
      line.help = true;
    } else if (is_version_word(word)) {
      line.version = true;
    } else if (is_dry_run_word(word)) {
      line.dry_run = true;
    } else if (word == "--drop-surplus") {
      line.drop_surplus = true;
    } else if (!word.empty() && (word[0] == '-' || word[0] == '/')) {
      if (line.refusal.empty())
        line.refusal = "\nUnknown option " + shown_word(word) +
                       ": nothing was done. See talmerune --help for the options.\n";
    } else {
      if (!names_an_option(word))
        line.warnings += "\nIgnored: " + shown_word(word) +
                         " is no option word (see talmerune --help).";
      line.option_words.push_back(word);
    }
  }
  if (!line.warnings.empty()) line.warnings += "\n";
  return line;
}
