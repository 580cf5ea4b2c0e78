// Tests that a user's three records are copied byte for byte in lockstep, the
// ends of the files, the signed fields, and CONFIG.BBS's bulletin directory.
#include "bbsdata/user_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bbsdata/bulletin_directory.h"
#include "testing/memory_file.h"
#include "testing/user_records.h"

namespace {

// Three companion files of `users`, `last_reads` and `combineds` records,
// every byte random, and the results of reading them to the end.
struct Base {
  // Each file's length is a record count times its record size: 158, 400 and 200 bytes. `tail`
  // adds bytes that make no whole user record, so 2 users with a tail of 100 give a 416-byte file.
  // Blocks of 1000 bytes hold 2.5 last-read records, so with five of them the third, bytes 800 to
  // 1199, crosses from one block into the next.
  Base(std::size_t users, std::size_t last_reads, std::size_t combineds, std::size_t tail = 0)
      : users_file(random_bytes(users * 158 + tail, 1)),
        last_read_file(random_bytes(last_reads * 400, 2)),
        combined_file(random_bytes(combineds * 200, 3)),
        users_in(users_file, 1000),
        last_read_in(last_read_file, 1000),
        combined_in(combined_file, 1000) {}

  ReadResult next(UserEntry& entry) {
    return read_user_entry(users_in, last_read_in, combined_in, entry);
  }

  // The files stand before the streams because members are built in the order of declaration,
  // whatever the initializer list says, and the streams are built on the files.
  MemoryFile users_file, last_read_file, combined_file;
  InStream users_in, last_read_in, combined_in;
};

}  // namespace

// The three files hold the same number of records, so reading to the first result that is not an
// entry must reproduce each one whole: 790, 2000 and 1000 bytes.
TEST(UserEntry, CopiesEveryByteInLockstep) {
  Base base(5, 5, 5);
  MemoryFile users_bak, last_read_bak, combined_bak;
  OutStream users_out(users_bak, OutStream::Form::binary, 700);
  OutStream last_read_out(last_read_bak, OutStream::Form::binary, 700);
  OutStream combined_out(combined_bak, OutStream::Form::binary, 700);
  UserEntry entry;
  int read = 0;
  while (base.next(entry).kind == ReadResult::entry) {
    // The entry is written before the next call because the same object is filled again for every
    // user.
    write_user_entry(users_out, last_read_out, combined_out, entry);
    ++read;
  }
  // The comparisons below look at the files, so whatever the streams still hold must be flushed
  // first. A failed flush stops the test here, before it could show up as a puzzling difference in
  // bytes.
  ASSERT_TRUE(users_out.flush() && last_read_out.flush() && combined_out.flush());
  EXPECT_EQ(read, 5);
  EXPECT_EQ(users_bak.bytes, base.users_file.bytes);
  EXPECT_EQ(last_read_bak.bytes, base.last_read_file.bytes);
  EXPECT_EQ(combined_bak.bytes, base.combined_file.bytes);
}

TEST(UserEntry, EndsOfFiles) {
  struct Case {
    const char* what;
    std::size_t users, last_reads, combineds, tail;
    // Users delivered before the result that ends the loop. With 3 users, 3 last-read records and
    // 1 combined record it is 1: the second user finds a last-read record but no combined one.
    int entries;
    ReadResult::Kind last;
    // The file that decided the end. A normal end is put down to the user file, even when the
    // companions have records left; `incomplete` names the companion that ran out.
    ReadResult::Stream stream;
  } cases[] = {
      {"empty user file", 0, 0, 0, 0, 0, ReadResult::end, ReadResult::users},
      {"partial user record at the end is not read", 2, 2, 2, 100, 2, ReadResult::end,
       ReadResult::users},
      {"surplus companion records are not read", 2, 5, 7, 0, 2, ReadResult::end,
       ReadResult::users},
      {"last-read file ends early", 3, 2, 3, 0, 2, ReadResult::incomplete,
       ReadResult::last_read},
      {"combined file ends early", 3, 3, 1, 0, 1, ReadResult::incomplete, ReadResult::combined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Base base(c.users, c.last_reads, c.combineds, c.tail);
    UserEntry entry;
    int entries = 0;
    // Declared outside the loop so that the result that ended it can still be examined afterwards.
    ReadResult result;
    while ((result = base.next(entry)).kind == ReadResult::entry) ++entries;
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(result.kind, c.last);
    EXPECT_EQ(result.stream, c.stream);
  }
}

TEST(UserEntry, CombinedFileNotReadWhenLastReadFellShort) {
  Base base(1, 0, 1);
  UserEntry entry;
  EXPECT_EQ(base.next(entry).kind, ReadResult::incomplete);
  // The user has no last-read record although a combined one is there. A position still at 0 shows
  // that the combined file was not touched, so the last-read record is fetched first and its lack
  // ends the call.
  EXPECT_EQ(base.combined_file.position, 0u);
}

namespace {

// A file whose reads fail from the `fail_from`-th on, and which knows its
// end from its size: it only moves on over what it is asked to skip.
class FailingFile : public MemoryFile {
 public:
  FailingFile(std::string bytes, int fail_from) : MemoryFile(std::move(bytes)), fail_from_(fail_from) {}
  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    // The count goes up before it is compared, so the first call is number 1 and a `fail_from` of
    // 0 never matches. Reads and skips share the counter, which lets a pass that skips be compared
    // with one that reads.
    if (++calls == fail_from_) return fail(got);
    return MemoryFile::read(buffer, size, got);
  }
  // The buffer is left alone; only the position moves. The inner min keeps the unsigned
  // subtraction from wrapping if the position lies past the end. In a 3600-byte file at 3500, a
  // skip of 700 gives 100, and the next one gives 0, which is how the end shows.
  bool skip(void*, std::size_t size, std::size_t* got) override {
    if (++calls == fail_from_) return fail(got);
    *got = std::min(size, bytes.size() - std::min(position, bytes.size()));
    position += *got;
    return true;
  }
  int calls = 0;

 private:
  bool fail(std::size_t* got) {
    *got = 0;
    // Moves the failing call on by one, so that the next call fails too. With 3, call 3 fails and
    // sets 4, then call 4 fails and sets 5; without this only a single call would fail.
    fail_from_ = calls + 1;
    return false;
  }
  int fail_from_;
};

}  // namespace

// Reading the users a block at a time, the companion records passed over,
// ends where reading them user after user ends, at the same user and in the
// same way, with the files asked for the same blocks: blocks of 3 and of as
// many as the buffer holds.
TEST(UserEntry, PassingOverTheCompanionsEndsAsReadingThem) {
  struct Case {
    const char* what;
    std::size_t users, last_reads, combineds, tail;
    int fail_last_read, fail_combined;  // the read that fails, 0 for none
  } cases[] = {
      {"all in step", 9, 9, 9, 0, 0, 0},
      {"partial user record and surplus companion records", 7, 9, 8, 57, 0, 0},
      {"last-read file ends early", 9, 4, 9, 0, 0, 0},
      {"combined file ends early", 9, 9, 6, 0, 0, 0},
      {"last-read file fails at its first block", 9, 9, 9, 0, 1, 0},
      {"combined file fails at its third block", 9, 9, 9, 0, 0, 3},
      {"both end early, the combined file first", 9, 7, 4, 0, 0, 0},
      {"both end early, the last-read file first", 9, 4, 7, 0, 0, 0},
      {"the combined file fails before the last-read file ends", 9, 6, 9, 0, 0, 2},
      {"the last-read file fails after the combined file ends", 9, 9, 2, 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string users = random_bytes(c.users * 158 + c.tail, 1);
    const std::string last_reads = random_bytes(c.last_reads * 400, 2);
    const std::string combineds = random_bytes(c.combineds * 200, 3);
    struct Pass {
      std::vector<std::pair<ReadResult::Kind, ReadResult::Stream>> results;
      std::string records;  // the user records handed on, one after another
      int last_read_calls = 0, combined_calls = 0;
    } passes[3];
    // 0: user after user, 1 and 2: in blocks of 3 and of up to 1024.
    for (int mode = 0; mode < 3; ++mode) {
      MemoryFile users_file(users);
      FailingFile last_read_file(last_reads, c.fail_last_read);
      FailingFile combined_file(combineds, c.fail_combined);
      // Blocks smaller than a record of either companion, and not a
      // multiple of one.
      InStream users_in(users_file, 1000), last_read_in(last_read_file, 700),
          combined_in(combined_file, 300);
      Pass& pass = passes[mode];
      UserEntry entry;
      ReadResult result;
      do {
        if (mode >= 1) {
          const UserBlock block = read_user_block(users_in, last_read_in, combined_in, mode == 1 ? 3 : 1024);
          for (std::size_t i = 0; i < block.count; ++i) pass.results.emplace_back(ReadResult::entry, ReadResult::users);
          pass.records.append(reinterpret_cast<const char*>(block.first), block.count * 158);
          result = block.after;
          if (result.kind != ReadResult::entry) pass.results.emplace_back(result.kind, result.stream);
          continue;
        }
        result = read_user_entry(users_in, last_read_in, combined_in, entry);
        pass.results.emplace_back(result.kind, result.stream);
        if (result.kind != ReadResult::entry) break;
        pass.records.append(reinterpret_cast<const char*>(entry.read->image.data()), 158);
        EXPECT_TRUE(entry.user.image == entry.read->image);
      } while (result.kind == ReadResult::entry);
      if (result.kind == ReadResult::failed) {
        EXPECT_EQ((result.stream == ReadResult::last_read ? last_read_in : combined_in).error(),
                  "No space left on device");
      }
      pass.last_read_calls = last_read_file.calls;
      pass.combined_calls = combined_file.calls;
    }
    EXPECT_EQ(passes[0].records, users.substr(0, passes[0].records.size()));
    for (int mode = 1; mode < 3; ++mode) {
      SCOPED_TRACE(mode);
      EXPECT_EQ(passes[mode].results, passes[0].results);
      EXPECT_EQ(passes[mode].records, passes[0].records);
      // In blocks, the last-read file may have been asked for more where
      // the combined file fell short first: the pass stops there all the
      // same.
      if (passes[0].results.back().second != ReadResult::combined) {
        EXPECT_EQ(passes[mode].last_read_calls, passes[0].last_read_calls);
      } else {
        EXPECT_GE(passes[mode].last_read_calls, passes[0].last_read_calls);
      }
      EXPECT_EQ(passes[mode].combined_calls, passes[0].combined_calls);
    }
  }
}

TEST(UserRecord, InterpretedFieldsAreSignedLittleEndian) {
  UserRecord user;
  // Low byte first, 0xff and 0x80 make 0x80ff, which is 33023 unsigned and 33023 - 65536 = -32513
  // as a signed 16-bit number.
  user.image[128] = 0xff;  // messages 0x80ff
  user.image[129] = 0x80;
  user.image[132] = 0x14;  // level 20
  user.image[133] = 0x00;
  user.image[134] = 0xfe;  // calls -2
  user.image[135] = 0xff;
  user.image[119] = 0x10;
  // The flag bytes of sets 0 to 3 lie at 120 to 123, so this one is set 3, and the set 2 written
  // below is byte 122.
  user.image[123] = 0x08;
  EXPECT_EQ(user.messages(), -32513);
  EXPECT_EQ(user.security_level(), 20);
  EXPECT_EQ(user.calls(), -2);
  EXPECT_EQ(user.attribute(), 0x10);
  EXPECT_EQ(user.flags(3), 0x08);

  UserRecord before = user;
  user.set_security_level(-5);
  user.set_flags(2, 0x10);
  // -5 is 0xfffb in 16 bits, stored low byte first.
  EXPECT_EQ(user.image[132], 0xfb);
  EXPECT_EQ(user.image[133], 0xff);
  // The setters may touch nothing but the two level bytes and the flag byte of set 2; the bytes
  // left out here are exactly those three.
  for (std::size_t i = 0; i < user.image.size(); ++i)
    if (i != 132 && i != 133 && i != 122) {
      EXPECT_EQ(user.image[i], before.image[i]) << i;
    }
}

TEST(BulletinDirectory, ReadsTheFieldAtOffset422) {
  // The filler is neither zero nor part of the path, so a wrong offset or a count taken too long
  // would show in the result.
  std::string config(480, '\xee');
  config[422] = 6;
  config.replace(423, 6, "C:\\BB\\");
  MemoryFile file(config);
  InStream in(file);
  EXPECT_EQ(read_bulletin_directory(in), "C:\\BB\\");
}

TEST(BulletinDirectory, ShortFileCountsMissingBytesAsZero) {
  struct Case {
    const char* what;
    // A std::string and not a C string, because the last case holds a zero byte. That is also why
    // its text is built with an explicit length of 5. In the case before it, "\x05" and "AB" are
    // separate literals because A and B are hex digits and would be taken into the escape.
    std::string config;
    std::string directory;
  } cases[] = {
      {"empty file", "", ""},
      {"ends before the count byte", std::string(422, 'x'), ""},
      {"ends inside the text", std::string(422, 'x') + "\x05" "AB", "AB"},
      {"count 0", std::string(422, 'x') + std::string("\0BBS\\", 5) + std::string(60, 'x'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFile file(c.config);
    InStream in(file);
    // Where the count says 5 but only "AB" is there, the absent bytes count as zeros and are not
    // part of the directory returned.
    EXPECT_EQ(read_bulletin_directory(in), c.directory);
  }
}
