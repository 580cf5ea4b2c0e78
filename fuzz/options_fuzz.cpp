// The sysop's option words, from any bytes: the input is split at line
// feeds into words. Whatever the words, the settings stay within what the
// assessment can use: a flag names one of the four sets and one of the
// eight flags, or no flag at all; and the warnings about them name each word
// at most once, on lines of their own, with no control byte for the
// terminal to obey.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/command_line/option_words.h"
#include "driver/command_line/settings_warnings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  RunSettings settings = parse_options(words);
  apply_defaults(settings);
  for (const FlagSwitch& flag : {settings.fnor, settings.flow}) {
    const unsigned mask = flag.mask;
    if (mask != 0 && (mask & (mask - 1)) != 0) std::abort();  // one bit at most
  }
  const std::uint8_t vip = flag_mask(settings.fvip);
  if (vip != 0 && (vip & (vip - 1)) != 0) std::abort();
  if (settings.ram == 0 || settings.del == 0) std::abort();  // the defaults fill them
  for (const std::string& word : words) (void)is_help_word(word);

  const std::string warnings = settings_warnings(words);
  std::size_t lines = 0;
  for (char c : warnings) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') ++lines;
    else if (byte < 0x20 || byte == 0x7f) std::abort();
  }
  if (lines > words.size() || (!warnings.empty() && warnings[0] != '\n')) std::abort();
  return 0;
}
