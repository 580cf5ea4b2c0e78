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
  /// User `number` (from 1) of USERS.BBS: `before` as read, `entry` as the
  /// assessment left it, `name` its name in place. Returns false to stop the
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
