// RATIO.LOG's lines: the dated header, each user's deletion lines or level
// line; when the log is written is the run's.
#include "reports/ratio_log.h"

#include <cstdio>

#include "reports/text_format.h"

namespace {

constexpr const char* WEEKDAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A clock reading outside the calendar (a broken RTC) still gives a header
// line of the usual shape rather than reading past the name tables.
const char* name_of(const char* const* names, int count, int index) {
  return index >= 0 && index < count ? names[index] : "???";
}

}  // namespace

std::string log_date_text(const LocalTime& now) {
  // "%s %s %02d %02d:%02d:%02d %4d\n"
  std::string text = name_of(WEEKDAYS, 7, now.weekday);
  text += ' ';
  text += name_of(MONTHS, 12, now.month - 1);
  text += ' ';
  append_two_digits(text, now.day);
  text += ' ';
  append_two_digits(text, now.hour);
  text += ':';
  append_two_digits(text, now.minute);
  text += ':';
  append_two_digits(text, now.second);
  text += ' ';
  char year[16];
  const int n = std::snprintf(year, sizeof year, "%4d", now.year);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof year) text.append(year, static_cast<std::size_t>(n));
  text += '\n';
  return text;
}

void write_log_header(OutStream& log, const LocalTime& now) {
  std::string line = "\n\n=-=-=-= TALMERUNE =-=-= Date: ";
  line += log_date_text(now);
  log.write(line);
  log.write("\n");
}

void log_deletions(OutStream& log, std::string_view name, const Assessment& assessment) {
  if (assessment.deleted_low_level) {
    TextLine line("\n");
    append_left(line, name, 26);
    line += " > Security Level too low - Deleted";
    log.write(line.view());
  }
  if (assessment.deleted_inactive) {
    TextLine line("\n");
    append_left(line, name, 26);
    line += " > Too many days since last call - Deleted";
    log.write(line.view());
  }
}

void log_user_line(OutStream& log, std::string_view name, std::int16_t level, float ratio) {
  // "\n%-26s - Level: %5d - Ratio : %7.2f"
  TextLine line("\n");
  append_left(line, name, 26);
  line += " - Level: ";
  append_int(line, level, 5);
  line += " - Ratio : ";
  append_fixed2(line, ratio, 7);
  log.write(line.view());
}
