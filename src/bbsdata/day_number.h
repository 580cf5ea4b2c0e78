// Day numbers: the BBS's own count of days, a 16-bit value from a short
// formula over the two-digit year, the month and the day. A single value
// means nothing; the 16-bit difference of two counts the days between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bbsdata/byte_order.h"

using DayNumber = std::int16_t;

/// A calendar date as the BBS holds it: day of the month, month, and the
/// year modulo 100. Nothing is checked: a text carries whatever it holds.
struct CalendarDate {
  std::int16_t day = 0;
  std::int16_t month = 0;
  std::int16_t year2 = 0;
};

/// The same, summed step by step in extended precision whatever the fields:
/// day_number's own way for a field outside 0 to 99.
DayNumber day_number_extended(std::int16_t day, std::int16_t month, std::int16_t year2);

/// year2 * 365.25 + month * 30.56 + day + adjustment, summed in extended
/// precision, truncated toward zero, low 16 bits.
inline DayNumber day_number(std::int16_t day, std::int16_t month, std::int16_t year2) {
  auto two_digits = [](std::int16_t field) { return field >= 0 && field <= 99; };
  if (!two_digits(day) || !two_digits(month) || !two_digits(year2))
    return day_number_extended(day, month, year2);
  // Every date the BBS writes has fields of two digits, and for those the
  // sum comes out of whole numbers: in hundredths of a day a year is 36525
  // and a month 3056. The BBS's 30.56 is the double just below it, so a
  // month's share falls short of that by under 1.3e-13 of a day; where the
  // sum is a whole number of days and the months add to it (month 25, 50
  // or 75), the extended sum lands that much below it (its steps near 2^16
  // are 3.6e-15) and the truncation takes the day before. Anywhere else the
  // sum is at least a hundredth from the next whole number. The test of
  // day_number holds this against the extended sum for every such date;
  // the long double's arithmetic took 5 % of the preview's time.
  const int adjustment = month > 2 ? 0 : (year2 % 4 == 0) ? 2 : 1;
  const long hundredths = 36525L * year2 + 3056L * month + 100L * (day + adjustment);
  long whole = hundredths / 100;
  if (hundredths % 100 == 0 && month > 0) --whole;
  return wrap16(whole);
}

/// Reads a last-call text of any other form, field by field, as
/// parse_last_call_date does.
CalendarDate parse_odd_last_call_date(std::string_view text);

/// Reads a last-call text MM-DD-YY (at most eight characters are looked at).
/// A text too short to hold the day or the year reads that field as 0.
inline CalendarDate parse_last_call_date(std::string_view text) {
  // The BBS writes every last call as MM-DD-YY: such a text is read at once
  // (in line, for every user of the pass), giving what the steps of
  // parse_odd_last_call_date give for it, since each of its numbers ends at
  // a dash or at the eighth character.
  auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (text.size() >= 8 && text[2] == '-' && text[5] == '-' && digit(0) && digit(1) &&
      digit(3) && digit(4) && digit(6) && digit(7)) {
    auto two = [&](std::size_t i) {
      return static_cast<std::int16_t>((text[i] - '0') * 10 + (text[i + 1] - '0'));
    };
    CalendarDate date;
    date.month = two(0);
    date.day = two(3);
    date.year2 = two(6);
    return date;
  }
  return parse_odd_last_call_date(text);
}

/// The date of a run from its local calendar date: the day of the month,
/// the month and the year modulo 100 (2005 gives 5).
CalendarDate calendar_date(int year, int month, int day);

/// Days from `earlier` to `later`, taken in 16 bits.
std::int16_t day_difference(DayNumber later, DayNumber earlier);
