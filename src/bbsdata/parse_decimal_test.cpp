// Tests that a decimal is read in 16 bits from the start of a text and never
// past the end of the view it is given.
#include "bbsdata/parse_decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

TEST(ParseDecimal, ReadsSixteenBitsFromTheStartOfTheText) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    std::int16_t expected;
  } cases[] = {
      {"3", 3},
      {"30", 30},
      {"+12", 12},
      {"-5", -5},
      {"32767", 32767},
      {"32768", -32768},
      {"-32768", -32768},
      {"-32769", 32767},
      // Beyond 16 bits the value wraps modulo 65536.
      {"70000", 4464},
      {"-70000", -4464},
      {"40000", -25536},
      {"65535", -1},
      {"65536", 0},
      {"65537", 1},
      {"99999999999999999999", -1},
      {"000000000000000000042", 42},
      // White space of every kind is skipped before the sign.
      {" \t\n\v\f\r7", 7},
      {"  -8", -8},
      // Nothing after the digits is looked at.
      {"3x", 3},
      {"12-31-88", 12},
      {"5 6", 5},
      {"90\0" "12"sv, 90},
      // No digits: 0.
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"--5", 0},
      {"+-5", 0},
      {"- 5", 0},
      {"p", 0},
      {"x12", 0},
      {"\xb3" "1", 0},
      {" ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
    EXPECT_EQ(parse_decimal(c.text), c.expected);
  }
}

TEST(ParseDecimal, NeverReadsPastTheViewItIsGiven) {
  // The digits beyond the view's end belong to a neighbouring field.
  constexpr std::string_view field = "12345";
  EXPECT_EQ(parse_decimal(field.substr(0, 2)), 12);
  EXPECT_EQ(parse_decimal(field.substr(0, 0)), 0);
  EXPECT_EQ(parse_decimal(std::string_view("-9", 1)), 0);
}

}  // namespace
