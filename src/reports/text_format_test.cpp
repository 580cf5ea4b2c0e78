// Tests the field conversions against printf's over every value a user can
// have, and that a name is never cut or read past its length.
#include "reports/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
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

// The conversions are worked out by hand for speed; the C library's printf
// is the reference they must match for every value a user record can give.
TEST(TextFormat, FixedTwoDecimalsMatchesPrintfOverTheRatiosAUserCanHave) {
  auto printed = [](float value, int width) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%*.2f", width, static_cast<double>(value));
    return std::string(buffer);
  };
  auto check = [&](float value) {
    std::string out;
    append_fixed2(out, value, 7);
    ASSERT_EQ(out, printed(value, 7)) << "value " << static_cast<double>(value);
  };
  // Every quotient of a call count by a message count from -300 to 300,
  // which holds every halfway case the pass meets (ratios such as 0.125,
  // 2.675 and 4.2 among them).
  for (int calls = -300; calls <= 300; ++calls)
    for (int messages = 1; messages <= 300; ++messages)
      check(static_cast<float>(calls) / static_cast<float>(messages));
  // Around the ends of the exact path, the signed zeros and the tiny.
  const float edges[] = {9999999.0f, 1.0e7f, 1.0e7f - 0.5f, 32767.0f, -32768.0f, 1000.0f,
                         0.0f, -0.0f, -0.001f, 0.004999f, 0.005f, 1.0e-30f, -1.0e-40f,
                         std::numeric_limits<float>::denorm_min(), 8388607.5f, 0.995f};
  for (float value : edges) check(value);
  // A spread of bit patterns over the whole exact range.
  std::uint32_t bits = 12345;
  for (int i = 0; i < 200000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    float value;
    std::uint32_t pattern = bits & 0xCBFFFFFFu;  // magnitudes below about 2^24
    std::memcpy(&value, &pattern, sizeof value);
    if (std::isfinite(value)) check(value);
  }
}

TEST(TextFormat, FieldWidthsMatchPrintfForEverySixteenBitValue) {
  for (int width : {-6, 0, 1, 5, 7}) {
    for (int v = -32768; v <= 32767; ++v) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%*d", width, v);
      std::string out;
      append_int(out, static_cast<std::int16_t>(v), width);
      ASSERT_EQ(out, buffer) << "width " << width;
    }
  }
  // Negative widths left-align the float too.
  std::string out;
  append_fixed2(out, 4.2f, -8);
  EXPECT_EQ(out, "4.20    ");
}

TEST(TextFormat, TextLineTakesTheSameConversions) {
  TextLine line("Level:");
  append_int(line, -5, 4);
  append_left(line, "ab", 3);
  append_fixed2(line, 2.675f, 6);
  EXPECT_EQ(line.view(), "Level:  -5ab   2.67");
}
