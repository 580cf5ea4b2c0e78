// Day numbers: the BBS's own count of days, a 16-bit value from a short
// formula over the two-digit year, the month and the day. A single value
// means nothing; the 16-bit difference of two counts the days between them.
#pragma once

#include <cstdint>
#include <string_view>

using DayNumber = std::int16_t;

/// A calendar date as the BBS holds it: day of the month, month, and the
/// year modulo 100. Nothing is checked: a text carries whatever it holds.
struct CalendarDate {
  std::int16_t day = 0;
  std::int16_t month = 0;
  std::int16_t year2 = 0;
};

/// year2 * 365.25 + month * 30.56 + day + adjustment, summed in extended
/// precision, truncated toward zero, low 16 bits.
DayNumber day_number(std::int16_t day, std::int16_t month, std::int16_t year2);

/// The same, summed step by step in extended precision whatever the fields:
/// day_number's own way for a field outside 0 to 99.
DayNumber day_number_extended(std::int16_t day, std::int16_t month, std::int16_t year2);

/// Reads a last-call text MM-DD-YY (at most eight characters are looked at).
/// A text too short to hold the day or the year reads that field as 0.
CalendarDate parse_last_call_date(std::string_view text);

/// The date of a run from its local calendar date: the day of the month,
/// the month and the year modulo 100 (2005 gives 5).
CalendarDate calendar_date(int year, int month, int day);

/// Days from `earlier` to `later`, taken in 16 bits.
std::int16_t day_difference(DayNumber later, DayNumber earlier);
