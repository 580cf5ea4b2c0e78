// The run settings: what the sysop's option words ask of this run, fixed
// for the whole pass once the defaults are filled in. The assessment reads
// every one of them; the command line (driver/option_words.h) makes them.
#pragma once

#include <cstdint>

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
inline std::uint8_t flag_mask(FlagRef flag) {
  if (flag.bit < 0 || flag.bit > 7) return 0;
  return static_cast<std::uint8_t>(1u << flag.bit);
}
