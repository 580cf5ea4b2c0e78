// The loop over the users the run and the preview share: each user read,
// assessed and handed to the sink, until the end or a failure.
#include "driver/commands/user_pass.h"

#include "driver/commands/run_messages.h"

PassResult run_user_pass(RunStart& start, PassSink& sink) { return pass_users(start, sink); }

void fail_pass(PassResult& result, const RunStart& start, const ReadResult& read,
               std::uint64_t record, const InStream* const (&in)[3], const UserEntry& entry) {
  result.failure = pass_failure_text(read, record, in[read.stream]->error(),
                                     entry.user.name_view(), start.names);
  result.incomplete = read.kind == ReadResult::incomplete;
}
