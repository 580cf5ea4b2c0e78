// Counts shown to the sysop (users read, kept, removed, bytes written) with
// their thousands set apart, so a user base of a million reads at a glance.
#pragma once

#include <cstdint>
#include <string>

/// `n` in decimal with a comma between each group of three digits from the
/// right: 0 → "0", 744 → "744", 1000 → "1,000", 1000000 → "1,000,000".
/// No sign, no leading zeros, no blanks.
std::string grouped(std::uint64_t n);
