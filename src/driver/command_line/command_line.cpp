// Reading the command line: the long options and their values taken out and
// checked; the option words are kept for option_words to read.
#include "driver/command_line/command_line.h"

#include <algorithm>

#include "driver/command_line/clock_option.h"
#include "driver/command_line/option_words.h"
#include "driver/command_line/settings_warnings.h"
#include "platform/shown_text.h"

namespace {

// A word as the messages show it: quoted, its control bytes made harmless.
std::string shown_word(const std::string& word) {
  std::string text = "\"";
  append_shown(text, word, false);
  return text + "\"";
}

// The long options that only switch something on.
bool CommandLine::*switch_named(const std::string& word) {
  static const struct {
    const char* word;
    bool CommandLine::*field;
  } SWITCHES[] = {
      {"--undo", &CommandLine::undo},          {"--force", &CommandLine::force},
      {"--go-back", &CommandLine::go_back},    {"--finish-swap", &CommandLine::finish_swap},
      {"--dry-run", &CommandLine::dry_run},    {"--version", &CommandLine::version},
      {"--drop-surplus", &CommandLine::drop_surplus}, {"--quiet", &CommandLine::quiet},
  };
  if (is_help_word(word)) return &CommandLine::help;
  for (const auto& s : SWITCHES)
    if (word == s.word) return s.field;
  return nullptr;
}

// Takes the value of --now, --drive or --bulletin-dir; gives why it is
// refused. The first --now and --bulletin-dir decide, as for the option
// words.
std::string take_value(CommandLine& line, const std::string& option, const std::string& value) {
  if (option == "--now") {
    if (line.now) return std::string();
    line.now = parse_iso_local_time(value);
    if (!line.now)
      return "\nThe date of --now is not understood: " + shown_word(value) +
             ".\nGive a local date and time as YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], for "
             "instance --now 2027-01-31 or --now=2027-01-31T04:30.\n";
  } else if (option == "--drive") {
    const std::optional<DriveMapping> drive = parse_drive_mapping(value);
    if (!drive)
      return "\nThe drive of --drive is not understood: " + shown_word(value) +
             ".\nGive a drive letter and the host directory that holds that drive's files, "
             "for instance --drive C=/srv/dos/c.\n";
    line.drives.push_back(*drive);
  } else if (value.empty()) {
    return "\n--bulletin-dir needs the directory the bulletins go in, for instance "
           "--bulletin-dir bull.\n";
  } else if (!line.bulletin_dir) {
    line.bulletin_dir = value;
  }
  return std::string();
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& words) {
  CommandLine line;
  if (!words.empty()) line.program = words[0];
  // Only a command line with no word at all after the program name asks
  // for the usage screen by its emptiness; --now alone still asks for a run.
  line.usage = words.size() <= 1;

  auto refuse = [&](const std::string& text) {
    if (line.refusal.empty()) line.refusal = text;
  };
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const std::string option = word.substr(0, word.find('='));
    if (option == "--now" || option == "--drive" || option == "--bulletin-dir") {
      // The long options that take a value, as --opt=value or --opt value.
      std::string value;
      if (option.size() < word.size())
        value = word.substr(option.size() + 1);
      else if (i + 1 < words.size())
        value = words[++i];
      if (const std::string why = take_value(line, option, value); !why.empty()) refuse(why);
    } else if (bool CommandLine::*field = switch_named(word)) {
      line.*field = true;
    } else if (!word.empty() && (word[0] == '-' || word[0] == '/')) {
      refuse("\nUnknown option " + shown_word(word) +
             ": nothing was done. See talmerune --help for the options.\n");
    } else {
      line.option_words.push_back(word);
    }
  }
  if (line.go_back + line.finish_swap + line.undo > 1)
    refuse("\nOnly one of --undo, --go-back and --finish-swap at a time: nothing was done.\n");
  if (line.force && !line.undo)
    refuse("\n--force goes with --undo only: nothing was done.\n");
  if (line.quiet && line.dry_run)
    refuse("\n--quiet is for a run, --undo, --go-back and --finish-swap; a preview is read by "
           "the sysop: nothing was done.\n");
  line.warnings += settings_warnings(line.option_words);
  if (!line.warnings.empty()) line.warnings += "\n";
  return line;
}
