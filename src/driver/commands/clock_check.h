// The check that the host's clock did not go back. A run dates every
// user's last call from today, so a host clock at 1970 (a virtual machine's
// dead clock, a container without time sync) would drop most of the base.
// MAINT.UND records the host's clock of each completed command; a command
// whose host clock is earlier than that stops before it touches anything,
// unless the sysop says --force. Only the host's clock is compared, never
// --now: a run dated in the past or the future on purpose blocks no later
// run. The clocks are compared as instants of UTC, so that the night the
// clocks go back, or a cron job in another zone than the sysop's shell,
// never stops a run; a record of an earlier version, whose clock is the
// local time, is read in the zone the host has now, an hour that zone
// repeats taken at its first passing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bbsdata/undo_record.h"
#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

/// Empty when the host's clock is not earlier than the one MAINT.UND last
/// recorded (or there is no record of version 3 to compare with). Else the
/// report naming both (lines beginning with a line feed): what stops the
/// command, or with `force` a warning that it goes on (then `*stops` is
/// false).
std::string clock_went_back(Platform& platform, const BbsNames& names, bool force, bool* stops);

/// The instant, in seconds of UTC since the epoch, of the record's host
/// clock: UTC in a record of version 5; in one of the versions before, the
/// local time read in the zone the host has now, an hour that zone repeats
/// taken at its first passing. Nothing when the record has no host clock.
std::optional<std::int64_t> recorded_instant(Platform& platform, const UndoRecord& record);
