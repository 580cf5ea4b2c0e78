// Reading the command line: the long options and their values taken out and
// checked; the option words are kept for option_words to read.
#include "driver/command_line/command_line.h"

#include <algorithm>

#include "driver/command_line/clock_option.h"
#include "driver/command_line/option_words.h"
#include "driver/command_line/settings_warnings.h"
#include "platform/host_paths.h"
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
      {"--drop-surplus", &CommandLine::drop_surplus}, {"--backups", &CommandLine::backups}, {"--quiet", &CommandLine::quiet},
  };
  if (is_help_word(word)) return &CommandLine::help;
  for (const auto& s : SWITCHES)
    if (word == s.word) return s.field;
  return nullptr;
}

// A count of the command line: decimal digits only, at most `most`.
std::optional<std::uint64_t> count_of(const std::string& value, std::uint64_t most) {
  if (value.empty() || value.size() > 9) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > most) return std::nullopt;
  return n;
}

// The long options that take a value.
bool takes_value(const std::string& option) {
  return option == "--now" || option == "--drive" || option == "--bulletin-dir" ||
         option == "--keep" || option == "--max-drop" || option == "--restore" ||
         option == "-C" || option == "--directory";
}

// Takes the value of a long option that has one; gives why it is refused.
// The first --now and --bulletin-dir decide, as for the option words.
std::string take_value(CommandLine& line, const std::string& option, const std::string& value) {
  if (option == "--keep") {
    const auto n = count_of(value, 999);
    if (!n)
      return "\n--keep needs the number of earlier versions MAINT.OLD keeps, 0 to 999, for "
             "instance --keep 7; not " + shown_word(value) + ".\n";
    line.keep = *n;
  } else if (option == "--max-drop") {
    const auto n = count_of(value, 100);
    if (!n)
      return "\n--max-drop needs a percentage, 0 to 100, for instance --max-drop 100 to let "
             "a run drop every user; not " + shown_word(value) + ".\n";
    line.max_drop = *n;
  } else if (option == "--restore") {
    if (value.empty())
      return "\n--restore needs the name of a version, as --backups lists them.\n";
    line.restore = value;
  } else if (option == "-C" || option == "--directory") {
    if (value.empty())
      return "\n" + option + " needs the directory to work in, the BBS's own, for instance " +
             option + (option == "-C" ? " " : "=") +
             host_path_shown(host_directory_example() + std::string("/BBS")) + ".\n";
    line.directories.push_back(host_path_from_user(value));
  } else if (option == "--now") {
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
             "for instance --drive C=" + host_directory_example() + ".\n";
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
    if (takes_value(option)) {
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
  if (line.go_back + line.finish_swap + line.undo + line.backups + line.restore.has_value() > 1)
    refuse("\nOnly one of --undo, --go-back, --finish-swap, --backups and --restore at a time: "
           "nothing was done.\n");
  if (line.force && (line.go_back || line.finish_swap || line.backups))
    refuse("\n--force goes with a run, --undo and --restore only: nothing was done.\n");
  if (line.quiet && line.dry_run)
    refuse("\n--quiet is for a run, --undo, --go-back and --finish-swap; a preview is read by "
           "the sysop: nothing was done.\n");
  line.warnings += settings_warnings(line.option_words);
  if (!line.warnings.empty()) line.warnings += "\n";
  return line;
}
