// Tests that the flags turned on are named before those turned off.
#include "reports/flag_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

TEST(FlagText, NamesTheFlagsTurnedOnThenThoseTurnedOff) {
  struct Case {
    const char* what;
    // Byte 0 is set A and the lowest bit is flag 1, so 0x10 in byte 2 is C5 and 0x08 in byte 3 is
    // D4.
    std::uint8_t before[4];
    std::uint8_t after[4];
    // The order is part of what is checked. Going from 0xF0 to 0x0F, the bits only in the new byte
    // (0x0F) give A1 to A4 on, then those only in the old byte (0xF0) give A5 to A8 off.
    std::string_view expected;
  } cases[] = {
      {"nothing changed", {0x01, 0x00, 0x10, 0x00}, {0x01, 0x00, 0x10, 0x00}, ""},
      {"all clear, nothing changed", {0, 0, 0, 0}, {0, 0, 0, 0}, ""},
      {"one on", {0, 0, 0, 0}, {0, 0, 0x10, 0}, "C5 on"},
      {"one off", {0, 0, 0x10, 0}, {0, 0, 0, 0}, "C5 off"},
      // Turned on first, though C comes before D.
      {"on before off", {0, 0, 0x10, 0}, {0, 0, 0, 0x08}, "D4 on, C5 off"},
      {"first and last flag", {0, 0, 0, 0}, {0x01, 0, 0, 0x80}, "A1 on, D8 on"},
      {"set then flag order", {0, 0, 0, 0}, {0x82, 0x01, 0, 0}, "A2 on, A8 on, B1 on"},
      {"unchanged flags beside changed ones are not named",
       {0xF0, 0, 0, 0},
       {0x0F, 0, 0, 0},
       "A1 on, A2 on, A3 on, A4 on, A5 off, A6 off, A7 off, A8 off"},
      {"whole set cleared", {0, 0xFF, 0, 0}, {0, 0, 0, 0},
       "B1 off, B2 off, B3 off, B4 off, B5 off, B6 off, B7 off, B8 off"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as the loop goes on after a mismatch.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(flag_changes(c.before, c.after), c.expected);
  }
}

}  // namespace
