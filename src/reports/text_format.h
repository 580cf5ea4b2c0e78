// The few conversions the reports use, built by hand so that a user's name
// is only ever data, never a format, and is never cut.
#pragma once

#include <cstddef>
#include <cstdint>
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
/// %.2f of `value`, as append_fixed2 gives it, written so that it ends just
/// before `end`: FIXED2_MAX_SIZE bytes of room before `end` are enough.
/// Returns where it starts.
char* put_fixed2_before(char* end, float value);
/// The decimal digits of `value`, written so that they end just before
/// `end` (20 bytes of room at most); returns where they start.
char* put_digits_before(char* end, std::uint64_t value);
