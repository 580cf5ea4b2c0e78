// VERSION.REC's bytes: what a stored version's record looks like, read back
// whole, and refused when it is anything else.
#include "bbsdata/version_record.h"

#include <gtest/gtest.h>

namespace {

// A record with a gap: `reports[1]` stays empty, so the TALMER.ASC line is followed directly by
// RATIO.LOG's. No digest names its kind, so they take FileDigest's default, which the test below
// expects to be written as xxh3.
VersionRecord full_record() {
  VersionRecord r;
  r.sequence = 12;
  r.stored = "2026-12-20T04:30:00";
  r.users = 2000;
  r.set_aside_by = "run";
  r.set_aside_when = "2026-12-19T04:30:00";
  r.state = VersionRecord::State::recorded;
  r.user_files[0] = FileDigest{316000, 0x1a2b3c4d5e6f7081};
  // Hashes of 1 and of all ones check that sixteen digits are written and read at both ends of the
  // range, leading zeros included.
  r.user_files[1] = FileDigest{800000, 0x0000000000000001};
  r.user_files[2] = FileDigest{400000, 0xffffffffffffffff};
  r.reports[0] = FileDigest{4022, 0x00000000badf00d5};
  r.reports[2] = FileDigest{0, 0xef46db3751d8e999};
  return r;
}

}  // namespace

TEST(VersionRecord, IsPlainTextTheSysopCanRead) {
  // Compared byte for byte, so a change in the order of lines, the blanks or the line ends fails
  // here, even if the parser were changed to match.
  EXPECT_EQ(format_version_record(full_record()),
            "TALMERUNE stored version 2\r\n"
            "sequence 12\r\n"
            "stored 2026-12-20T04:30:00\r\n"
            "users 2000\r\n"
            "set-aside-by run 2026-12-19T04:30:00\r\n"
            "state recorded\r\n"
            "USERS.BAK 316000 xxh3:1a2b3c4d5e6f7081\r\n"
            "LASTREAD.BAK 800000 xxh3:0000000000000001\r\n"
            "COMBINED.BAK 400000 xxh3:ffffffffffffffff\r\n"
            "TALMER.ASC 4022 xxh3:00000000badf00d5\r\n"
            "RATIO.LOG 0 xxh3:ef46db3751d8e999\r\n");
}

// A folder stored by an earlier release: version 1, its sums XXH64 in bare
// digits. It is read with those sums, and written back as it was; a store
// of this release may hold user files checked with the XXH64 of the
// record that vouched for them beside reports summed with XXH3.
TEST(VersionRecord, Version1OfAnEarlierReleaseIsStillRead) {
  // The same values as full_record(), but with bare digits, so the two differ only in the kind of
  // their sums.
  constexpr std::string_view VERSION_1 =
      "TALMERUNE stored version 1\r\n"
      "sequence 12\r\n"
      "stored 2026-12-20T04:30:00\r\n"
      "users 2000\r\n"
      "set-aside-by run 2026-12-19T04:30:00\r\n"
      "state recorded\r\n"
      "USERS.BAK 316000 1a2b3c4d5e6f7081\r\n"
      "LASTREAD.BAK 800000 0000000000000001\r\n"
      "COMBINED.BAK 400000 ffffffffffffffff\r\n"
      "TALMER.ASC 4022 00000000badf00d5\r\n"
      "RATIO.LOG 0 ef46db3751d8e999\r\n";
  // Absent reports are passed over in the loop, since there is no digest in them to change.
  VersionRecord old = full_record();
  for (auto* files : {&old.user_files, &old.reports})
    for (auto& d : *files)
      if (d) d->kind = ChecksumKind::xxh64;
  std::string why;
  const auto read = parse_version_record(VERSION_1, &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(*read, old);
  // With nothing but XXH64 sums the writer must choose version 1 again, giving back the very bytes
  // that were read.
  EXPECT_EQ(format_version_record(old), VERSION_1);

  VersionRecord mixed = old;
  // One XXH3 sum is enough to turn the whole record into version 2, so the user files' sums, still
  // XXH64, must now carry their name too.
  mixed.reports[0]->kind = ChecksumKind::xxh3;
  const std::string bytes = format_version_record(mixed);
  EXPECT_NE(bytes.find("USERS.BAK 316000 xxh64:1a2b3c4d5e6f7081\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("TALMER.ASC 4022 xxh3:00000000badf00d5\r\n"), std::string::npos) << bytes;
  const auto back = parse_version_record(bytes, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, mixed);
  // Bare digits are version 1's alone.
  std::string bare = bytes;
  // Takes only the "xxh64:" away, ten characters replaced by four, and leaves the version 2 first
  // line, under which a sum without a name must be refused.
  bare.replace(bare.find("xxh64:1a2b"), 10, "1a2b");
  EXPECT_FALSE(parse_version_record(bare, &why));
}

TEST(VersionRecord, EveryFormReadsBackAsWritten) {
  // The shortest form, nine lines: no date, LASTREAD.BAK missing and no report. `restore` below is
  // the longest, twelve lines with all three reports, and full_record() has eleven. Between them
  // they also cover the three states.
  VersionRecord unknown = full_record();
  unknown.set_aside_by = "unknown";
  unknown.set_aside_when.clear();
  unknown.state = VersionRecord::State::out_of_step;
  unknown.user_files[1].reset();
  unknown.reports[0].reset();
  unknown.reports[2].reset();
  VersionRecord restore = full_record();
  restore.set_aside_by = "restore";
  restore.state = VersionRecord::State::unrecorded;
  restore.reports[1] = FileDigest{9, 9};
  for (const VersionRecord& r : {full_record(), unknown, restore}) {
    std::string why;
    const auto back = parse_version_record(format_version_record(r), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, r);
  }
  // A missing LASTREAD.BAK is enough to make the version not whole; reports have no say in it.
  EXPECT_FALSE(unknown.whole());
  EXPECT_TRUE(full_record().whole());
}

TEST(VersionRecord, AnythingElseIsRefused) {
  const std::string good = format_version_record(full_record());
  // Changes the first occurrence in a copy of the good record. `from` must occur in it, as replace
  // throws when find has returned npos.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string bytes = good;
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  // Each case but the first and last departs from the good record in one place, so the refusal is
  // due to that change. The bare "\n" before "users" leaves the line end inside the "stored" line.
  // The last case is 1025 bytes, one more than allowed, and is turned away before it is split into
  // lines.
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 2),                           // cut short
      good + "extra\r\n",                                        // added to
      replaced("version 2", "version 3"),                        // another version
      replaced("sequence 12", "sequence 012"),                   // leading zero
      replaced("users 2000", "users -1"),
      replaced("set-aside-by run 2026-12-19T04:30:00", "set-aside-by run"),
      replaced("set-aside-by run", "set-aside-by format"),
      replaced("state recorded", "state fine"),
      replaced("USERS.BAK 316000", "USERS.BBS 316000"),
      replaced("1a2b3c4d5e6f7081", "1a2b3c4d5e6f708"),
      replaced("xxh3:1a2b3c4d5e6f7081", "1a2b3c4d5e6f7081"),   // version 1's bare digits
      replaced("xxh3:1a2b", "xxh6:1a2b"),
      replaced("TALMER.ASC 4022", "TALMER.ASC missing"),       // only user files may be missing
      replaced("TALMER.ASC", "TALMER.ANS\r\nTALMER.ASC"),
      replaced("\r\nusers", "\nusers"),
      std::string(VERSION_RECORD_MAX_SIZE + 1, 'x'),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    // New for each case, so a text found in it afterwards comes from this refusal and not from an
    // earlier one.
    std::string why;
    EXPECT_FALSE(parse_version_record(bytes, &why));
    EXPECT_FALSE(why.empty());
  }
}
