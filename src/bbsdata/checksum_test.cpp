// Tests that the checksums give XXH3's and XXH64's values, in one piece or in
// many, whichever of its stripe loops the processor takes, that the digester
// counts every byte, and the checksums' text in the records.
#include "bbsdata/checksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  Digester old(ChecksumKind::xxh64);
  EXPECT_EQ(old.digest(), (FileDigest{0, 0xEF46DB3751D8E999ull, ChecksumKind::xxh64}));
  old.update("12345", 5);
  old.update(nullptr, 0);
  old.update("6789", 4);
  EXPECT_EQ(old.digest(), (FileDigest{9, 0x8CB841DB40E6AE83ull, ChecksumKind::xxh64}));

  // A digester made without a kind takes XXH3, the hash of every record
  // written now.
  Digester digester;
  EXPECT_EQ(digester.digest(), (FileDigest{0, 0x2D06800538D394C2ull, ChecksumKind::xxh3}));
  digester.update("12345", 5);
  digester.update(nullptr, 0);
  digester.update("6789", 4);
  EXPECT_EQ(digester.digest(), (FileDigest{9, 0x72DCB18B67A17DFFull, ChecksumKind::xxh3}));
}

// Each loop this build and processor have: the plain one always, SSE2 and
// AVX2 where they are. Each must give xxHash's values.
std::vector<std::pair<StripeLoop, const char*>> loops_here() {
  std::vector<std::pair<StripeLoop, const char*>> loops;
  for (const auto& loop : {std::pair{StripeLoop::best, "best"}, std::pair{StripeLoop::plain, "plain"},
                           std::pair{StripeLoop::sse2, "SSE2"}, std::pair{StripeLoop::avx2, "AVX2"}})
    if (stripe_loop_here(loop.first)) loops.push_back(loop);
  return loops;
}

TEST(Checksum, TheBestLoopAndThePlainOneAreAlwaysHere) {
  EXPECT_TRUE(stripe_loop_here(StripeLoop::best));
  EXPECT_TRUE(stripe_loop_here(StripeLoop::plain));
}

// Bytes of every value, in a pattern that repeats neither within a stripe
// of 64 nor within a block of 1024.
std::string long_pattern(std::size_t size) {
  std::string data;
  for (std::size_t i = 0; i < size; ++i)
    data.push_back(static_cast<char>((i * 37 + (i >> 8) * 101 + 11) & 0xFF));
  return data;
}

// The expected values are XXH3 (64 bits, seed 0) as xxHash's own `xxhsum
// -H3` printed them for the same bytes, so that a figure a sysop's xxHash
// tool prints is the one in MAINT.UND. The lengths fall on either side of
// each of its ways of hashing: 0, 1 to 3, 4 to 8, 9 to 16, 17 to 128, 129
// to 240, and the stripes of 64 bytes in blocks of 1024 beyond.
TEST(Checksum, Xxh3MatchesXxHashOnEitherSideOfEachWay) {
  struct Case {
    std::size_t length;
    std::uint64_t expected;
  } cases[] = {
      {0, 0x2D06800538D394C2ull},    {1, 0x4A4139CAF4136257ull},    {3, 0x505118C313121C0Eull},
      {4, 0x3F6889EF166B4AD1ull},    {8, 0x93F1200F9BE82671ull},    {9, 0x05B2FD4D97EDCDAEull},
      {16, 0x2E4359E2A04A5E32ull},   {17, 0xF60C53684BBC489Dull},
      // 17 to 128 bytes take one to four pairs of 16 from either end.
      {32, 0x664864DF0876EFC6ull},   {33, 0xAA998D6131D956AAull},   {48, 0x4522F442246CAADFull},
      {49, 0xF025DA1D0A5716C5ull},   {64, 0x8E7464FFDF82C775ull},   {65, 0x8E3AC0373892CC0Aull},
      {80, 0x7DA7CFC177AE264Cull},   {81, 0x8581FA11F1165EFFull},   {96, 0xDD8813A25295A5D5ull},
      {97, 0xCA141081637FC064ull},   {112, 0x7AF64941624D3740ull},  {113, 0xD85A6A430B371081ull},
      {128, 0x5C6AB7B5B2360539ull},
      // 129 to 240 bytes: eight rounds of 16, then one round more for each 16 past 128.
      {144, 0x7AD0EA569CFAC87Bull},  {145, 0xA6EEABA9E9634FD5ull},  {160, 0x46209D72C7D8E02Full},
      {161, 0x9D6DF3AC93DA158Full},  {176, 0x3DE89165EF6657ABull},  {177, 0x323BD56440472F0Full},
      {192, 0x96EDAF81FF0E57B7ull},  {193, 0xF02FD05EFA5D4A45ull},  {208, 0x043F25A169D3337Aull},
      {209, 0x50D6ACE61A2905A1ull},  {224, 0x6FF07C52D1D21C96ull},  {225, 0xB5E8C2661833E731ull},
      {129, 0x45FABBD183DE7649ull},  {240, 0xC0796428068CD12Eull},  {241, 0x859DC8AB6DD85C7Cull},
      {255, 0xA7654C5988D34927ull},  {256, 0x2998C04A18028D12ull},  {257, 0xFB3DEF1672530FDDull},
      {1023, 0xF7D4FF1419FBCF10ull}, {1024, 0xFADFC236C8CD5E0Cull}, {1025, 0xBC325B043BA0D86Bull},
      {1088, 0x4CF7AC3373730F60ull}, {2049, 0x5927B4B85ED9A649ull}, {5000, 0x4E88E55925BE554Dull},
  };
  const std::string data = long_pattern(5000);
  for (const auto& [loop, loop_name] : loops_here()) {
    SCOPED_TRACE(loop_name);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "the first " << c.length << " bytes");
      Xxh3 hash(loop);
      hash.update(data.data(), c.length);
      EXPECT_EQ(hash.value(), c.expected);
      EXPECT_EQ(hash.size(), c.length);
    }
  }
  struct Text {
    std::string_view text;
    std::uint64_t expected;
  } texts[] = {
      {"a", 0xE6C632B61E964E1Full},
      {"abc", 0x78AF5F94892F3950ull},
      {"The quick brown fox jumps over the lazy dog", 0xCE7D19A5418FB365ull},
  };
  for (const Text& t : texts) {
    Xxh3 hash;
    hash.update(t.text.data(), t.text.size());
    EXPECT_EQ(hash.value(), t.expected) << t.text;
  }
}

TEST(Checksum, Xxh3PiecesGiveTheSameValueAsOneUpdate) {
  // A piece may end anywhere: inside the first 240 bytes (hashed whole at
  // the end), inside a stripe, on a stripe's or a block's last byte (the
  // stripe with the input's last byte is hashed apart), or one past it.
  const std::string data = long_pattern(5000);
  const std::uint64_t whole = 0x4E88E55925BE554Dull;
  for (const auto& [loop, loop_name] : loops_here()) {
    SCOPED_TRACE(loop_name);
    for (std::size_t split = 0; split <= data.size(); split += (split < 1100 ? 1 : 37)) {
      SCOPED_TRACE(testing::Message() << "split at " << split);
      Xxh3 hash(loop);
      hash.update(data.data(), split);
      hash.update(data.data() + split, data.size() - split);
      EXPECT_EQ(hash.value(), whole);
    }
    for (std::size_t piece : {1u, 2u, 7u, 63u, 64u, 65u, 100u, 239u, 240u, 241u, 256u, 1023u,
                              1024u, 1025u, 4096u}) {
      SCOPED_TRACE(testing::Message() << "pieces of " << piece);
      Xxh3 hash(loop);
      for (std::size_t at = 0; at < data.size(); at += piece)
        hash.update(data.data() + at, std::min(piece, data.size() - at));
      EXPECT_EQ(hash.value(), whole);
    }
  }
  // The value between pieces is the hash of what came so far: 240 bytes
  // are hashed whole, and one more byte turns them into a stripe.
  for (const auto& [loop, loop_name] : loops_here()) {
    SCOPED_TRACE(loop_name);
    Xxh3 hash(loop);
    hash.update(data.data(), 240);
    EXPECT_EQ(hash.value(), 0xC0796428068CD12Eull);
    hash.update(data.data() + 240, 1);
    EXPECT_EQ(hash.value(), 0x859DC8AB6DD85C7Cull);
  }
  Xxh3 growing;
  growing.update(data.data(), 241);
  EXPECT_EQ(growing.value(), 0x859DC8AB6DD85C7Cull);
  growing.update(data.data() + 241, 1024 - 241);
  EXPECT_EQ(growing.value(), 0xFADFC236C8CD5E0Cull);
  growing.update(data.data() + 1024, 1);
  EXPECT_EQ(growing.value(), 0xBC325B043BA0D86Bull);
}

TEST(Checksum, TextNamesTheHash) {
  EXPECT_EQ(checksum_text({9, 0x72DCB18B67A17DFFull, ChecksumKind::xxh3}), "xxh3:72dcb18b67a17dff");
  EXPECT_EQ(checksum_text({9, 0x0000000000000FFFull, ChecksumKind::xxh64}),
            "xxh64:0000000000000fff");
  FileDigest read{9, 0, ChecksumKind::xxh64};
  ASSERT_TRUE(parse_checksum_text("xxh3:72dcb18b67a17dff", &read));
  EXPECT_EQ(read, (FileDigest{9, 0x72DCB18B67A17DFFull, ChecksumKind::xxh3}));
  ASSERT_TRUE(parse_checksum_text("xxh64:0000000000000fff", &read));
  EXPECT_EQ(read, (FileDigest{9, 0xFFFull, ChecksumKind::xxh64}));
  for (std::string_view bad : {"", "72dcb18b67a17dff", "xxh3:", "xxh3:72dcb18b67a17df",
                               "xxh3:72dcb18b67a17dff0", "xxh3:72DCB18B67A17DFF", "xxh128:72dcb18b67a17dff",
                               "xxh3:72dcb18b67a17dfg", "xxh3 72dcb18b67a17dff"}) {
    FileDigest untouched{1, 2, ChecksumKind::xxh64};
    EXPECT_FALSE(parse_checksum_text(bad, &untouched)) << bad;
    EXPECT_EQ(untouched, (FileDigest{1, 2, ChecksumKind::xxh64})) << bad;
  }
}

}  // namespace
