#include "reports/text_format.h"

#include <cstdio>

void append_left(std::string& out, std::string_view text, std::size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void append_int(std::string& out, std::int16_t value, int width) {
  char buffer[32];
  int n = std::snprintf(buffer, sizeof buffer, "%*d", width, static_cast<int>(value));
  if (n > 0) out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

void append_two_digits(std::string& out, int value) {
  char buffer[32];
  int n = std::snprintf(buffer, sizeof buffer, "%02d", value);
  if (n > 0) out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

void append_fixed2(std::string& out, float value, int width) {
  // The float is widened exactly; the C library then rounds the exact binary
  // value to two decimals, a tie going to the even digit (0.125 -> 0.12).
  // The largest float has 39 integer digits, well inside the buffer.
  char buffer[80];
  int n = std::snprintf(buffer, sizeof buffer, "%*.2f", width, static_cast<double>(value));
  if (n > 0) out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}
