// Tests that escape bytes become question marks and nothing else changes.
#include "reports/escape_free.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(EscapeFree, EscapeBytesBecomeQuestionMarksAndNothingElseChanges) {
  struct Case {
    const char* what;
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"plain", "JOHN SMITH", "JOHN SMITH"},
      {"empty", "", ""},
      {"colour sequence", "\x1b[2J\x1b[31mBOB", "?[2J?[31mBOB"},
      {"escape alone", "\x1b", "?"},
      {"escape last", "BOB\x1b", "BOB?"},
      // The other control bytes and the code page 437 bytes are the BBS's own
      // text and are kept.
      {"other bytes kept", "\x01\r\x7f\xb3\x9b\0\x1b"sv, "\x01\r\x7f\xb3\x9b\0?"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string buffer;
    EXPECT_EQ(escape_free(c.text, buffer), c.expected);
  }
}

TEST(EscapeFree, APlainNameIsTheCallersOwnBytes) {
  const std::string name = "JOHN SMITH";
  std::string buffer = "left alone";
  std::string_view result = escape_free(name, buffer);
  EXPECT_EQ(result.data(), name.data());
  EXPECT_EQ(result.size(), name.size());
  EXPECT_EQ(buffer, "left alone");
}

TEST(EscapeFree, AChangedNameLivesInTheBufferAndLeavesTheOriginalAlone) {
  const std::string name = "\x1b[5mBLINK";
  std::string buffer = "a longer text held from the name before";
  std::string_view result = escape_free(name, buffer);
  EXPECT_EQ(result, "?[5mBLINK");
  EXPECT_EQ(result.data(), buffer.data());
  EXPECT_EQ(buffer, "?[5mBLINK");
  EXPECT_EQ(name, "\x1b[5mBLINK");
}

}  // namespace
