// The 16-bit decimal reading shared by the option words and the date texts;
// what each number means is left to its reader.
#include "bbsdata/parse_decimal.h"

#include <cstddef>
#include <cstdint>

#include "bbsdata/byte_order.h"

namespace {

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int16_t parse_decimal(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && is_white(text[pos])) ++pos;

  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }

  // Only the low 16 bits matter, so the digits are accumulated modulo
  // 65536: a sysop's Ram70000 reads as 4464, however many digits follow.
  std::uint32_t value = 0;
  while (pos < text.size() && is_digit(text[pos])) {
    value = (value * 10u + static_cast<std::uint32_t>(text[pos] - '0')) & 0xffffu;
    ++pos;
  }
  if (negative) value = (0x10000u - value) & 0xffffu;
  return wrap16(static_cast<std::int64_t>(value));
}
