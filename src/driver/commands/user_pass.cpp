// The loop over the users the run and the preview share: each user read,
// assessed and handed to the sink, until the end or a failure.
#include "driver/commands/user_pass.h"

#include "driver/commands/run_messages.h"

PassResult run_user_pass(RunStart& start, PassSink& sink) {
  PassResult result;
  InStream* const in[3] = {start.in[0].get(), start.in[1].get(), start.in[2].get()};
  const bool companions = sink.takes_companion_records();
  UserEntry entry;
  for (std::uint64_t record = 1;; ++record) {
    const ReadResult read = companions ? read_user_entry(*in[0], *in[1], *in[2], entry)
                                       : read_user_record(*in[0], *in[1], *in[2], entry);
    if (read.kind == ReadResult::end) break;
    if (read.kind == ReadResult::failed || read.kind == ReadResult::incomplete) {
      // Going on would leave this user and every later one out of the
      // rewritten files, and the swap would then remove them from the BBS.
      result.failure =
          pass_failure_text(read, record, in[read.stream]->error(), entry.user.name_view(),
                            start.names);
      result.incomplete = read.kind == ReadResult::incomplete;
      break;
    }
    const UserRecord before = entry.user;
    // The name in place, with no copy per user; the assessment changes only
    // the level and flag bytes of the record, never the name's.
    const Assessment assessment = assess_user(entry.user, start.settings, start.today);
    ++result.users;
    ++result.drops.users;
    if (assessment.dropped()) {
      ++result.drops.dropped;
      if (assessment.deleted_low_level) ++result.drops.for_level;
      if (assessment.deleted_inactive) ++result.drops.for_inactivity;
      if (assessment.deleted_low_level && assessment.deleted_inactive) ++result.drops.for_both;
    }
    if (!sink.take(record, before.name_view(), before, entry, assessment)) {
      result.stopped_by_sink = true;
      break;
    }
  }
  return result;
}
