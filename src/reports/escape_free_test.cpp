// Tests that escape bytes become question marks and nothing else changes.
#include "reports/escape_free.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(EscapeFree, ControlBytesBecomeQuestionMarksAndNothingElseChanges) {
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
      // Every control byte would break a row or drive the terminal.
      {"every control byte", "A\x01\x07\x08\t\n\x0c\r\x1f\x7f"sv, "A?????????"sv},
      // The code page 437 bytes are the BBS's own text and are kept.
      {"code page 437 kept", "\x20\x7e\x80\xb3\x9b\xff"sv, "\x20\x7e\x80\xb3\x9b\xff"sv},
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
