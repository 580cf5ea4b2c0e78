// One user's three records read and written in lockstep; what is done with a
// user is left to policy and the pass.
#include "bbsdata/user_entry.h"

#include <cstring>

namespace {

// A companion's record, taken where it lies or passed over; `at` is null
// when it is not there.
bool next_companion(InStream& in, std::size_t size, bool take, const unsigned char*& at) {
  at = nullptr;
  if (take) return (at = in.take(size)) != nullptr;
  return in.skip(size);
}

ReadResult read_entry(InStream& users, InStream& last_read, InStream& combined,
                      UserEntry& entry, bool take_companions) {
  ReadResult result;
  const unsigned char* user = users.take(USER_RECORD_SIZE);
  if (!user) {
    result.kind = users.failed() ? ReadResult::failed : ReadResult::end;
    result.stream = ReadResult::users;
    return result;
  }
  std::memcpy(entry.user.image.data(), user, USER_RECORD_SIZE);
  if (!next_companion(last_read, LAST_READ_RECORD_SIZE, take_companions, entry.last_read)) {
    result.kind = last_read.failed() ? ReadResult::failed : ReadResult::incomplete;
    result.stream = ReadResult::last_read;
    return result;
  }
  if (!next_companion(combined, COMBINED_RECORD_SIZE, take_companions, entry.combined)) {
    result.kind = combined.failed() ? ReadResult::failed : ReadResult::incomplete;
    result.stream = ReadResult::combined;
    return result;
  }
  result.kind = ReadResult::entry;
  return result;
}

}  // namespace

ReadResult read_user_entry(InStream& users, InStream& last_read, InStream& combined,
                           UserEntry& entry) {
  return read_entry(users, last_read, combined, entry, true);
}

ReadResult read_user_record(InStream& users, InStream& last_read, InStream& combined,
                            UserEntry& entry) {
  return read_entry(users, last_read, combined, entry, false);
}

void write_user_entry(OutStream& users, OutStream& last_read, OutStream& combined,
                      const UserEntry& entry) {
  users.write(entry.user.image.data(), USER_RECORD_SIZE);
  last_read.write(entry.last_read, LAST_READ_RECORD_SIZE);
  combined.write(entry.combined, COMBINED_RECORD_SIZE);
}
