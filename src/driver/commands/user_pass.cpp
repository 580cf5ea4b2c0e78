// The loop over the users the run and the preview share: each user read,
// assessed and handed to the sink, until the end or a failure.
#include "driver/commands/user_pass.h"

#include "bbsdata/bbs_files.h"
#include "driver/commands/run_messages.h"
#include "reports/count_text.h"

namespace {

// A companion that ends before USERS.BBS because USERS.BBS grew while the
// pass read it, the companions not: the BBS at work (a caller signing up),
// not a companion cut short. Empty when that is not what happened.
std::string grown_alone_text(const RunStart& start) {
  FileInfo now[3];
  for (std::size_t i = 0; i < 3; ++i)
    if (!start.sources[i]->info(&now[i])) return std::string();
  const std::uint64_t then = start.source_info[USERS].size;
  if (now[USERS].size <= then) return std::string();
  for (std::size_t i = LAST_READ; i <= COMBINED; ++i)
    if (now[i].size > start.source_info[i].size) return std::string();
  return "\n" + start.names.bbs[USERS] +
         " changed while the run read it: a caller or another program is writing the user "
         "files. It grew from " + grouped(then) + " to " + grouped(now[USERS].size) +
         " bytes, and " + start.names.bbs[LAST_READ] + " and " + start.names.bbs[COMBINED] +
         " did not, so they hold no records for the users it gained. Run again when the BBS "
         "is idle (or taken down).";
}

}  // namespace

PassResult run_user_pass(RunStart& start, PassSink& sink) { return pass_users(start, sink); }

void fail_pass(PassResult& result, const RunStart& start, const ReadResult& read,
               std::uint64_t record, const InStream* const (&in)[3], const UserEntry& entry) {
  // A companion file that falls short names the user whose record it
  // lacks, read in place just before.
  const std::string_view name =
      read.stream != ReadResult::users && entry.read ? entry.read->name_view() : std::string_view();
  result.failure = pass_failure_text(read, record, in[read.stream]->error(), name, start.names);
  result.incomplete = read.kind == ReadResult::incomplete;
  if (result.incomplete)
    if (const std::string grown = grown_alone_text(start); !grown.empty()) result.failure = grown;
}
