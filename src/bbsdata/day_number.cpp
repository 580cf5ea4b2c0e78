// The BBS's day numbers of dates, the last-call date text read as a date, and
// the 16-bit difference of two days; what a difference means is policy's.
#include "bbsdata/day_number.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "bbsdata/byte_order.h"
#include "bbsdata/parse_decimal.h"

// The BBS's day numbers are summed with a 64-bit significand. With fewer
// digits a month outside the calendar (month 25, say) lands on the next
// whole day and the day count of such a record comes out one too high.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "day numbers need long double with a 64-bit significand");

namespace {

int adjustment_of(std::int16_t month, std::int16_t year2) {
  if (month > 2) return 0;
  return (year2 % 4 == 0) ? 2 : 1;
}

}  // namespace

DayNumber day_number_extended(std::int16_t day, std::int16_t month, std::int16_t year2) {
  const int adjustment = adjustment_of(month, year2);

  // Each step is rounded to the extended format, in the same order the
  // BBS sums them: year, month, their sum, the day, the adjustment.
  // 30.56 is the double nearest to it, widened, not the long double nearest.
  const long double days_per_year = 365.25;
  const long double days_per_month = static_cast<long double>(30.56);
  long double p = static_cast<long double>(year2) * days_per_year;
  long double q = static_cast<long double>(month) * days_per_month;
  long double s = p + q;
  s = s + static_cast<long double>(day);
  s = s + static_cast<long double>(adjustment);

  // The sum lies well within 64 bits for any 16-bit inputs, so the
  // truncation toward zero is exact and defined.
  auto whole = static_cast<std::int64_t>(s);
  return wrap16(whole);
}

CalendarDate parse_odd_last_call_date(std::string_view text) {
  // A working copy of at most eight characters, ended like a C string; an
  // embedded NUL ends the text there, as it would for the BBS.
  constexpr std::size_t MAX_CHARS = 8;
  std::array<char, MAX_CHARS + 1> copy{};
  std::size_t length = 0;
  while (length < MAX_CHARS && length < text.size() && text[length] != '\0') {
    copy[length] = text[length];
    ++length;
  }

  // Reads one field from `start`: skips dashes, takes the token up to the
  // next dash (which is overwritten by an end of text) or to the end.
  auto read_token = [&](std::size_t start) -> std::int16_t {
    if (start >= length) return 0;  // too short a text to hold this field
    std::size_t pos = start;
    while (pos < length && copy[pos] == '-') ++pos;
    if (pos >= length || copy[pos] == '\0') return 0;
    std::size_t end = pos;
    while (end < length && copy[end] != '\0' && copy[end] != '-') ++end;
    if (end < length && copy[end] == '-') copy[end] = '\0';
    std::size_t stop = pos;
    while (stop < length && copy[stop] != '\0') ++stop;
    return parse_decimal(std::string_view(copy.data() + pos, stop - pos));
  };

  CalendarDate date;
  date.month = read_token(0);
  date.day = read_token(3);

  // The year is whatever number stands from position 7 on.
  constexpr std::size_t YEAR_START = 6;
  if (YEAR_START < length) {
    std::size_t stop = YEAR_START;
    while (stop < length && copy[stop] != '\0') ++stop;
    date.year2 = parse_decimal(std::string_view(copy.data() + YEAR_START, stop - YEAR_START));
  }
  return date;
}

CalendarDate calendar_date(int year, int month, int day) {
  CalendarDate date;
  date.day = static_cast<std::int16_t>(day);
  date.month = static_cast<std::int16_t>(month);
  date.year2 = static_cast<std::int16_t>(year % 100);
  return date;
}

std::int16_t day_difference(DayNumber later, DayNumber earlier) {
  return wrap16(static_cast<std::int64_t>(later) - static_cast<std::int64_t>(earlier));
}
