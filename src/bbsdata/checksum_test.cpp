// Tests that the checksum gives XXH64's published values, in one piece or in
// many, and that the digester counts every byte.
#include "bbsdata/checksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

std::uint64_t hash_of(std::string_view text) {
  Xxh64 hash;
  hash.update(text.data(), text.size());
  return hash.value();
}

// 1000 bytes of every value, the high ones too, in no order that repeats
// within a stripe.
std::string pattern() {
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  return data;
}

// The expected values are XXH64 with seed 0 as xxHash itself gives them: ""
// and "abc" are the published ones, and every figure here was checked
// against the xxHash library of the host, so that a figure a sysop's xxHash
// tool prints is the one in MAINT.UND.
TEST(Checksum, Xxh64MatchesXxHash) {
  struct Case {
    std::string_view text;
    std::uint64_t expected;
  } cases[] = {
      {"", 0xEF46DB3751D8E999ull},
      {"a", 0xD24EC4F1A98C6E5Bull},
      {"abc", 0x44BC2CF5AD770999ull},
      {"123456789", 0x8CB841DB40E6AE83ull},
      {"The quick brown fox jumps over the lazy dog", 0x0B242D361FDA71BCull},
      // A zero byte and the high bytes count like any other.
      {"\0"sv, 0xE934A84ADB052768ull},
      {"\x80"sv, 0x841226287060849Full},
      {"\xff\xff\xff\xff"sv, 0x7F78E4BDA3ADDF93ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text of " << c.text.size() << " bytes");
    EXPECT_EQ(hash_of(c.text), c.expected);
  }
}

TEST(Checksum, Xxh64MatchesXxHashOnEitherSideOfEachWordAndStripe) {
  // Under 32 bytes the hash takes no stripe, and its tail goes in words of
  // eight, one of four and single bytes; each length here ends on another
  // mix of them, before, on and after the stripe boundaries.
  struct Case {
    std::size_t length;
    std::uint64_t expected;
  } cases[] = {
      {1, 0xF592C0C7639C4CB6ull},    {3, 0x22C08528601D4F27ull},
      {4, 0xFB1E5CF2F1AE4D95ull},    {5, 0x9D213ECA1F68F273ull},
      {7, 0x5613AC510496C04Eull},    {8, 0x57CB2B7521F3E21Aull},
      {9, 0xC3F1D09775257B66ull},    {11, 0x1BEF4539443A2D5Aull},
      {12, 0x2F53B00266039E64ull},   {15, 0x90A9714EB00E8D29ull},
      {16, 0xC6843CEF99721174ull},   {17, 0xF72E5E622B272AD6ull},
      {31, 0xE4A0E629E519A4AEull},   {32, 0xCC6B8AAADA790B2Dull},
      {33, 0x35EC49850475A832ull},   {35, 0x59DE01E65B64555Bull},
      {36, 0xBEBB6D8C24FB3CFAull},   {40, 0x3B21ED23EEA85C2Dull},
      {63, 0xBF9F0BA3CF95B28Aull},   {64, 0x155CCCE4BF32BEFCull},
      {65, 0xDA5EE441A595CFB8ull},   {100, 0x4826E367566EA023ull},
      {1000, 0x128DA10CFBDC59D9ull},
  };
  const std::string data = pattern();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "the first " << c.length << " bytes");
    EXPECT_EQ(hash_of(std::string_view(data).substr(0, c.length)), c.expected);
  }
}

TEST(Checksum, PiecesGiveTheSameValueAsOneUpdate) {
  // A file is read and written a buffer at a time, of whatever sizes the
  // streams use; where the buffers split it must not matter, least of all
  // when a piece ends inside a stripe and the next must finish it.
  const std::string data = pattern();
  const std::uint64_t whole = 0x128DA10CFBDC59D9ull;
  for (std::size_t split = 0; split <= data.size(); ++split) {
    SCOPED_TRACE(testing::Message() << "split at " << split);
    Xxh64 hash;
    hash.update(data.data(), split);
    hash.update(data.data() + split, data.size() - split);
    EXPECT_EQ(hash.value(), whole);
  }
  // Pieces all of one size, from single bytes to more than two stripes, so
  // that a stripe is finished from the held bytes at every offset, and more
  // than one piece goes into one stripe.
  for (std::size_t piece = 1; piece <= 70; ++piece) {
    SCOPED_TRACE(testing::Message() << "pieces of " << piece);
    Xxh64 hash;
    for (std::size_t at = 0; at < data.size(); at += piece)
      hash.update(data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(hash.value(), whole);
  }
}

TEST(Checksum, ValueMayBeTakenBetweenPieces) {
  const std::string data = pattern();
  Xxh64 hash;
  hash.update("1234", 4);
  EXPECT_EQ(hash.value(), 0xD8316E61D84F6BA4ull);
  hash.update("56789", 5);
  EXPECT_EQ(hash.value(), 0x8CB841DB40E6AE83ull);

  Xxh64 longer;
  longer.update(data.data(), 40);
  EXPECT_EQ(longer.value(), 0x3B21ED23EEA85C2Dull);
  longer.update(data.data() + 40, 960);
  EXPECT_EQ(longer.value(), 0x128DA10CFBDC59D9ull);
}

TEST(Checksum, DigesterCountsTheBytesAsItGoes) {
  Digester digester;
  EXPECT_EQ(digester.digest(), (FileDigest{0, 0xEF46DB3751D8E999ull}));
  digester.update("12345", 5);
  digester.update(nullptr, 0);
  digester.update("6789", 4);
  EXPECT_EQ(digester.digest(), (FileDigest{9, 0x8CB841DB40E6AE83ull}));
}

}  // namespace
