#include "reports/text_format.h"

#include <cstdio>

namespace {

// Appends what snprintf put in `buffer`; `n` is its result. The buffers
// below hold the longest text of each conversion, so nothing is cut.
void append_printed(std::string& out, const char* buffer, std::size_t size, int n) {
  if (n <= 0) return;
  const std::size_t length = static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
  out.append(buffer, length);
}

}  // namespace

void append_left(std::string& out, std::string_view text, std::size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void append_int(std::string& out, std::int16_t value, int width) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%*d", width, static_cast<int>(value));
  append_printed(out, buffer, sizeof buffer, n);
}

void append_two_digits(std::string& out, int value) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%02d", value);
  append_printed(out, buffer, sizeof buffer, n);
}

void append_fixed2(std::string& out, float value, int width) {
  // The float is widened exactly, and the C library rounds that exact binary
  // value to two decimals, a tie going to the even digit: 0.125 shows 0.12,
  // while 2.675 (held just below) shows 2.67. The largest float has 39
  // integer digits, well inside the buffer.
  char buffer[80];
  const int n = std::snprintf(buffer, sizeof buffer, "%*.2f", width, static_cast<double>(value));
  append_printed(out, buffer, sizeof buffer, n);
}
