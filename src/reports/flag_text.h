// How a change to a user's flags is told to the sysop. A user has four flag
// sets, A to D (bytes 0 to 3 of the record's flag field), of eight flags
// each, 1 to 8 (flag n is bit n-1 of its set's byte); the BBS names a flag
// by its set letter and number, "C5".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "policy/run_settings.h"
#include "reports/text_line.h"

/// The flags that differ between `before` and `after` (four bytes each, sets
/// A to D): first those turned on, as "D4 on", then those turned off, as
/// "C5 off", each group in set then flag order, all joined by ", ".
/// E.g. "A1 on, D4 on, C5 off"; "" when no flag changed.
std::string flag_changes(const std::uint8_t before[4], const std::uint8_t after[4]);

/// The same text appended to `out`.
void append_flag_changes(std::string& out, const std::uint8_t before[4],
                         const std::uint8_t after[4]);
void append_flag_changes(TextLine& out, const std::uint8_t before[4],
                         const std::uint8_t after[4]);

/// The most put_flag_changes writes: 32 flags of eight bytes, ", A1 off".
constexpr std::size_t FLAG_CHANGES_MAX_SIZE = 32 * 8;
/// The same text written at `at`, which has FLAG_CHANGES_MAX_SIZE bytes of
/// room; returns its end.
char* put_flag_changes(char* at, const std::uint8_t before[4], const std::uint8_t after[4]);
/// The same for the four flag bytes taken as one number, set A in its
/// lowest byte.
char* put_flag_changes(char* at, std::uint32_t before, std::uint32_t after);

/// "D4": the set letter and the flag number of a set index and a bit index.
std::string flag_name(std::int16_t set, int bit);
/// Whether `flag` names one of the eight flags of a set.
bool names_a_flag(const FlagRef& flag);
