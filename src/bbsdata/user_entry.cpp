// One user's three records read and written in lockstep; what is done with a
// user is left to policy and the pass.
#include "bbsdata/user_entry.h"

void write_user_entry(OutStream& users, OutStream& last_read, OutStream& combined,
                      const UserEntry& entry) {
  users.write(entry.user.image.data(), USER_RECORD_SIZE);
  last_read.write(entry.last_read, LAST_READ_RECORD_SIZE);
  combined.write(entry.combined, COMBINED_RECORD_SIZE);
}
