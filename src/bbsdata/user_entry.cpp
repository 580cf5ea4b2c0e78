// One user's three records read and written in lockstep; what is done with a
// user is left to policy and the pass.
#include "bbsdata/user_entry.h"

ReadResult read_user_entry(InStream& users, InStream& last_read, InStream& combined,
                           UserEntry& entry) {
  ReadResult result;
  if (users.read(entry.user.image.data(), USER_RECORD_SIZE) != USER_RECORD_SIZE) {
    result.kind = users.failed() ? ReadResult::failed : ReadResult::end;
    result.stream = ReadResult::users;
    return result;
  }
  if (last_read.read(entry.last_read.image.data(), LAST_READ_RECORD_SIZE) !=
      LAST_READ_RECORD_SIZE) {
    result.kind = last_read.failed() ? ReadResult::failed : ReadResult::incomplete;
    result.stream = ReadResult::last_read;
    return result;
  }
  if (combined.read(entry.combined.image.data(), COMBINED_RECORD_SIZE) !=
      COMBINED_RECORD_SIZE) {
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
  last_read.write(entry.last_read.image.data(), LAST_READ_RECORD_SIZE);
  combined.write(entry.combined.image.data(), COMBINED_RECORD_SIZE);
}
