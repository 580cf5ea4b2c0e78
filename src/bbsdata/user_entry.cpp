// One user's three records read and written in lockstep; what is done with a
// user is left to policy and the pass.
#include "bbsdata/user_entry.h"

#include <cstring>

ReadResult read_user_entry(InStream& users, InStream& last_read, InStream& combined,
                           UserEntry& entry) {
  ReadResult result;
  const unsigned char* user = users.take(USER_RECORD_SIZE);
  if (!user) {
    result.kind = users.failed() ? ReadResult::failed : ReadResult::end;
    result.stream = ReadResult::users;
    return result;
  }
  std::memcpy(entry.user.image.data(), user, USER_RECORD_SIZE);
  entry.last_read = last_read.take(LAST_READ_RECORD_SIZE);
  if (!entry.last_read) {
    result.kind = last_read.failed() ? ReadResult::failed : ReadResult::incomplete;
    result.stream = ReadResult::last_read;
    return result;
  }
  entry.combined = combined.take(COMBINED_RECORD_SIZE);
  if (!entry.combined) {
    result.kind = combined.failed() ? ReadResult::failed : ReadResult::incomplete;
    result.stream = ReadResult::combined;
    return result;
  }
  result.kind = ReadResult::entry;
  return result;
}

void write_user_entry(OutStream& users, OutStream& last_read, OutStream& combined,
                      const UserEntry& entry) {
  users.write(entry.user.image.data(), USER_RECORD_SIZE);
  last_read.write(entry.last_read, LAST_READ_RECORD_SIZE);
  combined.write(entry.combined, COMBINED_RECORD_SIZE);
}
