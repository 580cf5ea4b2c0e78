// Tests that a count's thousands are set apart by commas.
#include "reports/count_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

TEST(CountText, ThousandsAreSetApartByCommas) {
  struct Case {
    std::uint64_t n;
    std::string_view expected;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {744, "744"},
      {999, "999"},
      {1000, "1,000"},
      {1001, "1,001"},
      {10000, "10,000"},
      {100000, "100,000"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {1234567, "1,234,567"},
      // Zeros inside a group are kept.
      {1000010, "1,000,010"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n);
    EXPECT_EQ(grouped(c.n), c.expected);
  }
}

}  // namespace
