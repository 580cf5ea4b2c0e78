// Tests that code page 437 box characters become UTF-8 and the PC's colours
// SGR sequences.
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

TEST(TerminalText, Cp437BoxCharactersBecomeUtf8) {
  std::string out;
  append_cp437_as_utf8(out, "A\xb3\xc4\xc5\xda\xdb\xb0\x81 \x01");
  EXPECT_EQ(out, "A\u2502\u2500\u253c\u250c\u2588\u2591\u00fc \x01");
}

TEST(TerminalText, PcColoursBecomeSgr) {
  EXPECT_EQ(sgr_foreground(2), "\x1b[32m");
  EXPECT_EQ(sgr_foreground(3), "\x1b[36m");
  EXPECT_EQ(sgr_foreground(15), "\x1b[97m");
  EXPECT_EQ(sgr_attribute(31), "\x1b[0;97;44m");
}
