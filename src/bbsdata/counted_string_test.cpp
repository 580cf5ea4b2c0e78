// Tests that a counted string gives only its counted characters and never
// reads past the end of its field.
#include "bbsdata/counted_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bbsdata/user_record.h"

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

// The fields of a whole user record, each followed by a byte that is not a
// NUL (the next field's first), so that a text read one byte past its field
// shows at once. A count of the field's size or more is read as the field
// allows and no further, as the copy and as the view in place.
TEST(CountedString, TextStopsAtTheEndOfItsFieldInsideARecord) {
  struct Case {
    const char* what;
    std::size_t offset, size;  // the field in the record
    unsigned char count;
    std::string text;
  } cases[] = {
      {"name, count 35: the whole field", USER_NAME_OFFSET, USER_NAME_SIZE, 35,
       std::string(35, 'T')},
      {"name, count 36: one past the field", USER_NAME_OFFSET, USER_NAME_SIZE, 36,
       std::string(35, 'T')},
      {"name, count 255", USER_NAME_OFFSET, USER_NAME_SIZE, 255, std::string(35, 'T')},
      {"last call date, count 9: one past the field", LAST_CALL_DATE_OFFSET,
       LAST_CALL_DATE_SIZE, 9, "TTTTTTTT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord user;
    user.image.fill('X');  // every byte after a field is a character
    user.image[c.offset] = c.count;
    for (std::size_t i = 1; i < c.size; ++i) user.image[c.offset + i] = 'T';
    const CountedString field{user.image.data() + c.offset, c.size};
    EXPECT_EQ(counted_string_text(field), c.text);
    const std::string_view view = counted_string_view(field);
    EXPECT_EQ(view, c.text);
    EXPECT_EQ(view.data(), reinterpret_cast<const char*>(user.image.data() + c.offset + 1));
    if (c.offset == USER_NAME_OFFSET) {
      EXPECT_EQ(user.name(), c.text);
      EXPECT_EQ(user.name_view(), c.text);
    } else {
      EXPECT_EQ(user.last_call_date(), c.text);
    }
  }
}

// A NUL ends the text wherever it lies in a name's field or a date's, in
// the words looked at whole and past them; one past the count changes
// nothing.
TEST(CountedString, ANulAnywhereInTheFieldEndsTheText) {
  for (const std::size_t size : {std::size_t{9}, std::size_t{36}}) {
    for (std::size_t count = 0; count < size; ++count) {
      for (std::size_t nul = 0; nul <= size - 1; ++nul) {
        unsigned char field[36];
        field[0] = static_cast<unsigned char>(count);
        for (std::size_t i = 1; i < size; ++i) field[i] = static_cast<unsigned char>('a' + i % 26);
        if (nul < size - 1) field[1 + nul] = 0;  // nul == size - 1: none
        const std::string_view text = counted_string_view({field, size});
        ASSERT_EQ(text.size(), nul < count ? nul : count) << size << " " << count << " " << nul;
        ASSERT_EQ(static_cast<const void*>(text.data()), static_cast<const void*>(field + 1));
      }
    }
  }
}

// A user record's name, which is looked at together with the bytes after
// its field: the same text as its field alone gives, for every count, a
// NUL at every place in the field or none, and a NUL or a letter in the
// bytes that follow the field.
TEST(CountedString, TheNameOfARecordAsItsFieldGivesIt) {
  for (const unsigned char after : {static_cast<unsigned char>(0), static_cast<unsigned char>('z')}) {
    for (std::size_t count = 0; count < 256; ++count) {
      for (std::size_t nul = 0; nul <= USER_NAME_SIZE - 1; ++nul) {
        UserRecord user;
        user.image.fill(after);
        user.image[USER_NAME_OFFSET] = static_cast<unsigned char>(count);
        for (std::size_t i = 1; i < USER_NAME_SIZE; ++i)
          user.image[USER_NAME_OFFSET + i] = static_cast<unsigned char>('a' + i % 26);
        if (nul < USER_NAME_SIZE - 1) user.image[USER_NAME_OFFSET + 1 + nul] = 0;
        const std::size_t size = std::min({count, nul, USER_NAME_SIZE - 1});
        const std::string_view name = user.name_view();
        ASSERT_EQ(name.size(), size) << count << " " << nul << " " << int{after};
        ASSERT_EQ(static_cast<const void*>(name.data()),
                  static_cast<const void*>(user.image.data() + USER_NAME_OFFSET + 1));
        ASSERT_EQ(name, counted_string_view({user.image.data() + USER_NAME_OFFSET, USER_NAME_SIZE}));
      }
    }
  }
}
