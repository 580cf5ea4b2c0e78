// The preview's user lines (talmerune --dry-run) taken apart by their
// columns, for the tests that check what the preview says of each user
// against what the run then does. One parser for the unit tests on the
// in-memory platform and the end-to-end tests on the real program, so that
// both read the layout the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One user as the preview shows him: his first line and his notes.
struct PreviewVerdict {
  std::uint64_t number = 0;
  std::string name;     // blanks after it taken off
  std::string verdict;  // "kept", "exempt" or "dropped"
  std::string ratio;    // "4.20", as RATIO.LOG shows it but without the blanks
  std::int16_t level_before = 0;
  std::int16_t level_after = 0;  // level_before when the level does not change
  /// The notes in order ("bulletin row: bar 21.00", "flags: D4 on, C5 off").
  std::vector<std::string> notes;

  /// What follows `label` in the first note that starts with it ("flags: "
  /// gives "D4 on, C5 off"); "" when there is no such note.
  std::string note(std::string_view label) const;
  /// The bulletin row: "-", "no messages" or "bar 21.00".
  std::string row() const;
  /// Turns on and off in `flags` (the sets A to D) the flags the "flags: "
  /// note names: what the run's record then holds, read from the words.
  void apply_flag_changes(std::uint8_t flags[4]) const;
};

/// Every user of a preview's standard output `out`, in order. The text is
/// read a byte a column, as the C locale sends it; the columns are those of
/// a user base of under a million users. Notes are read from the lines
/// under a user's first line, and, in a layout wider than 80 columns, from
/// the first line after column 80.
std::vector<PreviewVerdict> preview_verdicts(const std::string& out);
