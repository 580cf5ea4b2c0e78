/*
 * Turns the words of the command line into one CommandLine: switches, values, the BBS's option
 * words, warnings and a refusal. The --now option is taken out first, then a single pass sorts the
 * remaining words, and last come the checks on options that do not go together. Reading goes on
 * after a refusal, so the other fields are still filled in.
 */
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
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes; the
    // cast keeps accented letters as typed.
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

  // A copy, because take_clock_option removes words from the list it is given.
  std::vector<std::string> rest = words;
  const ClockOption clock = take_clock_option(rest);
  line.now = clock.reading;
  line.refusal = clock.error;

  // The first refusal stands; one from --now, already stored, comes before any found below.
  auto refuse = [&](const std::string& text) {
    if (line.refusal.empty()) line.refusal = text;
  };
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const std::string& word = rest[i];
    // The long options that take a value, as --opt=value or --opt value.
    std::optional<std::string> value;
    // Cut at the first "=", so "--drive=C=/srv" gives the option "--drive" and leaves "C=/srv" as
    // its value. Without "=" the whole word is the option.
    std::string option = word.substr(0, word.find('='));
    if (option == "--drive" || option == "--bulletin-dir") {
      // A longer word means an "=" was there. Otherwise the next word is consumed, even one that
      // looks like an option; at the end of the line the value is empty, which is refused below.
      if (option.size() < word.size())
        value = word.substr(option.size() + 1);
      else if (i + 1 < rest.size())
        value = rest[++i];
      else
        value = std::string();
    }
    if (option == "--drive") {
      const std::optional<DriveMapping> drive = parse_drive_mapping(*value);
      if (drive)
        line.drives.push_back(*drive);
      else
        refuse("\nThe drive of --drive is not understood: " + shown_word(*value) +
               ".\nGive a drive letter and the host directory that holds that drive's files, "
               "for instance --drive C=/srv/dos/c.\n");
    } else if (option == "--bulletin-dir") {
      // The first --bulletin-dir decides, while --drive mappings add up in the order typed.
      if (value->empty())
        refuse("\n--bulletin-dir needs the directory the bulletins go in, for instance "
               "--bulletin-dir bull.\n");
      else if (!line.bulletin_dir)
        line.bulletin_dir = *value;
    } else if (word == "--undo") {
      line.undo = true;
    } else if (word == "--force") {
      line.force = true;
    } else if (word == "--go-back") {
      line.go_back = true;
    } else if (word == "--finish-swap") {
      line.finish_swap = true;
    } else if (is_help_word(word)) {
      line.help = true;
    } else if (is_version_word(word)) {
      line.version = true;
    } else if (is_dry_run_word(word)) {
      line.dry_run = true;
    } else if (word == "--drop-surplus") {
      line.drop_surplus = true;
    } else if (!word.empty() && (word[0] == '-' || word[0] == '/')) {
      // Must follow the known options, since it catches whatever else begins with "-" or "/". An
      // empty word passes on to the option words.
      refuse("\nUnknown option " + shown_word(word) +
             ": nothing was done. See talmerune --help for the options.\n");
    } else {
      // The warning does not drop the word: it still joins option_words.
      if (!names_an_option(word))
        line.warnings += "\nIgnored: " + shown_word(word) +
                         " is no option word (see talmerune --help).";
      line.option_words.push_back(word);
    }
  }
  // Each bool counts as 0 or 1, so --undo with --go-back makes 2 and is refused.
  if (line.go_back + line.finish_swap + line.undo > 1)
    refuse("\nOnly one of --undo, --go-back and --finish-swap at a time: nothing was done.\n");
  if (line.force && !line.undo)
    refuse("\n--force goes with --undo only: nothing was done.\n");
  if (!line.warnings.empty()) line.warnings += "\n";
  return line;
}
