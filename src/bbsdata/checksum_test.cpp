#include "bbsdata/checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::uint32_t crc_of(std::string_view text) {
  Crc32 crc;
  crc.update(text.data(), text.size());
  return crc.value();
}

TEST(Checksum, Crc32MatchesTheZipValues) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    std::uint32_t expected;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      // A zero byte and the high bytes count like any other.
      {"\0"sv, 0xD202EF8Du},
      {"\xff\xff\xff\xff"sv, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text of " << c.text.size() << " bytes");
    EXPECT_EQ(crc_of(c.text), c.expected);
  }
}

TEST(Checksum, PiecesGiveTheSameValueAsOneUpdate) {
  // A file is read a buffer at a time; where the buffers split it must not matter.
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  const std::uint32_t whole = crc_of(data);
  for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{999},
                            std::size_t{1000}}) {
    SCOPED_TRACE(testing::Message() << "split at " << split);
    Crc32 crc;
    crc.update(data.data(), split);
    crc.update(data.data() + split, data.size() - split);
    EXPECT_EQ(crc.value(), whole);
  }
  Crc32 bytewise;
  for (char c : data) bytewise.update(&c, 1);
  EXPECT_EQ(bytewise.value(), whole);
}

TEST(Checksum, ValueMayBeTakenBetweenPieces) {
  Crc32 crc;
  crc.update("1234", 4);
  EXPECT_EQ(crc.value(), crc_of("1234"));
  crc.update("56789", 5);
  EXPECT_EQ(crc.value(), 0xCBF43926u);
}

TEST(Checksum, DigesterCountsTheBytesAsItGoes) {
  Digester digester;
  EXPECT_EQ(digester.digest(), (FileDigest{0, 0}));
  digester.update("12345", 5);
  digester.update(nullptr, 0);
  digester.update("6789", 4);
  EXPECT_EQ(digester.digest(), (FileDigest{9, 0xCBF43926u}));
}

}  // namespace
