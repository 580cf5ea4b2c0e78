#include "bbsdata/counted_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text_of(std::string field) {
  return counted_string_text({reinterpret_cast<const unsigned char*>(field.data()), field.size()});
}

}  // namespace

TEST(CountedString, ReadsTheCountedCharactersOnly) {
  struct Case {
    const char* what;
    std::string field;
    std::string text;
  } cases[] = {
      {"count 0", std::string("\x00" "abcdefgh", 9), ""},
      {"count 3, rest ignored", std::string("\x03" "abcdefgh", 9), "abc"},
      {"full field", std::string("\x08" "12-31-99", 9), "12-31-99"},
      {"NUL among the characters ends the text", std::string("\x05" "ab\0cdefg", 9), "ab"},
      {"count larger than the field reads N - 1", std::string("\xff" "abcdefgh", 9), "abcdefgh"},
      {"count one past the field reads N - 1", std::string("\x09" "abcdefgh", 9), "abcdefgh"},
      {"code page 437 bytes pass unchanged", std::string("\x03\x82\x81\xa4" "xxxxx", 9),
       "\x82\x81\xa4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text_of(c.field), c.text);
  }
}

TEST(CountedString, NameOfThirtyFiveCharacters) {
  std::string field(36, 'x');
  field[0] = 35;
  EXPECT_EQ(text_of(field), std::string(35, 'x'));
  field[0] = 36;
  EXPECT_EQ(text_of(field), std::string(35, 'x'));
}

TEST(CountedString, ViewReadsTheSameTextInPlace) {
  struct Case {
    std::string field;
    std::string text;
  } cases[] = {
      {std::string("\x00" "abcdefgh", 9), ""},
      {std::string("\x03" "abcdefgh", 9), "abc"},
      {std::string("\x05" "ab\0cdefg", 9), "ab"},
      {std::string("\xff" "abcdefgh", 9), "abcdefgh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.field.data());
    std::string_view view = counted_string_view({bytes, c.field.size()});
    EXPECT_EQ(view, c.text);
    // No copy: the text is the field's own bytes, right after the count.
    if (!view.empty()) {
      EXPECT_EQ(view.data(), c.field.data() + 1);
    }
  }
  EXPECT_TRUE(counted_string_view({nullptr, 0}).empty());
}
