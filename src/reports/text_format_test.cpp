#include "reports/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(TextFormat, LeftAlignedNameFillsItsFieldAndIsNeverCut) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* expected;
  } cases[] = {
      {"", 5, "     "},
      {"Bob", 5, "Bob  "},
      {"Alice", 5, "Alice"},
      {"Roberta", 5, "Roberta"},
      {"100%s %n%d", 12, "100%s %n%d  "},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789", 31, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789"},
      {"\xb3\xdb", 3, "\xb3\xdb "},
      {"Bob", 0, "Bob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "<";
    append_left(out, c.text, c.width);
    EXPECT_EQ(out, std::string("<") + c.expected);
  }
}

TEST(TextFormat, LeftAlignedTakesTheViewByItsLengthNotUpToANul) {
  // A name handed over as part of a longer buffer ends where the view ends.
  const std::string record_bytes = "JohnSmith";
  std::string out;
  append_left(out, std::string_view(record_bytes).substr(0, 4), 6);
  EXPECT_EQ(out, "John  ");
}

TEST(TextFormat, SignedSixteenBitRightAligned) {
  struct Case {
    std::int16_t value;
    int width;
    const char* expected;
  } cases[] = {
      {20, 5, "   20"},      {0, 5, "    0"},       {-5, 5, "   -5"},
      {32767, 5, "32767"},   {-32768, 5, "-32768"}, {-1, 5, "   -1"},
      {1990, 4, "1990"},     {7, 1, "7"},           {-32768, 1, "-32768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string out = "x";
    append_int(out, c.value, c.width);
    EXPECT_EQ(out, std::string("x") + c.expected);
  }
}

TEST(TextFormat, TwoDigitsWithLeadingZero) {
  struct Case {
    int value;
    const char* expected;
  } cases[] = {{0, "00"}, {6, "06"}, {9, "09"}, {10, "10"}, {31, "31"}, {99, "99"}, {100, "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string out = "/";
    append_two_digits(out, c.value);
    EXPECT_EQ(out, std::string("/") + c.expected);
  }
}

TEST(TextFormat, FixedTwoDecimalsOfTheExactFloat) {
  struct Case {
    float value;
    const char* expected;
  } cases[] = {
      // Exact binary ties go to the even digit.
      {0.125f, "   0.12"},
      {0.375f, "   0.38"},
      {2.5f / 4.0f, "   0.62"},  // 0.625
      {0.875f, "   0.88"},
      // Decimal-looking ties are not ties: the float holds a value just
      // below them, and that value decides.
      {0.005f, "   0.00"},
      {0.015f, "   0.01"},
      {1.005f, "   1.00"},
      {2.675f, "   2.67"},
      {4.2f, "   4.20"},
      {0.0f, "   0.00"},
      {1000.0f, "1000.00"},
      {9999.99f, "9999.99"},
      {10000.0f, "10000.00"},
      {32767.0f, "32767.00"},
      {-1.5f, "  -1.50"},
      {16777216.0f, "16777216.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out = ":";
    append_fixed2(out, c.value, 7);
    EXPECT_EQ(out, std::string(":") + c.expected);
  }
}

TEST(TextFormat, FixedTwoDecimalsOfTheLargestFloatIsWrittenWhole) {
  std::string out;
  append_fixed2(out, std::numeric_limits<float>::max(), 7);
  EXPECT_EQ(out, "340282346638528859811704183484516925440.00");
}

TEST(TextFormat, AppendsAfterWhatIsThere) {
  std::string out = "Level:";
  append_int(out, 5, 3);
  append_left(out, "ab", 3);
  append_two_digits(out, 4);
  append_fixed2(out, 1.0f, 5);
  EXPECT_EQ(out, "Level:  5ab 04 1.00");
}

}  // namespace
