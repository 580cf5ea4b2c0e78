// The pass over the users: each user's three records read in lockstep and
// assessed, then handed to what the pass is for. The run writes the user's
// records and reports; the preview shows the user's line. Both go through
// the same loop, so a preview assesses every user exactly as the run would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/user_entry.h"
#include "driver/commands/drop_guard.h"
#include "driver/commands/run_start.h"
#include "policy/assessment.h"

/// What the pass hands each user to.
class PassSink {
 public:
  virtual ~PassSink() = default;
  /// User `number` (from 1) of USERS.BBS: `before` as read, in place,
  /// `entry` as the assessment left it (its record only for a sink that
  /// takes the companion records), `name` its name in place. Returns false to stop the
  /// pass (a write failed); the sink then knows why.
  virtual bool take(std::uint64_t number, std::string_view name, const UserRecord& before,
                    const UserEntry& entry, const Assessment& assessment) = 0;
  /// Whether the sink looks at the companion records (`entry.last_read`,
  /// `entry.combined`); when not, the pass only sees that they are there
  /// (read_user_record) and hands on null pointers.
  virtual bool takes_companion_records() const { return true; }
};

struct PassResult {
  /// Why the pass could not go on over the user files (a read error, a
  /// companion file ending early), lines beginning with a line feed; empty
  /// when it went to the end of USERS.BBS or the sink stopped it.
  std::string failure;
  bool incomplete = false;  // the failure is a companion file ending early
  bool stopped_by_sink = false;
  std::uint64_t users = 0;  // users handed to the sink
  DropCounts drops;         // how many of them the assessment dropped, and why
};

/// Reads, assesses and hands on every user of the BBS's files.
PassResult run_user_pass(RunStart& start, PassSink& sink);

/// The failure of the pass at user `record`, as `read` gives it, into
/// `result`.
void fail_pass(PassResult& result, const RunStart& start, const ReadResult& read,
               std::uint64_t record, const InStream* const (&in)[3], const UserEntry& entry);

/// The same loop for a sink of type `Sink`, a PassSink whose take() and
/// takes_companion_records() the compiler sees (a final class): the
/// preview's, whose lines cost less than the calls of the loop around them
/// did (bench/README.md).
template <typename Sink>
PassResult pass_users(RunStart& start, Sink& sink) {
  PassResult result;
  InStream* const in[3] = {start.in[0].get(), start.in[1].get(), start.in[2].get()};
  const bool companions = sink.takes_companion_records();
  const AssessmentPlan plan(start.settings, start.today);
  UserEntry entry;
  for (std::uint64_t record = 1;; ++record) {
    const ReadResult read = companions ? read_user_entry(*in[0], *in[1], *in[2], entry)
                                       : read_user_record(*in[0], *in[1], *in[2], entry);
    if (read.kind != ReadResult::entry) {
      // Going on would leave this user and every later one out of the
      // rewritten files, and the swap would then remove them from the BBS.
      if (read.kind != ReadResult::end) fail_pass(result, start, read, record, in, entry);
      break;
    }
    // Assessed where it lies, the name in place, with no copy per user;
    // the run's copy of the record is then changed as the assessment says.
    const UserRecord& before = *entry.read;
    const Assessment assessment = plan.assess(before);
    if (companions) apply_assessment(entry.user, assessment);
    const std::uint64_t for_level = assessment.deleted_low_level;
    const std::uint64_t for_inactivity = assessment.deleted_inactive;
    ++result.drops.users;
    result.drops.dropped += for_level | for_inactivity;
    result.drops.for_level += for_level;
    result.drops.for_inactivity += for_inactivity;
    result.drops.for_both += for_level & for_inactivity;
    if (!sink.take(record, before.name_view(), before, entry, assessment)) {
      result.stopped_by_sink = true;
      break;
    }
  }
  result.users = result.drops.users;
  return result;
}
