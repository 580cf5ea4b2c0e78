// The reports' field conversions built by hand: names left-aligned and never
// cut, 16-bit numbers, ratios to two decimals as printf gives them.
#include "reports/text_format.h"

#include <charconv>
#include <cstdio>
#include <cstring>

// These conversions are worked out here rather than through the C library's
// format interpreter, so that a name is never taken for a format: for the
// values a user record can produce they give exactly what printf gives, the
// digits by std::to_chars, and printf itself is kept for what lies beyond
// (floats of 2^24 or more, which no ratio of two 16-bit counts reaches).

namespace {

// Appends what snprintf put in `buffer`; `n` is its result. The buffers
// below hold the longest text of each conversion, so nothing is cut.
template <typename Out>
void append_printed(Out& out, const char* buffer, std::size_t size, int n) {
  if (n <= 0) return;
  const std::size_t length = static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
  out.append(std::string_view(buffer, length));
}

/// The text in a field of `width` columns, right-aligned; a negative width
/// left-aligns in -width columns, as printf's "%*" does.
template <typename Out>
void append_in_field(Out& out, std::string_view text, int width) {
  const bool left = width < 0;
  const std::size_t columns = left ? static_cast<std::size_t>(-static_cast<long>(width))
                                   : static_cast<std::size_t>(width);
  const std::size_t fill = text.size() < columns ? columns - text.size() : 0;
  if (!left && fill > 0) out.append(fill, ' ');
  out.append(text);
  if (left && fill > 0) out.append(fill, ' ');
}

template <typename Out>
void left_in_field(Out& out, std::string_view text, std::size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

template <typename Out>
void int_in_field(Out& out, std::int16_t value, int width) {
  char buffer[8];  // "-32768"
  const char* const end = std::to_chars(buffer, buffer + sizeof buffer, int{value}).ptr;
  append_in_field(out, std::string_view(buffer, static_cast<std::size_t>(end - buffer)), width);
}

template <typename Out>
void fixed2_in_field(Out& out, float value, int width) {
  char buffer[FIXED2_MAX_SIZE];
  char* const end = buffer + sizeof buffer;
  const char* const start = put_fixed2_before(end, value);
  append_in_field(out, std::string_view(start, static_cast<std::size_t>(end - start)), width);
}

}  // namespace

void append_left(std::string& out, std::string_view text, std::size_t width) {
  left_in_field(out, text, width);
}
void append_left(TextLine& out, std::string_view text, std::size_t width) {
  left_in_field(out, text, width);
}

void append_int(std::string& out, std::int16_t value, int width) { int_in_field(out, value, width); }
void append_int(TextLine& out, std::int16_t value, int width) { int_in_field(out, value, width); }

void append_two_digits(std::string& out, int value) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%02d", value);
  append_printed(out, buffer, sizeof buffer, n);
}

std::string two_digit_date(int first, int second, int third, char separator) {
  std::string text;
  append_two_digits(text, first);
  text += separator;
  append_two_digits(text, second);
  text += separator;
  append_two_digits(text, third);
  return text;
}

void append_fixed2(std::string& out, float value, int width) { fixed2_in_field(out, value, width); }
void append_fixed2(TextLine& out, float value, int width) { fixed2_in_field(out, value, width); }

char* put_large_fixed2_before(char* end, float value) {
  // The largest float has 39 integer digits, well inside the room.
  char buffer[FIXED2_MAX_SIZE];
  const int n = std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
  const std::size_t size =
      n <= 0 ? 0 : static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                               : sizeof buffer - 1;
  end -= size;
  std::memcpy(end, buffer, size);
  return end;
}
