// Tests that a line is built from its pieces in order and kept whole past its
// buffer.
#include "reports/text_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextLine, BuildsTheLineFromPiecesInOrder) {
  TextLine line("\n\xb3 ");
  line += "John Smith";
  line.append(3, ' ');
  line += '\xba';
  line += std::string_view("a\0b", 3);  // bytes, not a C string
  EXPECT_EQ(line.view(), std::string_view("\n\xb3 John Smith   \xba" "a\0b", 20));
  EXPECT_EQ(line.size(), 20u);
}

TEST(TextLine, ALineLongerThanItsBufferIsKeptWhole) {
  // Across the end of the buffer by text, by a fill, and far beyond it.
  struct Case {
    std::size_t before;
    std::size_t text;
    std::size_t fill;
  } cases[] = {
      {TextLine::INLINE_CAPACITY, 1, 0},
      {TextLine::INLINE_CAPACITY - 1, 2, 0},
      {TextLine::INLINE_CAPACITY - 1, 0, 2},
      // Blanks close to the end of the buffer, where a whole block of them
      // would not fit, and exactly up to the end.
      {TextLine::INLINE_CAPACITY - 20, 0, 5},
      {TextLine::INLINE_CAPACITY - 32, 0, 32},
      {TextLine::INLINE_CAPACITY - 3, 0, 3},
      {10, 5 * TextLine::INLINE_CAPACITY, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    std::string expected(c.before, 'a');
    TextLine line(expected);
    const std::string text(c.text, 'b');
    line += text;
    line.append(c.fill, 'c');
    line += "end";
    expected += text + std::string(c.fill, 'c') + "end";
    EXPECT_EQ(line.view(), expected);
    EXPECT_EQ(line.size(), expected.size());
  }
}

// A line cleared for the next user starts from nothing, whether the one
// before stayed in the buffer or went to the heap.
TEST(TextLine, AClearedLineHoldsOnlyWhatFollows) {
  for (const std::size_t before : {std::size_t{5}, 2 * TextLine::INLINE_CAPACITY}) {
    SCOPED_TRACE(before);
    TextLine line(std::string(before, 'a'));
    line.clear();
    EXPECT_TRUE(line.view().empty());
    line += "next";
    line.append(2, ' ');
    EXPECT_EQ(line.view(), "next  ");
    EXPECT_EQ(line.size(), 6u);
    line.clear();
    line += std::string(TextLine::INLINE_CAPACITY + 1, 'b');
    EXPECT_EQ(line.view(), std::string(TextLine::INLINE_CAPACITY + 1, 'b'));
  }
}

TEST(TextLine, EmptyLineIsEmpty) {
  TextLine line;
  line += "";
  line.append(0, 'x');
  EXPECT_TRUE(line.view().empty());
}

}  // namespace
