// Tests OutStream's text and binary forms, its buffering and kept failure,
// and InStream's reading of records across blocks.
#include <gtest/gtest.h>

#include <string>

#include "testing/memory_file.h"
#include "platform/in_stream.h"
#include "platform/out_stream.h"

TEST(OutStream, TextFormTurnsLineFeedsIntoCarriageReturnLineFeed) {
  MemoryFile file;
  OutStream out(file, OutStream::Form::text, 3);  // small, so line ends straddle blocks
  out.write("\nab\n\ncd\x01\x1b[0;m");
  out.write("\n");
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(file.bytes, "\r\nab\r\n\r\ncd\x01\x1b[0;m\r\n");
}

TEST(OutStream, TextFormTurnsLineFeedsWhetherOrNotTheBufferHasRoomToSpare) {
  // An 8-byte buffer: a text of up to half the free room is turned as it is
  // copied in, a longer one (or one arriving near the end) piece by piece.
  MemoryFile file;
  OutStream out(file, OutStream::Form::text, 8);
  out.write("\nab");       // room to spare
  out.write("\n\n\n");     // 3 bytes, 4 free: turned piece by piece
  out.write("x\n");        // a fresh buffer again
  out.write("\nlonger than the buffer\n");
  out.write("");
  out.write("\n");
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(file.bytes, "\r\nab\r\n\r\n\r\nx\r\n\r\nlonger than the buffer\r\n\r\n");
}

TEST(OutStream, BinaryFormWritesBytesAsTheyAre) {
  MemoryFile file;
  OutStream out(file, OutStream::Form::binary, 4);
  out.write(std::string("\n\r\0\xff\n", 5));
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(file.bytes, std::string("\n\r\0\xff\n", 5));
}

TEST(OutStream, FirstFailureIsKeptAndLaterWritesDropped) {
  MemoryFile file;
  OutStream out(file, OutStream::Form::binary, 4);
  out.write("abcd");
  EXPECT_TRUE(out.ok());
  file.fail_writes = true;
  out.write("efgh");  // pushes out "abcd", which fails
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "No space left on device");
  file.fail_writes = false;
  out.write("ijkl");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(file.bytes, "");
}

TEST(OutStream, WritesGoOutInWholeBuffers) {
  MemoryFile file;
  OutStream out(file, OutStream::Form::binary, 1000);
  for (int i = 0; i < 100; ++i) out.write("0123456789");
  EXPECT_EQ(file.writes, 0);
  out.write("x");
  EXPECT_EQ(file.writes, 1);
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(file.writes, 2);
  EXPECT_EQ(file.bytes.size(), 1001u);
}

TEST(OutStream, LargeFilesGetLargeBuffers) {
  struct Case {
    std::uint64_t expected_size;
    std::size_t buffer;
  } cases[] = {
      {0, 64 * 1024},
      {237000, 64 * 1024},  // 1,500 users
      {1024 * 1024 - 1, 64 * 1024},
      {1024 * 1024, 256 * 1024},
      {1580000, 256 * 1024},  // 10,000 users
      {400000000, 256 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_size);
    EXPECT_EQ(OutStream::buffer_size_for(c.expected_size), c.buffer);
  }
}

TEST(InStream, ReadsRecordsAcrossBlocks) {
  MemoryFile file("abcdefghij");
  InStream in(file, 4);
  char record[3];
  std::string seen;
  std::size_t got;
  while ((got = in.read(record, 3)) == 3) seen.append(record, 3);
  EXPECT_EQ(seen, "abcdefghi");
  EXPECT_EQ(got, 1u);
  EXPECT_FALSE(in.failed());
}

TEST(InStream, TakesRecordsInPlaceAcrossBlocksAndLargerThanTheBuffer) {
  // Records of 3 bytes through a buffer of 4, then of 6: each whole and in
  // order, whatever of it the buffer held before; the short one at the end
  // is no record.
  MemoryFile file("abcdefghijklmnopqrstuvw");
  InStream in(file, 4);
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    const unsigned char* record = in.take(3);
    ASSERT_NE(record, nullptr);
    seen.append(reinterpret_cast<const char*>(record), 3);
    seen += '|';
  }
  for (const unsigned char* record; (record = in.take(6)) != nullptr;) {
    seen.append(reinterpret_cast<const char*>(record), 6);
    seen += '|';
  }
  EXPECT_EQ(seen, "abc|def|ghi|jklmno|pqrstu|");
  EXPECT_FALSE(in.failed());
}
