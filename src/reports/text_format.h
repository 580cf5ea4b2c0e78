// The few conversions the reports use, built by hand so that a user's name
// is only ever data, never a format, and is never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "reports/text_line.h"

/// %-Ns: the text, then blanks up to `width` columns; a longer text whole.
void append_left(std::string& out, std::string_view text, std::size_t width);
void append_left(TextLine& out, std::string_view text, std::size_t width);
/// %Nd of a signed 16-bit value.
void append_int(std::string& out, std::int16_t value, int width);
void append_int(TextLine& out, std::int16_t value, int width);
/// %02d.
void append_two_digits(std::string& out, int value);
/// %02d<sep>%02d<sep>%02d: "20/12/26" in the bulletins, "12-20-26" as the
/// BBS writes dates.
std::string two_digit_date(int first, int second, int third, char separator);
/// %7.2f of a 32-bit float widened exactly to double, ties to even.
void append_fixed2(std::string& out, float value, int width);
void append_fixed2(TextLine& out, float value, int width);

/// The most put_fixed2_before writes: the largest float has 39 digits.
constexpr std::size_t FIXED2_MAX_SIZE = 64;

// In line, as the preview writes a number or two for every user.

/// "00" to "99", two digits at a time.
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// The decimal digits of `value`, written so that they end just before
/// `end` (20 bytes of room at most); returns where they start.
inline char* put_digits_before(char* end, std::uint64_t value) {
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

/// %.2f of a float of 2^24 or more, an infinity or NaN, by the C library,
/// as put_fixed2_before below.
char* put_large_fixed2_before(char* end, float value);

/// %.2f of `value`, as append_fixed2 gives it, written so that it ends just
/// before `end`: FIXED2_MAX_SIZE bytes of room before `end` are enough.
/// Returns where it starts.
inline char* put_fixed2_before(char* end, float value) {
  // The float is widened exactly, and that exact binary value is rounded to
  // two decimals, a tie going to the even digit: 0.125 shows 0.12, while
  // 2.675 (held just below) shows 2.67. Below 2^24 a float is a 24-bit
  // whole number times a power of two no greater than one, so a hundred
  // times it is exact in 64 bits and the rounding is exact too. The sign
  // is the float's own: -0.001 shows -0.00, as printf has it.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
  if (biased_exponent >= 127 + 24) return put_large_fixed2_before(end, value);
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
