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

// "00" to "99", two digits at a time.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

char* put_digits_before(char* end, std::uint64_t value) {
  while (value >= 100) {
    const std::uint64_t pair = value % 100;
    value /= 100;
    end -= 2;
    std::memcpy(end, DIGIT_PAIRS + 2 * pair, 2);
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, DIGIT_PAIRS + 2 * value, 2);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

char* put_fixed2_before(char* end, float value) {
  // The float is widened exactly, and that exact binary value is rounded to
  // two decimals, a tie going to the even digit: 0.125 shows 0.12, while
  // 2.675 (held just below) shows 2.67. Below 2^24 a float is a 24-bit
  // whole number times a power of two no greater than one, so a hundred
  // times it is exact in 64 bits and the rounding is exact too. The sign
  // is the float's own: -0.001 shows -0.00, as printf has it.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
  if (biased_exponent >= 127 + 24) {
    // 2^24 and up, infinities and NaN: the largest float has 39 integer
    // digits, well inside the room.
    char buffer[FIXED2_MAX_SIZE];
    const int n = std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    const std::size_t size =
        n <= 0 ? 0 : static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                 : sizeof buffer - 1;
    end -= size;
    std::memcpy(end, buffer, size);
    return end;
  }
  // |value| = significand * 2^-shift, with shift 0 or more.
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const std::uint64_t significand = biased_exponent == 0 ? fraction : (fraction | 0x800000);
  const int shift = 150 - (biased_exponent == 0 ? 1 : biased_exponent);
  const std::uint64_t scaled = significand * 100;  // below 2^31
  std::uint64_t hundredths = 0;
  if (shift == 0) {
    hundredths = scaled;
  } else if (shift <= 40) {  // further down, less than a quarter of a hundredth
    hundredths = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (hundredths & 1) != 0)) ++hundredths;
  }
  // Below 2^31: a 24-bit significand times 100, shifted right.
  const auto whole_hundredths = static_cast<std::uint32_t>(hundredths);
  end -= 2;
  std::memcpy(end, DIGIT_PAIRS + 2 * (whole_hundredths % 100), 2);
  *--end = '.';
  end = put_digits_before(end, whole_hundredths / 100);
  if ((bits >> 31) != 0) *--end = '-';
  return end;
}
