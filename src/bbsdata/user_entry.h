// Reading and writing one user's three records in lockstep. A user is only
// ever read or written as a whole, so the rewritten files keep record i of
// each companion file with user i.
#pragma once

#include <cstring>

#include "bbsdata/user_record.h"
#include "platform/in_stream.h"
#include "platform/out_stream.h"

/// One user's records. `read` is the user record where it lies in its
/// stream's buffer; `user` a copy of it, which the run changes as the
/// assessment says and writes. The companion records, which nothing
/// interprets, stay where they lie in their streams' buffers, and are
/// written from there. Everything in place is valid until the next read of
/// its stream.
struct UserEntry {
  const UserRecord* read = nullptr;
  UserRecord user;
  /// LAST_READ_RECORD_SIZE and COMBINED_RECORD_SIZE bytes in place.
  const unsigned char* last_read = nullptr;
  const unsigned char* combined = nullptr;
};

/// What reading the next user gave. `incomplete` names the companion file
/// that ended before USERS.BBS; `failed` is a read error (not an end of
/// file) on the stream `stream` names.
struct ReadResult {
  enum Kind { entry, incomplete, end, failed };
  enum Stream { users, last_read, combined };
  Kind kind = end;
  Stream stream = users;
};

/// Reads the next user's records into `entry`: 158 bytes of USERS.BBS, then
/// 400 of LASTREAD.BBS, then 200 of COMBINED.BBS, each where it lies in its
/// stream's buffer, and the user record copied into `entry.user`. A short
/// tail of USERS.BBS is `end`; a companion file without a whole record is
/// `incomplete` (and COMBINED.BBS is not read when LASTREAD.BBS already fell
/// short).
inline ReadResult read_user_entry(InStream& users, InStream& last_read, InStream& combined,
                                  UserEntry& entry) {
  ReadResult result;
  const unsigned char* user = users.take(USER_RECORD_SIZE);
  if (!user) {
    result.kind = users.failed() ? ReadResult::failed : ReadResult::end;
    result.stream = ReadResult::users;
    return result;
  }
  entry.read = &record_at(user);
  std::memcpy(entry.user.image.data(), user, USER_RECORD_SIZE);
  if (!(entry.last_read = last_read.take(LAST_READ_RECORD_SIZE))) {
    result.kind = last_read.failed() ? ReadResult::failed : ReadResult::incomplete;
    result.stream = ReadResult::last_read;
    return result;
  }
  if (!(entry.combined = combined.take(COMBINED_RECORD_SIZE))) {
    result.kind = combined.failed() ? ReadResult::failed : ReadResult::incomplete;
    result.stream = ReadResult::combined;
    return result;
  }
  result.kind = ReadResult::entry;
  return result;
}

/// Users read a block at a time by a pass that writes no record and only
/// needs the companion files to hold one for each user: `count` users whole,
/// their user records in place one after another from `first`, their
/// companion records passed over; `after` what reading the next user gives
/// (`entry` when the block only ended where a buffer did). Each file is
/// asked for the blocks read_user_entry asks it for, user after user (a
/// companion file that knows its end from its size only moving on,
/// File::skip), so an end or a failure falls on the same user, with the
/// same `after`.
struct UserBlock {
  const unsigned char* first = nullptr;
  std::size_t count = 0;
  ReadResult after;
};

/// The next block of at most `most` users.
inline UserBlock read_user_block(InStream& users, InStream& last_read, InStream& combined,
                                 std::size_t most) {
  UserBlock block;
  std::size_t taken = 0;
  block.first = users.take_records(USER_RECORD_SIZE, most, &taken);
  if (taken == 0) {
    block.after.kind = users.failed() ? ReadResult::failed : ReadResult::end;
    return block;
  }
  // The first companion that falls short decides: LASTREAD.BBS for user
  // n + 1 when it has n of the block's records and COMBINED.BBS all n.
  const std::size_t read = last_read.skip_records(LAST_READ_RECORD_SIZE, taken);
  block.count = combined.skip_records(COMBINED_RECORD_SIZE, read);
  block.after.kind = ReadResult::entry;
  if (block.count < read) {
    block.after.kind = combined.failed() ? ReadResult::failed : ReadResult::incomplete;
    block.after.stream = ReadResult::combined;
  } else if (read < taken) {
    block.after.kind = last_read.failed() ? ReadResult::failed : ReadResult::incomplete;
    block.after.stream = ReadResult::last_read;
  }
  return block;
}

/// Appends the three records whole, in the order USERS.BAK, LASTREAD.BAK,
/// COMBINED.BAK. Failures stay in the streams (OutStream::ok).
void write_user_entry(OutStream& users, OutStream& last_read, OutStream& combined,
                      const UserEntry& entry);
