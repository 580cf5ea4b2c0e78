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
  /// (read_user_block) and hands the users on a block at a time, to
  /// take_users.
  virtual bool takes_companion_records() const { return true; }
  /// Users `first_number` on, `count` of them: their records as read, in
  /// place one after another from `records`, and their assessments. As
  /// take() for each, by default.
  virtual bool take_users(std::uint64_t first_number, const unsigned char* records,
                          const Assessment* assessments, std::size_t count) {
    const UserEntry entry;
    for (std::size_t i = 0; i < count; ++i) {
      const UserRecord& user = record_at(records + i * USER_RECORD_SIZE);
      if (!take(first_number + i, user.name_view(), user, entry, assessments[i])) return false;
    }
    return true;
  }
};

struct PassResult {
  /// Why the pass could not go on over the user files (a read error, a
  /// companion file ending early), lines beginning with a line feed; empty
  /// when it went to the end of USERS.BBS or the sink stopped it.
  std::string failure;
  bool incomplete = false;  // the failure is a companion file ending early
  bool stopped_by_sink = false;
  std::uint64_t users = 0;  // users handed to the sink (a block of them at a time to take_users)
  DropCounts drops;         // how many of them the assessment dropped, and why
};

/// Reads, assesses and hands on every user of the BBS's files.
PassResult run_user_pass(RunStart& start, PassSink& sink);

/// The failure of the pass at user `record`, as `read` gives it, into
/// `result`.
void fail_pass(PassResult& result, const RunStart& start, const ReadResult& read,
               std::uint64_t record, const InStream* const (&in)[3], const UserEntry& entry);

namespace user_pass_detail {

// How many users of a pass were dropped for what: a count for each of the
// four ways (by level, by inactivity), one a user with no branch.
struct DropKinds {
  std::uint64_t counts[4] = {};
  void add(const Assessment& a) {
    ++counts[static_cast<unsigned>(a.deleted_low_level) | static_cast<unsigned>(a.deleted_inactive) << 1];
  }
  DropCounts drops() const {
    DropCounts drops;
    drops.users = counts[0] + counts[1] + counts[2] + counts[3];
    drops.dropped = counts[1] + counts[2] + counts[3];
    drops.for_level = counts[1] + counts[3];
    drops.for_inactivity = counts[2] + counts[3];
    drops.for_both = counts[3];
    return drops;
  }
};

// Users in blocks, for a sink that writes no record: each assessed where
// it lies in USERS.BBS's buffer, the block handed on at once. False when
// the sink stopped the pass.
template <typename Sink>
bool pass_user_blocks(RunStart& start, Sink& sink, InStream* const (&in)[3],
                      const AssessmentPlan& plan, PassResult& result, DropKinds& kinds) {
  constexpr std::size_t MOST = 512;
  Assessment assessments[MOST];
  UserEntry entry;
  for (std::uint64_t record = 1;;) {
    const UserBlock block = read_user_block(*in[0], *in[1], *in[2], MOST);
    for (std::size_t i = 0; i < block.count; ++i) {
      plan.assess(record_at(block.first + i * USER_RECORD_SIZE), assessments[i]);
      kinds.add(assessments[i]);
    }
    if (!sink.take_users(record, block.first, assessments, block.count)) return false;
    record += block.count;
    if (block.after.kind == ReadResult::entry) continue;
    // Going on would leave this user and every later one out of the
    // rewritten files, and the swap would then remove them from the BBS.
    entry.read = block.after.stream != ReadResult::users
                     ? &record_at(block.first + block.count * USER_RECORD_SIZE)
                     : nullptr;
    if (block.after.kind != ReadResult::end) fail_pass(result, start, block.after, record, in, entry);
    return true;
  }
}

// User after user, each with its three records, for a sink that writes
// them.
template <typename Sink>
bool pass_user_entries(RunStart& start, Sink& sink, InStream* const (&in)[3],
                       const AssessmentPlan& plan, PassResult& result, DropKinds& kinds) {
  UserEntry entry;
  for (std::uint64_t record = 1;; ++record) {
    const ReadResult read = read_user_entry(*in[0], *in[1], *in[2], entry);
    if (read.kind != ReadResult::entry) {
      if (read.kind != ReadResult::end) fail_pass(result, start, read, record, in, entry);
      return true;
    }
    // Assessed where it lies, the name in place; the run's copy of the
    // record is then changed as the assessment says.
    const UserRecord& before = *entry.read;
    const Assessment assessment = plan.assess(before);
    apply_assessment(entry.user, assessment);
    kinds.add(assessment);
    if (!sink.take(record, before.name_view(), before, entry, assessment)) return false;
  }
}

}  // namespace user_pass_detail

/// The same loop for a sink of type `Sink`, a PassSink whose take() and
/// takes_companion_records() the compiler sees (a final class): the
/// preview's, whose lines cost less than the calls of the loop around them
/// did (bench/README.md). A sink that does not take the companion records
/// is handed the users a block at a time, as they lie in the buffer of
/// USERS.BBS, and `entry` holds no records.
template <typename Sink>
PassResult pass_users(RunStart& start, Sink& sink) {
  using namespace user_pass_detail;
  PassResult result;
  InStream* const in[3] = {start.in[0].get(), start.in[1].get(), start.in[2].get()};
  const AssessmentPlan plan(start.settings, start.today);
  DropKinds kinds;
  const bool went_on = sink.takes_companion_records()
                           ? pass_user_entries(start, sink, in, plan, result, kinds)
                           : pass_user_blocks(start, sink, in, plan, result, kinds);
  result.stopped_by_sink = !went_on;
  result.drops = kinds.drops();
  result.users = result.drops.users;
  return result;
}
