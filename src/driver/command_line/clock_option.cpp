// --now's value read as an ISO local date and time and checked against the
// calendar; setting the run's clock by it is left to the run.
#include "driver/command_line/clock_option.h"


namespace {

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : DAYS[month - 1];
}

// Days from 1970-01-01 to the date, by the proleptic Gregorian calendar.
long days_from_epoch(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<long>(era) * 146097 + day_of_era - 719468;
}

// Reads exactly `count` digits at `at`, moving past them.
bool digits(std::string_view text, std::size_t& at, std::size_t count, int* value) {
  if (text.size() < at + count) return false;
  int v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  at += count;
  *value = v;
  return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::optional<LocalTime> parse_iso_local_time(std::string_view text) {
  LocalTime t;
  std::size_t at = 0;
  if (!digits(text, at, 4, &t.year) || !expect(text, at, '-') ||
      !digits(text, at, 2, &t.month) || !expect(text, at, '-') || !digits(text, at, 2, &t.day))
    return std::nullopt;
  if (at < text.size()) {
    const char sep = text[at++];
    if (sep != 'T' && sep != 't' && sep != ' ') return std::nullopt;
    if (!digits(text, at, 2, &t.hour) || !expect(text, at, ':') ||
        !digits(text, at, 2, &t.minute))
      return std::nullopt;
    if (at < text.size() && (!expect(text, at, ':') || !digits(text, at, 2, &t.second)))
      return std::nullopt;
    if (at != text.size()) return std::nullopt;
  }
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  // 1970-01-01 was a Thursday.
  const long days = days_from_epoch(t.year, t.month, t.day);
  t.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
  return t;
}
