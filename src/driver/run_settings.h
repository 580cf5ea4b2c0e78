// The run settings: what the sysop's option words ask of this run. The
// command line is the utility's only configuration; every word is an option
// keyword followed directly by its value (Ram3, FnorD4, Log).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A user flag as the command line names it: set A to D (0 to 3) and
/// flag 1 to 8 (bit 0 to 7). A bit outside 0 to 7 names no flag.
struct FlagRef {
  std::int16_t set = 0;
  std::int16_t bit = 0;
};

/// A flag to switch, as the assessment uses it: the set and a one-bit mask
/// (or 0 when the option named no flag).
struct FlagSwitch {
  std::int16_t set = 0;
  std::uint8_t mask = 0;
};

struct RunSettings {
  std::int16_t ram = 0;   // ratio threshold, calls per message
  std::int16_t llow = 0;  // degradation level
  std::int16_t lnor = 0;  // normal level
  std::int16_t lvip = 0;  // bonus level
  std::int16_t kil = 0;   // deletion level
  std::int16_t del = 0;   // days without a call before deletion
  bool log = false;
  bool levels_mode = false;
  bool flags_mode = false;
  FlagSwitch fnor;
  FlagSwitch flow;
  FlagRef fvip;
};

/// The mask of a FlagRef: bit `bit` set when it is 0 to 7, else 0.
std::uint8_t flag_mask(FlagRef flag);

/// Turns the words after the program name into settings, taking the words
/// from the last to the first so that the first occurrence of an option
/// decides. Never fails; unknown words are ignored.
RunSettings parse_options(const std::vector<std::string>& words);

/// Fills in the defaults: in levels mode Llow 15, Lnor 20, Lvip 50 for 0;
/// Ram 10 and Del 1000 for 0.
void apply_defaults(RunSettings& settings);

/// True for the words that ask for the usage screen as a Unix or DOS user
/// would: --help, -h and /?.
bool is_help_word(const std::string& word);
